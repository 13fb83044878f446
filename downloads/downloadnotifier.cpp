/*
 * Sends a notice over the session bus and falls back to the tray icon when the bus is absent or
 * the call fails. notifyFinished() and notifySaved() both end in notify(), which makes the call
 * without waiting for it. The id in the reply becomes the key under which the click callback is
 * kept until the service reports that notice closed. The tray has a single callback slot instead,
 * so a click there runs the action of the latest message.
 */
#include "downloadnotifier.h"

#include "displaytext.h"
#include "logging.h"
#include "notificationtext.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QSystemTrayIcon>
#include <QUrl>
#include <QVariantMap>

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
// The action a click on the notice's body invokes.
const QString defaultAction = QStringLiteral("default");

QString downloadSummary()
{
    // A free function has no tr() of its own; the class's one keeps the text in the
    // DownloadNotifier translation context.
    return DownloadNotifier::tr("下载完成");
}

} // namespace

DownloadNotifier::DownloadNotifier(QObject *parent)
    : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Both slots are bound by their text signature, so a renamed slot or changed parameter fails
    // only at run time. The signals can concern other programs' notices too, hence the id lookup
    // in the slots.
    bus.connect(service, path, interface, QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString)));
    bus.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
                SLOT(onNotificationClosed(uint, uint)));
}

void DownloadNotifier::setTrayIcon(QSystemTrayIcon *trayIcon)
{
    // Without this, setting the same icon twice would run the action twice per click, and a
    // replaced icon would still trigger it.
    if (m_trayIcon)
        disconnect(m_trayIcon, nullptr, this, nullptr);
    m_trayIcon = trayIcon;
    if (trayIcon) {
        // The callback is read at click time, so one connection serves whichever message was shown
        // last.
        connect(trayIcon, &QSystemTrayIcon::messageClicked, this, [this] {
            if (m_trayClicked)
                m_trayClicked();
        });
    }
}

void DownloadNotifier::notifyFinished(const QString &filePath)
{
    notifySaved(filePath, downloadSummary());
}

void DownloadNotifier::notifySaved(const QString &filePath, const QString &summary)
{
    // For "/home/a/report.pdf" the text is "report.pdf" and a click opens "/home/a". The path is
    // captured by value because the click can come long after this call returned.
    notify(summary, QFileInfo(filePath).fileName(), tr("打开所在文件夹"), [filePath] { openContainingFolder(filePath); });
}

void DownloadNotifier::notify(const QString &givenSummary, const QString &givenText, const QString &action,
                              const std::function<void()> &clicked)
{
    // Names and texts that came from a server or a page.
    const QString summary = withoutDirectionControls(givenSummary);
    const QString text = withoutDirectionControls(givenText);
    QDBusConnection bus = QDBusConnection::sessionBus();
    // A call on a bus that is not there never finishes.
    if (!bus.isConnected()) {
        showInTray(summary, text, clicked);
        return;
    }
    QDBusMessage notify = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    // The D-Bus signature follows from the C++ types, so the uint and int casts and the argument
    // order must stay. The 0 replaces no earlier notice, -1 leaves the display time to the
    // service, and the list pairs an action key with its label.
    notify << QStringLiteral("Verdo云财务软件") << uint(0) << QStringLiteral("VerdoClientAcc") << summary
           << notificationBody(text) << QStringList{defaultAction, action}
           // The desktop groups and silences notices per program by its desktop entry.
           << QVariantMap{{QStringLiteral("desktop-entry"), QStringLiteral("VerdoClientAcc")}} << int(-1);
    // Where no service runs (or none can be started) the call fails.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(notify), this);
    // The reply arrives after notify() has returned, so the lambda holds copies of what the
    // fallback and the click need.
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, summary, text, clicked](QDBusPendingCallWatcher *call) {
                call->deleteLater();
                const QDBusPendingReply<uint> reply = *call;
                if (reply.isError()) {
                    qCDebug(lcDownloads).noquote() << "no notification service:" << reply.error().name();
                    showInTray(summary, text, clicked);
                    return;
                }
                m_clickActions.insert(reply.value(), clicked);
            });
}

void DownloadNotifier::onActionInvoked(uint id, const QString &actionKey)
{
    const auto shown = m_clickActions.constFind(id);
    // An id that is not in the table belongs to no notice sent here and is ignored. The entry
    // stays after a click; only the closing signal removes it.
    if (shown != m_clickActions.cend() && actionKey == defaultAction)
        (*shown)();
}

void DownloadNotifier::onNotificationClosed(uint id, uint reason)
{
    Q_UNUSED(reason);
    m_clickActions.remove(id);
}

void DownloadNotifier::showInTray(const QString &summary, const QString &text, const std::function<void()> &clicked)
{
    // The last resort: with no visible tray icon the notice is dropped silently.
    if (!m_trayIcon || !m_trayIcon->isVisible())
        return;
    m_trayClicked = clicked;
    m_trayIcon->showMessage(summary, text, QSystemTrayIcon::Information);
}

void openContainingFolder(const QString &filePath)
{
    const QString folder = QFileInfo(filePath).absolutePath();
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        qCWarning(lcDownloads).noquote() << "cannot open folder:" << folder;
}
