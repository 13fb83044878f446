/*
 * Installs one presenter for web notifications in BrowserSettings and turns what arrives into
 * desktop notices and an unread count. The count rises in the presenter and falls to zero in the
 * event filter on the window; both go through setUnread, which tells the launchers and the
 * listeners. The notifier is held as a bare pointer by the presenter, so it must live as long as
 * the presenter is set.
 */
#include "pagenotifications.h"

#include "browsersettings.h"
#include "downloadnotifier.h"
#include "launcherentry.h"
#include "logging.h"
#include "programsettings.h"
#include "siterules.h"

#include <QEvent>
#include <QPointer>
#include <QWebEngineNotification>
#include <QWidget>

#include <memory>

PageNotifications::PageNotifications(QWidget *window, const SiteHosts &hosts, DownloadNotifier *notifier)
    : QObject(window)
    , m_window(window)
{
    // The presenter holds its own copy of the hosts and a guarded pointer to this object, since it
    // is stored outside it and may be called after it is gone.
    BrowserSettings::setNotificationPresenter(
        [self = QPointer<PageNotifications>(this), hosts, notifier](std::unique_ptr<QWebEngineNotification> page) {
            if (!self || !hosts.isService(page->origin())) {
                qCInfo(lcMainWindow).noquote() << "notification of another site dropped:" << page->origin().host();
                return;
            }
            // Counted before "do not disturb" is asked, so a held notification still raises the
            // count.
            if (!self->m_window->isVisible() || !self->m_window->isActiveWindow())
                self->setUnread(self->m_unread + 1);
            if (ProgramSettings().doNotDisturb()) {
                qCDebug(lcMainWindow) << "do not disturb: page notification held";
                return;
            }
            // Kept until the desktop forgets the notice: the page hears of the click through it.
            const std::shared_ptr<QWebEngineNotification> shown(page.release());
            notifier->notify(shown->title(), shown->message(), QStringLiteral("打开"), [self, shown] {
                if (self)
                    emit self->windowWanted();
                // The page is told of the click even when this object no longer exists; only the
                // window signal depends on it.
                shown->click();
            });
            shown->show();
        });
    window->installEventFilter(this);
}

PageNotifications::~PageNotifications()
{
    BrowserSettings::setNotificationPresenter({});
    // Docks would otherwise keep showing the count of a session that is over.
    if (m_unread > 0)
        LauncherEntry::publishCount(0);
}

bool PageNotifications::eventFilter(QObject *watched, QEvent *event)
{
    // The user sees the window, and with it the page's news.
    if (watched == m_window && (event->type() == QEvent::Show || event->type() == QEvent::WindowActivate))
        setUnread(0);
    // The window must still handle its own events, so nothing is swallowed.
    return false;
}

void PageNotifications::setUnread(int count)
{
    if (count == m_unread)
        return;
    m_unread = count;
    LauncherEntry::publishCount(count);
    emit unreadChanged(count);
}
