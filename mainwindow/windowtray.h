#pragma once

#include <QObject>
#include <QSystemTrayIcon>

class QWidget;
class SingleInstance;

// The window's tray icon and its menu, and the way back for a window put away: closing hides the window to
// the tray (or minimises it where the desktop has no tray), and a later start of the program asks for it back
// through the single instance.
class WindowTray final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowTray)
public:
    // showRequests may be null: then only the tray brings the window back.
    WindowTray(QWidget *window, SingleInstance *showRequests);
    ~WindowTray() override;

    // Hides the window to the tray, or minimises it with no tray to bring it back from.
    void putAway();
    QSystemTrayIcon *icon() { return &m_icon; }

signals:
    void academyRequested();
    void helpRequested();
    void downloadsRequested();

private:
    void showOnRequest();
    void bringBack();
    void quit();

    QWidget *m_window;
    QSystemTrayIcon m_icon;
};
