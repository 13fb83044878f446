#pragma once

#include <QString>

// The program's own choices, in an INI file of its own (AppPaths::preferencesPath()), not in VerdoApp.dat, whose
// keys the service's other clients share. Every read goes to the file: a choice confirmed in the settings dialog
// holds at once for the parts that read it.
class ProgramSettings
{
public:
    ProgramSettings();

    // Page notifications are counted but not shown on the desktop.
    bool doNotDisturb() const;
    void setDoNotDisturb(bool on);
    // Started by the desktop session's auto-start and signed in by itself, the main window stays in the tray.
    bool startInTray() const;
    void setStartInTray(bool on);

private:
    bool flag(const QString &key) const;
    void setFlag(const QString &key, bool on);

    QString m_filePath;
};
