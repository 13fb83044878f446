#include "passwordvault.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/resource.h>

class TestPasswordVault : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void roundTripWithOwnKey()
    {
        const PasswordVault vault(m_dir.filePath("a.key"));
        const QString stored = vault.protect(QString::fromUtf8("密码 with & and = 🙂"));
        QVERIFY(!stored.isEmpty());
        QVERIFY(!stored.contains("with"));
        QCOMPARE(vault.unprotect(stored), std::optional<QString>(QString::fromUtf8("密码 with & and = 🙂")));
        // Two protections of one password differ (fresh nonce each time).
        QVERIFY(vault.protect("same") != vault.protect("same"));
    }

    void keyFileIsTheUsersAlone()
    {
        PasswordVault(m_dir.filePath("b.key")).protect("x");
        const QFile::Permissions perms = QFile(m_dir.filePath("b.key")).permissions();
        QCOMPARE(perms & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
        QCOMPARE(QFile(m_dir.filePath("b.key")).size(), 32);
    }

    // A full disk: the key's bytes never reach the file. Nothing is sealed under a key that was not stored, and
    // no empty key file is left to stand for one.
    void keyThatCannotBeStoredSealsNothing()
    {
        const QString path = m_dir.filePath("full.key");
        // The file size limit plays the full disk: writes past it fail with EFBIG (its signal is ignored).
        const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit previous{};
        QVERIFY(getrlimit(RLIMIT_FSIZE, &previous) == 0);
        rlimit full = previous;
        full.rlim_cur = 8;
        QVERIFY(setrlimit(RLIMIT_FSIZE, &full) == 0);
        const QString stored = PasswordVault(path).protect("secret");
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousSignal);
        QCOMPARE(stored, QString());
        QVERIFY(!QFile::exists(path));
        // Room again: the next save stores a key and seals with it.
        QVERIFY(!PasswordVault(path).protect("secret").isEmpty());
        QCOMPARE(QFile(path).size(), 32);
    }

    void otherKeyOrClearTextDoesNotUnprotect()
    {
        const QString stored = PasswordVault(m_dir.filePath("c.key")).protect("secret");
        const PasswordVault other(m_dir.filePath("d.key"));
        other.protect("make the key");
        QCOMPARE(other.unprotect(stored), std::nullopt);
        QCOMPARE(other.unprotectOrKeep("abc"), QString("abc"));
        // A value of the protected form whose key is gone is no password; shorter Base64 is clear text.
        QCOMPARE(other.unprotectOrKeep(stored), QString());
        QCOMPARE(other.unprotectOrKeep("QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm9w"), QString());
        QCOMPARE(other.unprotectOrKeep("QUJDREVGR0g="), QString("QUJDREVGR0g="));
        // No key file yet: nothing unprotects and nothing is created by reading.
        QCOMPARE(PasswordVault(m_dir.filePath("none.key")).unprotect(stored), std::nullopt);
        QVERIFY(!QFile::exists(m_dir.filePath("none.key")));
    }

    void onlyTheSealedFormCountsAsProtected_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("protectedForm");
        QTest::newRow("sealed eight bytes") << PasswordVault(m_dir.filePath("e.key")).protect("12345678") << true;
        QTest::newRow("nonce and tag only") << QString(QByteArray(40, 'x').toBase64()) << true;
        QTest::newRow("one byte short") << QString(QByteArray(39, 'x').toBase64()) << false;
        QTest::newRow("clear text") << QString("demo123") << false;
        QTest::newRow("long clear text") << QString("my password is long enough to be sealed, but has spaces") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void onlyTheSealedFormCountsAsProtected()
    {
        QFETCH(QString, stored);
        QFETCH(bool, protectedForm);
        QCOMPARE(PasswordVault::hasProtectedForm(stored), protectedForm);
    }

    void damagedKeyIsReplaced_data()
    {
        QTest::addColumn<bool>("asFolder");
        QTest::newRow("ten bytes") << false;
        QTest::newRow("empty folder") << true;
    }
    void damagedKeyIsReplaced()
    {
        QFETCH(bool, asFolder);
        const QString path = m_dir.filePath(QString("damaged-%1.key").arg(asFolder));
        if (asFolder) {
            QVERIFY(QDir().mkpath(path));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("0123456789");
        }
        const PasswordVault vault(path);
        const QString stored = vault.protect("secret");
        QVERIFY(!stored.isEmpty());
        QCOMPARE(vault.unprotect(stored), std::optional<QString>("secret"));
        QFileInfo key(path);
        QVERIFY(key.isFile());
        QCOMPARE(key.size(), 32);
        QCOMPARE(key.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
    }

    // The keyring is used only where the session has a bus of its own: asking without one would start a bus
    // whose keyring waits for an unlock nobody gives.
    void keyringOnlyWithTheSessionsBus_data()
    {
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<bool>("runtimeBus");
        QTest::addColumn<bool>("keyring");
        QTest::newRow("bus named") << QByteArray("unix:path=/run/user/1000/bus") << false << true;
        QTest::newRow("systemd's user bus") << QByteArray() << true << true;
        QTest::newRow("no bus") << QByteArray() << false << false;
    }
    void keyringOnlyWithTheSessionsBus()
    {
        QFETCH(QByteArray, address);
        QFETCH(bool, runtimeBus);
        QFETCH(bool, keyring);
        const QByteArray savedAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        const auto restore = qScopeGuard([&] {
            qputenv("DBUS_SESSION_BUS_ADDRESS", savedAddress);
            qputenv("XDG_RUNTIME_DIR", savedRuntime);
        });
        QTemporaryDir runtime;
        if (runtimeBus)
            QVERIFY(QFile(runtime.filePath("bus")).open(QIODevice::WriteOnly));
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        QCOMPARE(!PasswordVault::defaultKeyringService().isEmpty(), keyring);
    }

    // Run by the test "tst_passwordvault_keyring" on a private session bus with an unlocked keyring.
    void keyringKeepsTheKey_data()
    {
        QTest::addColumn<bool>("later");
        QTest::newRow("waiting for the keyring") << false;
        QTest::newRow("keyring reports back") << true;
    }
    void keyringKeepsTheKey()
    {
        QFETCH(bool, later);
        if (qEnvironmentVariable("VERDO_TEST_KEYRING") != "1")
            QSKIP("needs a keyring on a private session bus (tst_passwordvault_keyring)");
        const QString service = QString("VerdoClientAcc-test-%1").arg(later);

        // A key file from a run without a keyring, and a value sealed with it.
        const QString keyFile = m_dir.filePath(QString("earlier-%1.key").arg(later));
        const QString earlier = PasswordVault(keyFile, QString()).protect("earlier");
        QVERIFY(QFile::exists(keyFile));

        const PasswordVault vault(keyFile, service);
        QCOMPARE(vault.unprotect(earlier), std::optional<QString>("earlier"));
        QString sealed;
        if (later) {
            QObject context;
            bool answered = false;
            vault.protectLater("now", &context, [&](const QString &result) {
                sealed = result;
                answered = true;
            });
            QVERIFY(!answered); // never inside the call: the keyring's jobs report back
            QTRY_VERIFY(answered);
        } else {
            sealed = vault.protect("now");
        }
        QVERIFY(!sealed.isEmpty());
        // The key moved into the keyring: no copy stays on disk, and both values still open.
        QVERIFY(!QFile::exists(keyFile));
        QCOMPARE(vault.unprotect(earlier), std::optional<QString>("earlier"));
        QCOMPARE(PasswordVault(m_dir.filePath("other.key"), service).unprotect(sealed), std::optional<QString>("now"));
        // Without the keyring the value does not open.
        QCOMPARE(PasswordVault(keyFile, QString()).unprotect(sealed), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestPasswordVault)
#include "tst_passwordvault.moc"
