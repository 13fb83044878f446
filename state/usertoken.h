#pragma once

#include <QDeadlineTimer>
#include <QString>

// The OAuth credentials of the signed-in user, a value: signing in hands it to the session, whose service
// keeps it current. Read directly; written through the setters.
class UserToken
{
public:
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
