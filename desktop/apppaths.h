#pragma once

#include <QString>

// Where the program's own files live.
namespace AppPaths {

// The folder of the executable: "settings.ini" and the updater are looked up here only.
QString programDir();
// A copy in a folder it can write to (not under /usr) keeps everything it writes beside itself; an installed
// copy keeps its files per user, where the desktop's conventions put them.
bool isPortable(const QString &programDir);
// The settings file "VerdoApp.dat": the program's folder, or $XDG_CONFIG_HOME/VerdoClientAcc.
QString dataDir();
// "browserCache": the program's folder, or $XDG_CACHE_HOME/VerdoClientAcc.
QString cacheDir();
// The window's state between runs: $XDG_STATE_HOME/VerdoClientAcc (~/.local/state/VerdoClientAcc), also for a
// copy that keeps its other files beside itself: where a window was is the user's, not the copy's.
QString stateDir();
// $XDG_CONFIG_HOME (~/.config without it, or with a relative value, which the base-directory rules ignore).
QString configHome();
// The program's own choices (ProgramSettings): $XDG_CONFIG_HOME/VerdoClientAcc/preferences.ini, also for a
// portable copy, since they are the user's.
QString preferencesPath();
QString settingsIniPath();
QString updaterPath();
QString browserCacheDir();
// The engine's cookies and storage: a cache may be emptied at any time, they may not. Beside a portable copy
// ("engine"), else $XDG_DATA_HOME/VerdoClientAcc/engine, which neither the move of earlier files nor the cleaning
// of the browser cache touches.
QString engineStorageDir();
QString engineStorageDir(const QString &programDir);
// The module of the signed-in session: beside the program, or in <prefix>/lib/VerdoClientAcc/modules for an
// installed one (a private folder, out of the dynamic linker's search path).
QString sessionModulePath();
// The spell checker's dictionaries (<language>.bdic): beside the program in a build tree, or in
// <prefix>/share/VerdoClientAcc/qtwebengine_dictionaries for an installed one.
QString dictionariesDir();

// Earlier versions kept an installed copy's files in the per-user data folder: the settings file moves once to
// the settings folder (never over a newer one) and the browser cache there is dropped. Returns whether a
// settings file moved.
bool moveEarlierUserFiles(const QString &earlierDir, const QString &settingsDir);
// The per-user data folder ($XDG_DATA_HOME/VerdoClientAcc), where earlier versions kept their files.
QString userDataDir();
QString earlierUserDataDir();

} // namespace AppPaths
