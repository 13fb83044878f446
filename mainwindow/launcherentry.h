#pragma once

#include <QString>

// The unread count as docks and launchers read it: the signal com.canonical.Unity.LauncherEntry.Update on the
// session bus, for the program's desktop entry.
namespace LauncherEntry {

// "application://VerdoClientAcc.desktop", after the desktop file the package installs.
QString appUri();
// The object path the signal is sent from: one per program, "/com/canonical/unity/launcherentry/<digits>".
QString objectPath();
// Sends the count, shown when above zero; nothing where no session bus runs.
void publishCount(int count);

} // namespace LauncherEntry
