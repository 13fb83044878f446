#pragma once

#include "clientfixture.h"
#include "sessionstate.h"

// A client right after a successful sign-in: the sandbox, and the state a session starts from, holding tokens
// the sandbox accepts.
struct SignedInSession
{
    explicit SignedInSession(const SandboxOptions &options = {}, int expiresIn = 7200,
                             const QString &mobile = QStringLiteral("13800000000"));

    ClientFixture fixture;
    SessionState start;
    bool signedIn = false; // the sandbox issued the tokens
};
