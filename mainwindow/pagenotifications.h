#pragma once

#include <QObject>

class DownloadNotifier;
class QWidget;
class SiteHosts;

// The service's pages' notifications (the Notification API), shown through the desktop's notification service
// as the program's own notices; a click brings the window back and tells the page. Other sites' notifications
// are dropped.
class PageNotifications final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageNotifications)
public:
    PageNotifications(QWidget *window, const SiteHosts &hosts, DownloadNotifier *notifier);
    ~PageNotifications() override;

signals:
    // A notice was clicked: the window comes back before the page hears of it.
    void windowWanted();
};
