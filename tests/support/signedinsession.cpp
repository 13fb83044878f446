#include "signedinsession.h"

SignedInSession::SignedInSession(const SandboxOptions &options, int expiresIn, const QString &mobile)
    : fixture(options)
    , data(fixture.dataDir())
{
    const std::optional<TokenPair> tokens = fixture.server.issueTokens(mobile);
    if (!tokens)
        return;
    data.m_bIsLogin = true;
    data.m_userToken.setAccessToken(tokens->accessToken);
    data.m_userToken.setRefreshToken(tokens->refreshToken);
    data.m_userToken.setExpiresIn(expiresIn);
    signedIn = true;
}
