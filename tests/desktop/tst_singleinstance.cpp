#include "singleinstance.h"

#include <QDir>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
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
    // The probe's next line of output; empty when none comes.
    static QString nextLine(QProcess &process)
    {
        if (!process.waitForStarted())
            return {};
        while (!process.canReadLine()) {
            if (!process.waitForReadyRead(10000))
                return {};
        }
        return QString::fromLatin1(process.readLine()).trimmed();
    }
    // Lets a first copy end and returns what it logged.
    static QByteArray endAndReadErrors(QProcess &process)
    {
        process.closeWriteChannel();
        if (!process.waitForFinished(5000))
            return "did not end";
        return process.readAllStandardError();
    }
    // A home of its own and no XDG_RUNTIME_DIR: the lock and the socket go to the home's cache folder.
    static QProcessEnvironment withHome(const QString &home)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home);
        environment.remove("XDG_CACHE_HOME");
        environment.remove("XDG_RUNTIME_DIR");
        return environment;
    }
    QString runtimeFile(const QString &home, const QString &suffix) const
    {
        return home + "/.cache/VerdoClientAcc-runtime/" + SingleInstance::perUserKey(m_baseKey, ::getuid()) + suffix;
    }

private slots:
    void otherUsersCannotLockThisUserOut_data()
    {
        QTest::addColumn<QString>("attack");
        QTest::addColumn<bool>("showRequestsLost");
        QTest::newRow("runtime folder and lock file taken (no XDG_RUNTIME_DIR)") << "lock" << false;
        QTest::newRow("socket name taken in the shared temporary folder") << "socket" << false;
        QTest::newRow("no private folder to be had") << "home" << true;
    }
    void otherUsersCannotLockThisUserOut()
    {
        QFETCH(QString, attack);
        QFETCH(bool, showRequestsLost);
        if (::geteuid() != 0)
            QSKIP("changing owners and users needs root");
        // A temporary folder shared by all users, as /tmp is, but private to this test.
        QTemporaryDir shared;
        QVERIFY(::chmod(QFile::encodeName(shared.path()).constData(), 01777) == 0);
        QTemporaryDir home;
        QProcessEnvironment environment = withHome(home.path());
        environment.insert("TMPDIR", shared.path());

        uint victim = 0;
        QProcess attacker;
        if (attack == "lock") {
            // The other user made the runtime folder Qt falls back to, and a lock file where it used to go.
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
            // The victim has a runtime folder of its own; the other user listens where a socket under the
            // victim's key would go by Qt's default, the shared temporary folder.
            victim = victimUid;
            giveTo(home.path(), victim, ownerOnly);
            environment.insert("XDG_RUNTIME_DIR", home.path());
            startProbe(attacker, attackerUid, {"--hold-socket", SingleInstance::perUserKey(m_baseKey, victim)},
                       environment);
        }
        if (attacker.state() != QProcess::NotRunning)
            QCOMPARE(nextLine(attacker), QString("holding"));

        QProcess client;
        startProbe(client, victim, {m_baseKey}, environment);
        QCOMPARE(nextLine(client), QString("first"));
        // A second start ends at once and brings the first one's window back, or, with no lock to tell,
        // starts as well.
        QProcess second;
        startProbe(second, victim, {m_baseKey}, environment);
        QCOMPARE(nextLine(second), QString(showRequestsLost ? "first" : "another"));
        if (!showRequestsLost)
            QCOMPARE(nextLine(client), QString("show requested"));
        endAndReadErrors(second);
        const QByteArray clientErrors = endAndReadErrors(client);
        QVERIFY2(clientErrors.contains("show requests may not reach this copy") == showRequestsLost,
                 clientErrors.constData());
        attacker.closeWriteChannel();
        QVERIFY(attacker.state() == QProcess::NotRunning || attacker.waitForFinished(5000));
    }

    void secondStartSignalsAndEnds()
    {
        QTemporaryDir home;
        const QProcessEnvironment environment = withHome(home.path());
        QProcess first;
        startProbe(first, 0, {m_baseKey}, environment);
        QCOMPARE(nextLine(first), QString("first"));

        QProcess second;
        startProbe(second, 0, {m_baseKey}, environment);
        QCOMPARE(nextLine(second), QString("another"));
        QVERIFY(second.waitForFinished(5000));
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(nextLine(first), QString("show requested"));
        QCOMPARE(first.state(), QProcess::Running);

        first.kill(); // SIGKILL: the socket file and the lock file stay behind
        QVERIFY(first.waitForFinished(5000));
        QVERIFY(QFile::exists(runtimeFile(home.path(), ".socket")));
        QVERIFY(QFile::exists(runtimeFile(home.path(), ".lock")));

        QProcess third;
        startProbe(third, 0, {m_baseKey}, environment);
        QCOMPARE(nextLine(third), QString("first"));
        QProcess fourth;
        startProbe(fourth, 0, {m_baseKey}, environment);
        QCOMPARE(nextLine(fourth), QString("another"));
        QVERIFY(fourth.waitForFinished(5000));
        QCOMPARE(nextLine(third), QString("show requested"));
        const QByteArray thirdErrors = endAndReadErrors(third);
        QVERIFY2(thirdErrors.isEmpty(), thirdErrors.constData());
    }

    void deadCopysLockOnAFullDiskStillStarts_data()
    {
        QTest::addColumn<bool>("laterOnFullDisk");
        QTest::newRow("later start on the full disk") << true;
        QTest::newRow("later start with space again") << false;
    }
    void deadCopysLockOnAFullDiskStillStarts()
    {
        QFETCH(bool, laterOnFullDisk);
        QTemporaryDir home;
        const QProcessEnvironment environment = withHome(home.path());
        QProcess crashed;
        startProbe(crashed, 0, {m_baseKey}, environment);
        QCOMPARE(nextLine(crashed), QString("first"));
        crashed.kill();
        QVERIFY(crashed.waitForFinished(5000));

        // The dead copy's lock cannot be replaced: Qt reports it as held.
        QProcess client;
        startProbe(client, 0, {"--full-disk", m_baseKey}, environment);
        QCOMPARE(nextLine(client), QString("first"));
        // It still receives show requests, whether the later start can take the lock or not.
        QProcess later;
        startProbe(later, 0, laterOnFullDisk ? QStringList{"--full-disk", m_baseKey} : QStringList{m_baseKey},
                   environment);
        QCOMPARE(nextLine(later), QString("another"));
        QVERIFY(later.waitForFinished(5000));
        QCOMPARE(nextLine(client), QString("show requested"));
        const QByteArray clientErrors = endAndReadErrors(client);
        QVERIFY2(clientErrors.contains("the single-instance lock") && clientErrors.contains("cannot be taken (held by")
                     && !clientErrors.contains("show requests may not reach this copy"),
                 clientErrors.constData());
    }

    void otherPeersAreNoShowRequest()
    {
        SingleInstance first(m_baseKey + "-request");
        QCOMPARE(first.claim(), SingleInstance::Outcome::First);
        QSignalSpy shown(&first, &SingleInstance::showRequested);
        // A peer that says something else, and one that says nothing and stays, are no request and hold
        // nothing up.
        QLocalSocket other;
        other.connectToServer(first.socketPath());
        QVERIFY(other.waitForConnected(5000));
        other.write("hello\n");
        QVERIFY(other.waitForBytesWritten(5000));
        QLocalSocket silent;
        silent.connectToServer(first.socketPath());
        QVERIFY(silent.waitForConnected(5000));

        QCOMPARE(SingleInstance(m_baseKey + "-request").claim(), SingleInstance::Outcome::AnotherRuns);
        QTRY_COMPARE(shown.count(), 1);
        QTRY_COMPARE(other.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(shown.count(), 1);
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
