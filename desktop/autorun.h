#pragma once

#include <QStringList>

// Starting the client when the user logs in, as the XDG autostart entry
// "$XDG_CONFIG_HOME/autostart/Brisqueland.desktop" (~/.config/autostart without XDG_CONFIG_HOME).
// Switching it off keeps the entry and marks it "Hidden=true". The entry starts the program with
// autoRunArgument, by which it knows that the desktop session started it.

inline constexpr char autoRunArgument[] = "--autostart";

// True when the arguments the process was started with hold autoRunArgument.
bool startedByAutoRun(const QStringList &arguments);

// True when the entry exists, is not hidden and starts exactly this program (same path, same letter case).
bool isAutoRunEnabled();
// Writes the entry for this program, on or off, and reads it back; true when what was read equals what
// was written.
bool setAutoRun(bool on);
