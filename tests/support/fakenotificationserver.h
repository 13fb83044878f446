#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// The desktop's notification service on a private session bus, on a connection of its own: records each notice
// and lets the test click one.
class FakeNotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Notice
    {
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
    };
    QList<Notice> notices;

    FakeNotificationServer()
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-notifications"))
    {
    }
    ~FakeNotificationServer() override { QDBusConnection::disconnectFromBus(m_bus.name()); }
    bool start()
    {
        return m_bus.registerObject(path, this, QDBusConnection::ExportAllSlots)
               && m_bus.registerService("org.freedesktop.Notifications");
    }
    // The user clicks the notice with the given id.
    void click(uint id)
    {
        QDBusMessage signal = QDBusMessage::createSignal(path, "org.freedesktop.Notifications", "ActionInvoked");
        signal << id << QString("default");
        m_bus.send(signal);
    }

public slots:
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int expireTimeout)
    {
        Q_UNUSED(appName);
        Q_UNUSED(replacesId);
        Q_UNUSED(appIcon);
        Q_UNUSED(expireTimeout);
        notices.append({summary, body, actions, hints});
        return uint(notices.size()) + 40;
    }

private:
    static constexpr const char *path = "/org/freedesktop/Notifications";
    QDBusConnection m_bus;
};
