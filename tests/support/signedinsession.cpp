#include "signedinsession.h"

#include "signin.h"

SignedInSession::SignedInSession(const SandboxOptions &options, int expiresIn, const QString &mobile)
    : fixture(options)
    , data(fixture.dataDir())
    , signedIn(signIn(fixture.server, data, mobile, expiresIn))
{
}
