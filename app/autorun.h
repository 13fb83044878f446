#pragma once

// Starting the client when the user logs in, as the XDG autostart entry
// "$XDG_CONFIG_HOME/autostart/Brisqueland.desktop" (~/.config/autostart without XDG_CONFIG_HOME).
// Switching it off keeps the entry and marks it "Hidden=true".

// True when the entry exists, is not hidden and starts exactly this program (same path, same letter case).
bool isAutoRunEnabled();
// Writes the entry for this program, on or off, and reads it back; true when what was read equals what
// was written.
bool setAutoRun(bool on);
