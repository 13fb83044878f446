#include "singleinstance.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Users without an account: setpriv runs the probe as any numeric user.
constexpr uint victimUid = 47101;
constexpr uint attackerUid = 47102;

void giveTo(const QString &path, uint uid, QFile::Permissions permissions)
{
    QVERIFY(::chown(QFile::encodeName(path).constData(), uid, uid) == 0);
    QVERIFY(QFile::setPermissions(path, permissions));
}

constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT
    const QString m_baseKey = "VerdoTest-" + QUuid::createUuid().toString(QUuid::Id128).left(8);

    QString startAndRead(QProcess &process)
    {
        process.start(PROBE_PATH, {m_baseKey});
        if (!process.waitForStarted() || !process.waitForReadyRead(10000))
            return {};
        return QString::fromLatin1(process.readLine()).trimmed();
    }

    char segmentByte()
    {
        QSharedMemory segment;
        segment.setNativeKey(SingleInstance(m_baseKey).segmentKeyFile());
        if (!segment.attach(QSharedMemory::ReadOnly))
            return 'x';
        return static_cast<const char *>(segment.constData())[0];
    }

    // Runs the probe as the given user (the test's own when 0) in the given environment.
    static void startProbe(QProcess &process, uint uid, const QStringList &arguments,
                           const QProcessEnvironment &environment)
    {
        process.setProcessEnvironment(environment);
        if (uid == 0) {
            process.start(PROBE_PATH, arguments);
        } else {
            const QString id = QString::number(uid);
            process.start("setpriv",
                          QStringList{"--reuid=" + id, "--regid=" + id, "--clear-groups", PROBE_PATH} + arguments);
        }
    }
    static QString firstLine(QProcess &process)
    {
        if (!process.waitForStarted() || !process.waitForReadyRead(10000))
            return {};
        return QString::fromLatin1(process.readLine()).trimmed();
    }

private slots:
    void otherUsersCannotLockThisUserOut_data()
    {
        QTest::addColumn<QString>("attack");
        QTest::addColumn<bool>("showRequestsLost");
        QTest::newRow("runtime folder and lock file taken (no XDG_RUNTIME_DIR)") << "lock" << false;
        QTest::newRow("shared segment taken") << "segment" << false;
        QTest::newRow("segment's semaphore held at 0") << "semaphore" << false;
        QTest::newRow("no private folder to be had") << "home" << true;
    }
    void otherUsersCannotLockThisUserOut()
    {
        QFETCH(QString, attack);
        QFETCH(bool, showRequestsLost);
        if (::geteuid() != 0)
            QSKIP("changing owners and users needs root");
        // A temporary folder shared by all users, as /tmp is, but private to this test; on its own file system,
        // so that the segment keys made from its files do not meet segments other programs left in /tmp.
        QTemporaryDir shared(QDir("/dev/shm").exists() ? "/dev/shm/verdo-test-XXXXXX" : QString());
        QVERIFY(::chmod(QFile::encodeName(shared.path()).constData(), 01777) == 0);
        QTemporaryDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TMPDIR", shared.path());
        environment.insert("HOME", home.path());
        environment.remove("XDG_CACHE_HOME");
        environment.remove("XDG_RUNTIME_DIR");

        uint victim = 0;
        QProcess attacker;
        if (attack == "lock") {
            // The other user made the runtime folder Qt falls back to, and a lock file where it used to go next.
            const QString runtime = shared.filePath("runtime-root");
            QVERIFY(QDir().mkdir(runtime));
            giveTo(runtime, attackerUid, ownerOnly);
            startProbe(attacker, attackerUid,
                       {"--hold-lock", shared.filePath(SingleInstance::perUserKey(m_baseKey, 0) + ".lock")},
                       environment);
        } else if (attack == "home") {
            // Neither a runtime folder nor a cache folder the victim could make its own.
            victim = victimUid;
            giveTo(home.path(), attackerUid, ownerOnly | QFile::ReadOther | QFile::ExeOther);
        } else {
            // The victim has a runtime folder of its own; the other user owns the segment, or the semaphore a
            // segment locks with, under the key the victim's used to be.
            victim = victimUid;
            giveTo(home.path(), victim, ownerOnly);
            environment.insert("XDG_RUNTIME_DIR", home.path());
            startProbe(attacker, attackerUid, {"--hold-" + attack, SingleInstance::perUserKey(m_baseKey, victim)},
                       environment);
        }
        if (attacker.state() != QProcess::NotRunning)
            QCOMPARE(firstLine(attacker), QString("holding"));

        QProcess client;
        startProbe(client, victim, {m_baseKey}, environment);
        QCOMPARE(firstLine(client), QString("first"));
        // A second start ends at once, or, with no lock to tell, starts as well.
        QProcess second;
        startProbe(second, victim, {m_baseKey}, environment);
        QCOMPARE(firstLine(second), QString(showRequestsLost ? "first" : "another"));
        second.closeWriteChannel();
        QVERIFY(second.waitForFinished(5000));
        client.closeWriteChannel();
        QVERIFY(client.waitForFinished(5000));
        const QByteArray clientErrors = client.readAllStandardError();
        QVERIFY2(clientErrors.contains("show requests may not reach this copy") == showRequestsLost, clientErrors.constData());
        attacker.closeWriteChannel();
        QVERIFY(attacker.state() == QProcess::NotRunning || attacker.waitForFinished(5000));
    }

    void secondStartSignalsAndEnds()
    {
        QProcess first;
        QCOMPARE(startAndRead(first), QString("first"));
        QCOMPARE(segmentByte(), '\0');

        QProcess second;
        QCOMPARE(startAndRead(second), QString("another"));
        QVERIFY(second.waitForFinished(5000));
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(segmentByte(), '1');
        QCOMPARE(first.state(), QProcess::Running);

        first.kill(); // SIGKILL: the segment and the lock file stay behind
        QVERIFY(first.waitForFinished(5000));

        QProcess third;
        QCOMPARE(startAndRead(third), QString("first"));
        QCOMPARE(segmentByte(), '\0');
        third.kill();
        third.waitForFinished(5000);
    }

    void showRequestIsOneByteSetAndCleared()
    {
        QSharedMemory segment(m_baseKey + "-byte");
        QVERIFY(segment.create(1));
        QVERIFY(!SingleInstance::isShowRequested(&segment)); // as a fresh claim leaves it
        SingleInstance::requestShow(&segment);
        QVERIFY(SingleInstance::isShowRequested(&segment));
        QCOMPARE(static_cast<const char *>(segment.constData())[0], '1');
        SingleInstance::clearShowRequest(&segment);
        QVERIFY(!SingleInstance::isShowRequested(&segment));
        QCOMPARE(static_cast<const char *>(segment.constData())[0], '0');
    }

    void keysArePerUser()
    {
        QVERIFY(SingleInstance::perUserKey("VerdoClientAcc", 1000)
                != SingleInstance::perUserKey("VerdoClientAcc", 1001));
        QCOMPARE(SingleInstance().key(), SingleInstance::perUserKey("VerdoClientAcc", ::getuid()));
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
