#include "pagenotifications.h"

#include "downloadnotifier.h"
#include "logging.h"
#include "qcefsetting.h"
#include "siterules.h"

#include <QPointer>
#include <QWebEngineNotification>
#include <QWidget>

#include <memory>

PageNotifications::PageNotifications(QWidget *window, const SiteHosts &hosts, DownloadNotifier *notifier)
    : QObject(window)
{
    QCefSetting::setNotificationPresenter(
        [self = QPointer<PageNotifications>(this), hosts, notifier](std::unique_ptr<QWebEngineNotification> page) {
            if (!self || !hosts.isService(page->origin())) {
                qCInfo(lcMainWindow).noquote() << "notification of another site dropped:" << page->origin().host();
                return;
            }
            // Kept until the desktop forgets the notice: the page hears of the click through it.
            const std::shared_ptr<QWebEngineNotification> shown(page.release());
            notifier->notify(shown->title(), shown->message(), QStringLiteral("打开"), [self, shown] {
                if (self)
                    emit self->windowWanted();
                shown->click();
            });
            shown->show();
        });
}

PageNotifications::~PageNotifications()
{
    QCefSetting::setNotificationPresenter({});
}
