#include "signin.h"

#include "globaldata.h"
#include "sandboxserver.h"

bool signIn(SandboxServer &server, GlobalData &data, const QString &mobile, int expiresIn)
{
    const std::optional<TokenPair> tokens = server.issueTokens(mobile);
    if (!tokens)
        return false;
    data.m_bIsLogin = true;
    data.m_userToken.setAccessToken(tokens->accessToken);
    data.m_userToken.setRefreshToken(tokens->refreshToken);
    data.m_userToken.setExpiresIn(expiresIn);
    return true;
}
