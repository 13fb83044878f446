#pragma once

#include "accountstore.h"
#include "challengestore.h"
#include "sandboxtypes.h"
#include "tokenstore.h"

#include <QString>

class ReceivedRequest;

// Everything the sandbox's servers share: settings, users, tokens, challenges, its own address.
struct SandboxState
{
    SandboxOptions options;
    AccountStore accounts;
    TokenStore tokens;
    ChallengeStore challenges;
    quint16 port = 0;

    // The service's servers: http(s)://127.0.0.1:PORT
    QString serviceBase() const;
    // The maker's web site, an outside site for the client: http(s)://localhost:PORT
    QString makerBase() const;

    // The signed-in user of a request: a bearer token, or an access_token query parameter (the
    // way the client hands pages to the desktop browser).
    SandboxUser *userOf(const ReceivedRequest &request);

    TokenPair issueTokens(const QString &mobile);
};
