/*
 * Issues tokens directly from the sandbox and runs them through applyTokenReply() in the form of a
 * JSON reply, so the lifetime is set by the same code that reads replies. A rejected reply also
 * gives no token.
 */
#include "signin.h"

#include "sandboxserver.h"
#include "tokenreply.h"

#include <QJsonObject>

std::optional<UserToken> signIn(SandboxServer &server, const QString &mobile, int expiresIn)
{
    const std::optional<TokenPair> tokens = server.issueTokens(mobile);
    if (!tokens)
        return std::nullopt;
    UserToken token;
    if (!applyTokenReply(
            {{"access_token", tokens->accessToken}, {"refresh_token", tokens->refreshToken}, {"expires_in", expiresIn}},
            token))
        return std::nullopt;
    return token;
}
