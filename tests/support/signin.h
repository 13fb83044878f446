#pragma once

#include <QString>

class GlobalData;
class SandboxServer;

// Leaves the session signed in as the login dialog does: tokens the sandbox issued for the user, with the
// given lifetime. False when the sandbox knows no such user.
bool signIn(SandboxServer &server, GlobalData &data, const QString &mobile = QStringLiteral("13800000000"),
            int expiresIn = 7200);
