#pragma once

#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>

class QSharedMemory;
class QWidget;

// The window's tray icon and its menu, and the way back for a window put away: closing hides the window to
// the tray (or minimises it where the desktop has no tray), and while it is hidden or minimised a later start
// of the program asks for it back through the single-instance segment.
class WindowTray final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowTray)
public:
    WindowTray(QWidget *window, QSharedMemory *showRequests);
    ~WindowTray() override;

    // Hides the window to the tray, or minimises it with no tray to bring it back from.
    void putAway();
    // While the window is away, the show-request byte is read this often.
    void setShowPollInterval(int milliseconds) { m_showPoll.setInterval(milliseconds); }
    QSystemTrayIcon *icon() { return &m_icon; }

signals:
    void academyRequested();
    void helpRequested();
    void downloadsRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchForShowRequests();
    void pollShowRequest();
    void bringBack();
    void quit();

    QWidget *m_window;
    QSharedMemory *m_showRequests;
    QSystemTrayIcon m_icon;
    QTimer m_showPoll;
};
