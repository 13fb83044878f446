#pragma once

#include "sandboxtypes.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QString>

#include <optional>

// Access tokens with their lifetime, single-use refresh tokens and authorization codes.
class TokenStore
{
public:
    TokenPair issue(const QString &mobile, int lifetimeSeconds);
    // The user of an access token that has not expired.
    std::optional<QString> userOf(const QString &accessToken) const;
    // Single use: a refresh token is gone once it has been exchanged.
    std::optional<QString> takeRefreshToken(const QString &refreshToken);

    QString issueAuthCode(const QString &mobile);
    std::optional<QString> takeAuthCode(const QString &code);

    // Every access token issued so far is refused from now on, as a server does that revokes them before their
    // time; refresh tokens stay good.
    void revokeAccessTokens() { m_access.clear(); }
    void clear();

    static QString randomText(int length);

private:
    struct Access
    {
        QString mobile;
        QDeadlineTimer expiry;
    };
    QHash<QString, Access> m_access;
    QHash<QString, QString> m_refresh;
    QHash<QString, QString> m_authCodes;
};
