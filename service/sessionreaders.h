#pragma once

#include "sessiondata.h"

#include <QByteArray>
#include <QString>

#include <optional>

class QJsonObject;

// Turn the bodies of the service's successful replies into session data, which the service stores. A body
// that is not JSON logs "resolve Json failed" and is not understood: the reply counts as failed. Valid JSON
// that is not an object is understood and gives nothing to store (except where noted), so the service still
// reports the reply.
namespace SessionReaders {

template <typename T> struct Reading
{
    bool understood = false;
    std::optional<T> value; // present when the body was an object
};

Reading<UserInfo> readUserInfo(const QByteArray &body);
// The list's current encrypted id (CurrentEncriyAS on the wire) is the session's encrypted account-set id from
// then on.
Reading<AccountSetList> readAccountSetList(const QByteArray &body);
Reading<MenuNode> readMenu(const QByteArray &body);
MenuNode parseMenuNode(const QJsonObject &object);

enum class SwitchOutcome {
    NotJson,
    Applied,  // an object: the encrypted id is the new one, "0" on failure, or unchanged without a target
    NotObject // valid JSON of another kind: the id is "0" and the account list must be asked for again
};
struct SwitchReading
{
    SwitchOutcome outcome = SwitchOutcome::NotJson;
    std::optional<QString> encryptedId; // the session's encrypted account-set id from now on
};
SwitchReading readAccountSwitch(const QByteArray &body);

// The encrypted account-set id the initialisation gives ("0" when it failed, empty when the reply names
// none); nothing when the body is not JSON.
std::optional<QString> readInitUserAccountSet(const QByteArray &body);

// The news check: {"HasNews": true, "Title": "..."} when the service has news to show.
bool hasNews(const QByteArray &body);

} // namespace SessionReaders
