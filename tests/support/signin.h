#pragma once

#include "usertoken.h"

#include <QString>

#include <optional>

class SandboxServer;

// The token the login dialog would hand to the session: issued by the sandbox for the user, with the given
// lifetime. None when the sandbox knows no such user.
std::optional<UserToken> signIn(SandboxServer &server, const QString &mobile = QStringLiteral("13800000000"),
                                int expiresIn = 7200);
