#pragma once

#include <QObject>

class DownloadNotifier;
class QWidget;
class SiteHosts;

// The service's pages' notifications (the Notification API), shown through the desktop's notification service
// as the program's own notices; a click brings the window back and tells the page. Other sites' notifications
// are dropped. Those that arrive while the window is hidden or not active are counted as unread until the
// window shows or becomes active; with "do not disturb" on (ProgramSettings) they are counted and not shown.
class PageNotifications final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageNotifications)
public:
    PageNotifications(QWidget *window, const SiteHosts &hosts, DownloadNotifier *notifier);
    ~PageNotifications() override;

    int unread() const { return m_unread; }

signals:
    // A notice was clicked: the window comes back before the page hears of it.
    void windowWanted();
    // Also sent to the desktop's launchers (LauncherEntry).
    void unreadChanged(int count);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setUnread(int count);

    QWidget *m_window;
    int m_unread = 0;
};
