/*
 * Checks which program folders count as portable and how settings kept in an earlier folder move
 * to the present one. The tests work on real files below one temporary folder, which is deleted
 * with the test object, and each uses its own paths in it.
 */
#include "apppaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestAppPaths : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    void write(const QString &path, const QByteArray &content)
    {
        // QFile::open creates no folders, so the parents must exist first.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // A failed check returns from this helper alone: the failure is recorded, but the calling
        // test runs on.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QByteArray read(const QString &path)
    {
        QFile file(path);
        // A missing file reads as empty, which no comparison below expects.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void portableOnlyOutsideUsr()
    {
        QVERIFY(AppPaths::isPortable(m_dir.path()));
        QVERIFY(!AppPaths::isPortable("/usr/local/bin"));
        // A folder that does not exist is not portable, although it lies outside /usr.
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
        QCOMPARE(read(earlier + "/VerdoApp.dat"), QByteArray(R"({"u":"old"})"));
    }
};

QTEST_GUILESS_MAIN(TestAppPaths)
#include "tst_apppaths.moc"
