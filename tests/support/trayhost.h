#pragma once

#include <QProcess>

// A system tray on the test's X display: Xvfb has none, and without one the main window minimises instead of
// hiding. Runs trayer as a small panel in the screen's bottom-left corner for the object's lifetime.
class TrayHost
{
public:
    TrayHost();
    ~TrayHost();
    TrayHost(const TrayHost &) = delete;
    TrayHost &operator=(const TrayHost &) = delete;

    // True once the tray takes icons.
    bool isReady();

private:
    QProcess m_process;
};
