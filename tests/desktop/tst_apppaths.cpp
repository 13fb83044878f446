/*
 * Builds small folder trees under one temporary directory, runs the AppPaths functions on them,
 * and checks what is left on disk as well as what was returned. The test functions share that
 * directory, so each that writes keeps to its own part of it: share and config, engine, or a
 * folder named after the data row. write and read set up and inspect files directly, which keeps
 * the checks independent of the code under test.
 */
#include "apppaths.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class TestAppPaths : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    // The folders come first because opening a QFile creates none. A failing QVERIFY here marks
    // the test failed but returns only from this helper, so the caller runs on.
    void write(const QString &path, const QByteArray &content)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // A file that cannot be opened reads as empty, like an empty one. The comparisons here expect
    // non-empty content, so a missing file still fails them.
    QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void portableOnlyOutsideUsr()
    {
        QVERIFY(AppPaths::isPortable(m_dir.path()));
        QVERIFY(!AppPaths::isPortable("/usr/local/bin"));
        // Lying outside /usr is not enough: a folder that does not exist must not count as
        // portable.
        QVERIFY(!AppPaths::isPortable(m_dir.filePath("missing")));
    }

    void earlierSettingsMoveOnce()
    {
        const QString earlier = m_dir.filePath("share/VerdoClientAcc");
        const QString settings = m_dir.filePath("config/VerdoClientAcc");
        write(earlier + "/VerdoApp.dat", R"({"u":"13800000000"})");
        write(earlier + "/browserCache/Cache/data", "cached");

        QVERIFY(AppPaths::moveEarlierUserFiles(earlier, settings));
        QCOMPARE(read(settings + "/VerdoApp.dat"), QByteArray(R"({"u":"13800000000"})"));
        // Nothing of the program's stays in the earlier folder.
        QVERIFY(!QFileInfo::exists(earlier));

        // A later start finds nothing to move, and a newer settings file is never overwritten.
        write(earlier + "/VerdoApp.dat", R"({"u":"old"})");
        QVERIFY(!AppPaths::moveEarlierUserFiles(earlier, settings));
        QCOMPARE(read(settings + "/VerdoApp.dat"), QByteArray(R"({"u":"13800000000"})"));
        // The older file must survive too: a refused move leaves both sides as they were.
        QCOMPARE(read(earlier + "/VerdoApp.dat"), QByteArray(R"({"u":"old"})"));
    }

    // The engine's cookies and storage outlive an emptied cache and the removal of earlier versions' left-overs.
    void engineStorageLivesInTheDataFolder()
    {
        const QString dataHome = m_dir.filePath("engine/data");
        // Both variables have to be set before the first AppPaths call, and they stay set for the
        // rest of the process.
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_dir.filePath("engine/cache")));
        const QString installed = AppPaths::engineStorageDir("/usr/bin");
        QCOMPARE(installed, dataHome + "/VerdoClientAcc/engine");
        QVERIFY(!installed.startsWith(m_dir.filePath("engine/cache")));
        write(installed + "/Cookies", "kept");
        const QString earlier = AppPaths::earlierUserDataDir();
        write(earlier + "/browserCache/Cache/data", "cached");

        // The result is not checked, because no settings file was put there to move; what matters
        // is which files remain.
        AppPaths::moveEarlierUserFiles(earlier, m_dir.filePath("engine/config"));
        QCOMPARE(read(installed + "/Cookies"), QByteArray("kept"));
        QVERIFY(!QFileInfo::exists(earlier + "/browserCache"));

        // A portable copy keeps it beside itself, as everything else it writes.
        QCOMPARE(AppPaths::engineStorageDir(m_dir.path()), m_dir.path() + "/engine");
    }

    // Both columns are relative. For "browserCache linked elsewhere",
    // share/VerdoClientAcc/browserCache becomes a link to elsewhere/browserCache in the row's
    // folder; an empty odd name makes the earlier folder itself the link.
    void earlierFilesAreNeverFollowed_data()
    {
        QTest::addColumn<QString>("odd");    // the earlier name that is no plain file or folder
        QTest::addColumn<QString>("target"); // where its link points, empty for a FIFO
        QTest::newRow("folder linked elsewhere") << ""
                                                 << "elsewhere";
        QTest::newRow("settings file linked elsewhere") << "VerdoApp.dat"
                                                        << "elsewhere/VerdoApp.dat";
        QTest::newRow("settings file a FIFO") << "VerdoApp.dat"
                                              << "";
        QTest::newRow("browserCache linked elsewhere") << "browserCache"
                                                       << "elsewhere/browserCache";
    }
    void earlierFilesAreNeverFollowed()
    {
        QFETCH(QString, odd);
        QFETCH(QString, target);
        const QString root = m_dir.filePath(QTest::currentDataTag());
        const QString elsewhere = root + "/elsewhere";
        const QStringList others = {"VerdoApp.dat", "browserCache/Cache/data", "Tmp/file"};
        for (const QString &name : others)
            write(elsewhere + '/' + name, "not the program's");
        // An unusual mode, so that a permission change made through a link shows up in the stat at
        // the end.
        QVERIFY(::chmod(QFile::encodeName(elsewhere + "/VerdoApp.dat").constData(), 0604) == 0);
        const QString earlier = root + "/share/VerdoClientAcc";
        const QString oddPath = odd.isEmpty() ? earlier : earlier + '/' + odd;
        // Creates only the parent, since neither mkfifo nor link can take a name that already
        // exists.
        QVERIFY(QDir().mkpath(QFileInfo(oddPath).absolutePath()));
        if (target.isEmpty())
            QVERIFY(::mkfifo(QFile::encodeName(oddPath).constData(), 0600) == 0);
        else
            QVERIFY(QFile::link(root + '/' + target, oddPath));
        const QString settings = root + "/config/VerdoClientAcc";

        // Has to be set up before the call; the test also fails if the warning never comes. The
        // path is escaped because its dots would otherwise match any character.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("left in place.*" + QRegularExpression::escape(oddPath)));
        QVERIFY(!AppPaths::moveEarlierUserFiles(earlier, settings));
        QVERIFY(!QFileInfo::exists(settings + "/VerdoApp.dat"));
        // exists() follows a link and so speaks of its target; isSymLink looks at the name itself.
        // The second half covers the FIFO.
        QVERIFY(QFileInfo(oddPath).isSymLink() || QFileInfo(oddPath).exists());
        for (const QString &name : others)
            QCOMPARE(read(elsewhere + '/' + name), QByteArray("not the program's"));
        struct stat info;
        QVERIFY(::stat(QFile::encodeName(elsewhere + "/VerdoApp.dat").constData(), &info) == 0);
        // The mask drops the file type bits that st_mode also carries.
        QCOMPARE(info.st_mode & 0777, 0604u);
    }
};

QTEST_GUILESS_MAIN(TestAppPaths)
#include "tst_apppaths.moc"
