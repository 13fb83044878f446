#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QString>

// The OAuth credentials of the signed-in user. Read directly; written through the setters.
class UserToken : public QObject
{
    Q_OBJECT
public:
    explicit UserToken(QObject *parent = nullptr);

    void setAccessToken(const QString &token) { m_accessToken = token; }
    void setRefreshToken(const QString &token) { m_refreshToken = token; }
    void setExpiresIn(int seconds) { m_expiresIn = seconds; }

    QString m_accessToken;
    QString m_refreshToken;
    int m_expiresIn = 0;
    // When the access token runs out, on the monotonic clock; never when the server announced no lifetime.
    QDeadlineTimer m_accessTokenEnd{QDeadlineTimer::Forever};
    QString m_tokenType = QStringLiteral("bearer");
};
