#pragma once

#include "clientfixture.h"
#include "globaldata.h"

// A client right after a successful sign-in: the sandbox, and session data holding tokens the sandbox accepts.
struct SignedInSession
{
    explicit SignedInSession(const SandboxOptions &options = {}, int expiresIn = 7200,
                             const QString &mobile = QStringLiteral("13800000000"));

    ClientFixture fixture;
    GlobalData data;
    bool signedIn = false; // the sandbox issued the tokens
};
