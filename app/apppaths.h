#pragma once

#include <QString>

// Where the program's own files live.
namespace AppPaths {

// The folder of the executable: "settings.ini" and the updater are looked up here only.
QString programDir();
// Where the program keeps what it writes (the settings file, "browserCache", "Tmp"): the program's folder
// when it is writable and not under /usr, else the per-user data location (an installed copy).
QString dataDir();
QString settingsIniPath();
QString updaterPath();
QString browserCacheDir();
// The module of the signed-in session: beside the program, or in <prefix>/lib/VerdoClientAcc for an installed one.
QString sessionModulePath();

} // namespace AppPaths
