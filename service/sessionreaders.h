#pragma once

#include "sessiondata.h"

#include <QByteArray>

class GlobalData;
class QJsonObject;

// Turn the bodies of the service's successful replies into session data. Each returns false, logs
// "resolve Json failed" and changes nothing when the body is not JSON; valid JSON that is not an object
// changes nothing (except where noted) and returns true, so the caller still tells the main window.
namespace SessionReaders {

bool readUserInfo(const QByteArray &body, GlobalData &data);
bool readAccountSetList(const QByteArray &body, GlobalData &data);
bool readMenu(const QByteArray &body, GlobalData &data);
MenuNode parseMenuNode(const QJsonObject &object);

enum class SwitchOutcome {
    NotJson,
    Applied,  // an object: the encrypted id is updated (or "0" on failure)
    NotObject // valid JSON of another kind: the id is "0" and the account list must be asked for again
};
SwitchOutcome readAccountSwitch(const QByteArray &body, GlobalData &data);

bool readInitUserAccountSet(const QByteArray &body, GlobalData &data);

// The news check: {"HasNews": true, "Title": "..."} when the service has news to show.
bool hasNews(const QByteArray &body);

} // namespace SessionReaders
