/*
 * Drives GlobalData through load and save against real files in a data directory, checking which
 * settings are accepted, what is written back and what becomes of files that can't be used.
 * Loading happens in the constructor, so a test puts VerdoApp.dat in place first, then constructs
 * the object and compares its fields. To check a save, the tests read the file again directly or
 * construct a second GlobalData on the same directory, which stands for the next start. Password
 * tests also go through PasswordVault, whose sealed text can reach the file after saveSettings()
 * has returned.
 */
#include "globaldata.h"
#include "logcapture.h"
#include "passwordvault.h"
#include "privatehome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

class TestGlobalData : public QObject
{
    Q_OBJECT

private:
    // One home serves all tests in the run. A test that created Documents under it would break the
    // check that no folder is made at start.
    PrivateHome m_home;
    QString m_dataDir;

    void writeSettings(const QByteArray &content)
    {
        QFile file(m_dataDir + "/VerdoApp.dat");
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    // A file that is missing or not a JSON object gives an empty object, so callers can poll a key
    // with QTRY_VERIFY while the file is still being replaced.
    QJsonObject readSettings()
    {
        QFile file(m_dataDir + "/VerdoApp.dat");
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    // The folder earlier versions made at every start, whether or not anything was ever saved there.
    QString formerDefaultFolder() const { return m_home.path() + "/Documents/Brisqueland/Download"; }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
    }
    void init()
    {
        // The function name and data tag give each test and each row its own directory, so no
        // settings file carries over. Without data rows the tag is empty and the name just ends in
        // a dash.
        m_dataDir = m_home.path() + "/data-" + QTest::currentTestFunction() + "-" + QTest::currentDataTag();
        QDir().mkpath(m_dataDir);
    }

    void withoutSettingsFileTheDefaultsHoldAndNoFolderIsMade()
    {
        GlobalData data(m_dataDir);
        QVERIFY(!data.settingsLoaded());
        QVERIFY(!data.m_bRememberPwd && !data.m_bAutoLogin && !data.m_bShowFloat);
        // Empty: downloads are offered in the desktop's download folder, and no folder is made in advance.
        QCOMPARE(data.m_downloadFolder, QString());
        QVERIFY(!QDir(formerDefaultFolder()).exists());
        QVERIFY(!QDir(m_home.path() + "/Documents").exists());
        QVERIFY(!data.m_styleSheet.isEmpty());
    }

    void settingsFileThatIsAFifoIsIgnored()
    {
        // Opening a FIFO waits for a writer; the start must not.
        QVERIFY(::mkfifo(QFile::encodeName(m_dataDir + "/VerdoApp.dat").constData(), 0600) == 0);
        // Reaching the next line is half of the test: a blocking open for reading would hang in
        // this constructor, since nobody writes to the FIFO.
        GlobalData data(m_dataDir);
        QVERIFY(!data.settingsLoaded());
    }

    void settingsFileIsReadStrictlyByType_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("remember");
        QTest::addColumn<bool>("autoLogin");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("folder");

        // "loaded" means that the file held a JSON object, not that any key was present, so {}
        // counts as loaded while [1] does not.
        QTest::newRow("empty object") << QByteArray("{}") << true << false << false << QString("") << QString("");
        QTest::newRow("numbers 1") << QByteArray(R"({"re":1,"isautologin":1,"u":"139","downfoler":"/x"})") << true
                                   << true << true << QString("139") << QString("/x");
        // The flags are stored as the numbers 0 and 1. A JSON true is not converted: the file
        // still loads, but both flags stay off.
        QTest::newRow("json booleans read as false")
            << QByteArray(R"({"re":true,"isautologin":true})") << true << false << false << QString("") << QString("");
        QTest::newRow("non-string user") << QByteArray(R"({"u":139})") << true << false << false << QString("")
                                         << QString("");
        QTest::newRow("empty downfoler: the desktop's folder")
            << QByteArray(R"({"downfoler":""})") << true << false << false << QString("") << QString("");
        QTest::newRow("invalid json") << QByteArray("{re:1") << false << false << false << QString("") << QString("");
        QTest::newRow("array") << QByteArray("[1]") << false << false << false << QString("") << QString("");
    }
    void settingsFileIsReadStrictlyByType()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, loaded);
        QFETCH(bool, remember);
        QFETCH(bool, autoLogin);
        QFETCH(QString, user);
        QFETCH(QString, folder);
        writeSettings(content);

        GlobalData data(m_dataDir);
        QCOMPARE(data.settingsLoaded(), loaded);
        QCOMPARE(data.m_bRememberPwd, remember);
        QCOMPARE(data.m_bAutoLogin, autoLogin);
        QCOMPARE(data.m_userName, user);
        QCOMPARE(data.m_downloadFolder, folder);
    }

    // A settings file that is huge or not what the program writes is not read (a huge one not even into
    // memory): the defaults hold, the file is kept aside under another name, which the next save and the next
    // start leave alone, and a warning says so.
    void unreadableSettingsFileIsKeptAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<qint64>("size");
        // The first bytes are valid settings, yet user 139 must not be taken over. Resizing
        // extends the file to 2147483648 bytes without writing them out.
        QTest::newRow("2 GB, sparse") << QByteArray(R"({"re":1,"u":"139"})") << (qint64(2) << 30);
        // Only the closing brace is missing. Size 0 means that the content is left at its written
        // length.
        QTest::newRow("broken json") << QByteArray(R"({"re":1,"u":"139")") << qint64(0);
        QTest::newRow("not an object") << QByteArray("[1]") << qint64(0);
    }
    void unreadableSettingsFileIsKeptAside()
    {
        QFETCH(QByteArray, content);
        QFETCH(qint64, size);
        writeSettings(content);
        if (size > 0)
            QVERIFY(QFile::resize(m_dataDir + "/VerdoApp.dat", size));
        // Must exist before GlobalData is constructed, because the warning is logged during
        // loading.
        LogCapture log;

        GlobalData data(m_dataDir);
        QVERIFY(!data.settingsLoaded());
        QCOMPARE(data.m_userName, QString());
        QCOMPARE(log.linesContaining({"the settings file"}).size(), 1);
        const QStringList aside = QDir(m_dataDir).entryList({"VerdoApp.dat.broken-*"}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        // An equal size shows that the whole file was kept, not a shortened copy: 2147483648 bytes
        // for the sparse row, the length of the content for the others.
        QCOMPARE(QFileInfo(m_dataDir + "/" + aside[0]).size(), size > 0 ? size : content.size());

        data.m_userName = "138";
        data.saveSettings();
        GlobalData nextStart(m_dataDir);
        QCOMPARE(nextStart.m_userName, QString("138"));
        // The same list as before means that the save and the second start neither removed the
        // kept file nor set another one aside.
        QCOMPARE(QDir(m_dataDir).entryList({"VerdoApp.dat.broken-*"}, QDir::Files), aside);
    }

    void savesSixKeysInOrderWithProtectedPassword()
    {
        GlobalData data(m_dataDir);
        data.m_userName = "13800000000";
        data.m_password = "p&ss word";
        data.m_bRememberPwd = true;
        data.m_bShowFloat = true;
        data.saveSettings();
        // A keyring is asked without waiting: the settings are saved again once the password is sealed.
        QTRY_VERIFY(!readSettings().value("p").toString().isEmpty());

        QFile file(data.settingsFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(!text.contains("p&ss word"));
        // Masks out the owner's bits and requires the rest to be empty: mode 0600 passes, 0640
        // fails on ReadGroup.
        QCOMPARE(file.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());

        const QJsonObject saved = QJsonDocument::fromJson(text).object();
        // keys() returns the names sorted, whatever their order in the file, so the order on disk
        // is checked on the raw text below.
        QCOMPARE(saved.keys(), QStringList({"downfoler", "isautologin", "isshowfloat", "p", "re", "u"}));
        QVERIFY(text.indexOf("\"downfoler\"") < text.indexOf("\"u\""));
        QCOMPARE(saved.value("re"), QJsonValue(1));
        QCOMPARE(saved.value("isautologin"), QJsonValue(0));
        QCOMPARE(saved.value("isshowfloat"), QJsonValue(1));

        GlobalData reread(m_dataDir);
        QCOMPARE(reread.m_password, QString("p&ss word"));
        QCOMPARE(reread.m_userName, QString("13800000000"));
        QVERIFY(reread.m_bRememberPwd);
    }

    // A stored password that is not in the sealed form, such as "abc", is taken as it stands, and
    // the next save replaces it with sealed text.
    void legacyClearTextPasswordIsReadAndProtectedOnSave()
    {
        writeSettings(R"({"re":1,"isautologin":1,"u":"139","p":"abc"})");
        GlobalData data(m_dataDir);
        QCOMPARE(data.m_password, QString("abc"));
        data.saveSettings();
        QTRY_VERIFY(!readSettings().value("p").toString().isEmpty());
        const QString stored = readSettings().value("p").toString();
        // The wait above would also be satisfied by the old "abc"; this comparison is what proves
        // that the value was replaced.
        QVERIFY(stored != "abc");
        QCOMPARE(PasswordVault().unprotect(stored), std::optional<QString>("abc"));
    }

    void passwordOfTheProtectedFormWithoutItsKeyIsNone()
    {
        // Sealed with a key file that GlobalData does not use, so the text has the right form but
        // can't be opened.
        const QString sealedElsewhere =
            PasswordVault(m_home.path() + "/other.key", QString()).protect("demo1234"); // 64 characters
        QCOMPARE(sealedElsewhere.size(), 64);
        writeSettings(R"({"re":1,"isautologin":1,"u":"139","p":")" + sealedElsewhere.toLatin1() + R"("})");
        GlobalData data(m_dataDir);
        QCOMPARE(data.m_userName, QString("139"));
        // Text of the sealed form that can't be opened gives an empty password. It must not pass
        // for clear text, or the 64 characters would be used as the password. The user name and
        // both flags are kept.
        QCOMPARE(data.m_password, QString());
        QVERIFY(data.m_bRememberPwd && data.m_bAutoLogin);
    }

    void leftoversOfAnInterruptedSaveAreRemoved()
    {
        writeSettings(R"({"re":1,"u":"kept"})");
        // The first two names carry the six-character suffix of an interrupted save and must go.
        // "bak" is too short and "other" belongs to a different file, so both stay.
        for (const char *name : {"VerdoApp.dat.a1B2c3", "VerdoApp.dat.ZZZZZZ", "VerdoApp.dat.bak", "other.a1B2c3"}) {
            QFile file(m_dataDir + "/" + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("{\"u\":\"half"); // cut short
        }
        GlobalData data(m_dataDir);
        QCOMPARE(data.m_userName, QString("kept"));
        QDir dir(m_dataDir);
        // Plain Name sorting is case-sensitive and puts "V" before "o". QDir's default ignores
        // case and would list other.a1B2c3 first.
        dir.setSorting(QDir::Name);
        QCOMPARE(dir.entryList(QDir::Files), (QStringList{"VerdoApp.dat", "VerdoApp.dat.bak", "other.a1B2c3"}));
    }

    void failedWriteKeepsThePreviousFile()
    {
        const QByteArray previous = R"({"re":1,"u":"kept"})";
        writeSettings(previous);
        GlobalData data(m_dataDir);
        // 4096 digits make the new content far larger than the limit set below, so the save can't
        // succeed by being short.
        data.m_userName = QString(4096, QChar('9'));

        // Let every write beyond a few bytes fail, as on a full disk.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit original{};
        getrlimit(RLIMIT_FSIZE, &original);
        rlimit tiny = original;
        // Only the soft limit is lowered. The hard limit stays, so the original value can be
        // restored without privileges.
        tiny.rlim_cur = 16;
        setrlimit(RLIMIT_FSIZE, &tiny);
        data.saveSettings();
        // Restored before any check, since the limit holds for the whole process and a failing
        // QVERIFY would return with it still in force.
        setrlimit(RLIMIT_FSIZE, &original);

        QFile file(data.settingsFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), previous);
        // VerdoApp.dat alone in the directory shows that the failed save left no partial temporary
        // file behind.
        QCOMPARE(QDir(m_dataDir).entryList(QDir::Files), QStringList{"VerdoApp.dat"});
    }
};

// Creates a QCoreApplication without a GUI, which gives QTRY_VERIFY the event processing it needs
// while a password is being sealed.
QTEST_GUILESS_MAIN(TestGlobalData)
#include "tst_globaldata.moc"
