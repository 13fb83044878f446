#include "signin.h"

#include "globaldata.h"
#include "sandboxserver.h"
#include "tokenreply.h"

#include <QJsonObject>

bool signIn(SandboxServer &server, GlobalData &data, const QString &mobile, int expiresIn)
{
    const std::optional<TokenPair> tokens = server.issueTokens(mobile);
    if (!tokens)
        return false;
    return applyTokenReply({{"access_token", tokens->accessToken},
                            {"refresh_token", tokens->refreshToken},
                            {"expires_in", expiresIn}},
                           data);
}
