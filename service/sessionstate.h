#pragma once

#include "sessiondata.h"
#include "usertoken.h"

#include <QString>

// What a signed-in session knows: the token signing in brought, and what the service has read of the user,
// the account sets and the menu. The session's service holds it and alone changes it; the window reads it.
struct SessionState
{
    UserToken token;
    // The current account set in the form the service's addresses carry (appasid).
    QString encryptedSetId;
    AccountSetList accountSets;
    MenuNode menuRoot;
    UserInfo userInfo;
};
