#include "launcherentry.h"

#include "logging.h"

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace LauncherEntry {

QString appUri()
{
    return QStringLiteral("application://VerdoClientAcc.desktop");
}

QString objectPath()
{
    // A path element takes letters, digits and "_" only; the hash keeps it the same from run to run.
    const QByteArray digest = QCryptographicHash::hash(appUri().toUtf8(), QCryptographicHash::Md5).toHex();
    return QStringLiteral("/com/canonical/unity/launcherentry/") + QString::fromLatin1(digest);
}

void publishCount(int count)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage update = QDBusMessage::createSignal(objectPath(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                     QStringLiteral("Update"));
    update << appUri()
           << QVariantMap{{QStringLiteral("count"), qint64(count)}, {QStringLiteral("count-visible"), count > 0}};
    if (!bus.send(update))
        qCDebug(lcMainWindow) << "unread count not sent:" << bus.lastError().message();
}

} // namespace LauncherEntry
