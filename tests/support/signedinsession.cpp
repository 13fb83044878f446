/*
 * Signs in against the fixture's own server; if that fails, start keeps its default token and
 * signedIn stays false.
 */
#include "signedinsession.h"

#include "signin.h"

SignedInSession::SignedInSession(const SandboxOptions &options, int expiresIn, const QString &mobile)
    : fixture(options)
{
    if (const std::optional<UserToken> token = signIn(fixture.server, mobile, expiresIn)) {
        start.token = *token;
        signedIn = true;
    }
}
