// The count of the pages' notifications the user has not seen, as the tray and the desktop's docks show it. Runs
// on a private session bus (dbus-run-session) with a notification service and a dock's listener of its own.
#include "fakenotificationserver.h"
#include "launcherentry.h"
#include "logcapture.h"
#include "mainwindowsession.h"
#include "programsettings.h"
#include "windowtray.h"

#include <QDBusMessage>
#include <QSystemTrayIcon>
#include <QTest>

namespace {

// What a dock hears of com.canonical.Unity.LauncherEntry, on a connection of its own.
class LauncherListener : public QObject
{
    Q_OBJECT
public:
    struct Update
    {
        QString appUri;
        QString path;
        QVariantMap properties;
    };
    QList<Update> updates;

    LauncherListener()
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "launcher-listener"))
    {
    }
    ~LauncherListener() override { QDBusConnection::disconnectFromBus(m_bus.name()); }
    bool start()
    {
        return m_bus.connect(QString(), QString(), "com.canonical.Unity.LauncherEntry", "Update", this,
                             SLOT(update(QString, QVariantMap, QDBusMessage)));
    }
    // The count the last update published, -1 before any.
    qint64 count() const { return updates.isEmpty() ? -1 : updates.constLast().properties.value("count").toLongLong(); }
    bool countVisible() const
    {
        return !updates.isEmpty() && updates.constLast().properties.value("count-visible").toBool();
    }

public slots:
    void update(const QString &appUri, const QVariantMap &properties, const QDBusMessage &message)
    {
        updates.append({appUri, message.path(), properties});
    }

private:
    QDBusConnection m_bus;
};

// The badge's corner of the tray icon is red.
bool showsBadge(const QSystemTrayIcon &icon)
{
    const QImage picture = icon.icon().pixmap(64, 64).toImage();
    const QColor corner = picture.pixelColor(picture.width() * 7 / 10, picture.height() * 15 / 100);
    return corner.red() > 180 && corner.green() < 80 && corner.blue() < 80;
}

} // namespace

class TestUnreadCount : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariable("VERDO_TEST_SESSION_BUS") != "1")
            QSKIP("needs a private session bus: run through ctest (dbus-run-session)");
    }

    void noticesOfAHiddenWindowAreCountedUntilItShows_data()
    {
        QTest::addColumn<bool>("doNotDisturb");
        QTest::newRow("shown on the desktop") << false;
        QTest::newRow("do not disturb") << true;
    }
    void noticesOfAHiddenWindowAreCountedUntilItShows()
    {
        QFETCH(bool, doNotDisturb);
        FakeNotificationServer server;
        QVERIFY(server.start());
        LauncherListener dock;
        QVERIFY(dock.start());
        Session s;
        ProgramSettings().setDoNotDisturb(doNotDisturb);
        QSystemTrayIcon *icon = s.window->findChild<WindowTray *>()->icon();
        const QString plainToolTip = icon->toolTip();
        QTRY_VERIFY_WITH_TIMEOUT(s.bridgeReady(), 20000);
        s.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.window.get()));

        // Seen as it arrives: nothing to count.
        const auto notify = [&s](const QString &title) {
            PageProbe::evaluate(s.view(), "Notification.requestPermission().then(function () { new Notification('"
                                              + title + "', {body: '凭证已审核'}); }); true");
        };
        LogCapture log(true);
        const auto held = [&log] { return log.linesContaining({"do not disturb: page notification held"}).size(); };
        notify("在窗口里看到的");
        if (doNotDisturb)
            QTRY_COMPARE_WITH_TIMEOUT(held(), 1, 15000);
        else
            QTRY_COMPARE_WITH_TIMEOUT(server.notices.size(), 1, 15000);
        QCOMPARE(dock.count(), qint64(-1));

        s.window->hide();
        notify("第一条");
        QTRY_COMPARE_WITH_TIMEOUT(dock.count(), qint64(1), 15000);
        notify("第二条");
        QTRY_COMPARE_WITH_TIMEOUT(dock.count(), qint64(2), 15000);
        QVERIFY(dock.countVisible());
        const LauncherListener::Update last = dock.updates.constLast();
        QCOMPARE(last.appUri, QString("application://VerdoClientAcc.desktop"));
        QVERIFY2(last.path.startsWith("/com/canonical/unity/launcherentry/"), qPrintable(last.path));
        QCOMPARE(last.properties.value("count").metaType(), QMetaType::fromType<qlonglong>());
        QVERIFY(icon->toolTip().contains("2"));
        QVERIFY(icon->toolTip().startsWith(plainToolTip));
        QVERIFY(showsBadge(*icon));
        if (doNotDisturb) {
            QCOMPARE(held(), 3);
            QCOMPARE(server.notices.size(), 0);
        } else {
            QTRY_COMPARE(server.notices.size(), 3);
            QCOMPARE(server.notices.constLast().summary, QString("第二条"));
        }

        // The user looks at the window: the count goes from the dock and the tray.
        s.window->show();
        s.window->activateWindow();
        QTRY_COMPARE(dock.count(), qint64(0));
        QVERIFY(!dock.countVisible());
        QCOMPARE(icon->toolTip(), plainToolTip);
        QVERIFY(!showsBadge(*icon));
    }

    void cleanup() { ProgramSettings().setDoNotDisturb(false); }
};

QTEST_MAIN(TestUnreadCount)
#include "tst_unreadcount.moc"
