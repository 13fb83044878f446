#include "passwordvault.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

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

    void otherKeyOrClearTextDoesNotUnprotect()
    {
        const QString stored = PasswordVault(m_dir.filePath("c.key")).protect("secret");
        const PasswordVault other(m_dir.filePath("d.key"));
        other.protect("make the key");
        QCOMPARE(other.unprotect(stored), std::nullopt);
        QCOMPARE(other.unprotectOrKeep("abc"), QString("abc"));
        // Clear text that happens to be valid Base64 is still kept as it is.
        QCOMPARE(other.unprotectOrKeep("QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm9w"),
                 QString("QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm9w"));
        // No key file yet: nothing unprotects and nothing is created by reading.
        QCOMPARE(PasswordVault(m_dir.filePath("none.key")).unprotect(stored), std::nullopt);
        QVERIFY(!QFile::exists(m_dir.filePath("none.key")));
    }
};

QTEST_GUILESS_MAIN(TestPasswordVault)
#include "tst_passwordvault.moc"
