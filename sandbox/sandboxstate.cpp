/*
 * Derives the sandbox's two base addresses from the current options and port, finds the user
 * behind a request's token, and issues tokens with the configured lifetime.
 */
#include "sandboxstate.h"

#include "receivedrequest.h"

namespace {

// Kept for the server's own checks when the reply leaves "expires_in" out.
constexpr int defaultLifetimeSeconds = 7200;

} // namespace

QString SandboxState::serviceBase() const
{
    return QStringLiteral("%1://127.0.0.1:%2").arg(options.tls ? "https" : "http").arg(port);
}

QString SandboxState::makerBase() const
{
    return QStringLiteral("%1://localhost:%2").arg(options.tls ? "https" : "http").arg(port);
}

SandboxUser *SandboxState::userOf(const ReceivedRequest &request)
{
    QString token = request.queryValue("access_token");
    const QByteArray authorization = request.header("Authorization");
    // A bearer header replaces the query token. The scheme and its space are 7 characters, so
    // "bearer abc" gives "abc".
    if (authorization.left(7).compare("Bearer ", Qt::CaseInsensitive) == 0)
        token = QString::fromLatin1(authorization.mid(7).trimmed());
    const std::optional<QString> mobile = tokens.userOf(token);
    // Null when the token is not accepted or its account no longer exists, so callers must check.
    return mobile ? accounts.find(*mobile) : nullptr;
}

TokenPair SandboxState::issueTokens(const QString &mobile)
{
    return tokens.issue(mobile, options.tokenLifetime.value_or(defaultLifetimeSeconds));
}
