#pragma once

#include <QObject>
#include <QSystemTrayIcon>

class QWidget;
class SingleInstance;

// The window's tray icon and its menu, and the way back for a window put away: closing hides the window to
// the tray (or minimises it where the desktop has no tray), and a later start of the program, the tray or a
// notice's click asks for it back. The icon shows the count of unread page notifications.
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
    // Shows the window put away in the state it had (maximised, full screen or normal), in front.
    void bringBack();
    // Ends the program; the sign-in is kept for the next start.
    void quit();
    // The window's first appearance: it stays in the tray when asked to and the desktop has a tray to bring it
    // back from; otherwise it shows.
    void showAtStart(bool inTray);
    // A badge with the count on the icon and the count in its tool tip; none for 0.
    void showUnread(int count);
    QSystemTrayIcon *icon() { return &m_icon; }

signals:
    void academyRequested();
    void helpRequested();
    void downloadsRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    QSystemTrayIcon m_icon;
    QIcon m_plainIcon;
    // Maximised or full screen as the window was last hidden, until it shows again: the window manager may
    // drop the state of a window it no longer shows.
    Qt::WindowStates m_stateAtHide;
};
