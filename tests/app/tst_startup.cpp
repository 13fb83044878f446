/*
 * Checks the steps around program start: the scale factor and its text, the added browser switch,
 * the cache cleanup, the Chinese translations and the arithmetic of the stall meter. The rows of
 * the data functions feed the test of the same name. Environment variables, installed translators
 * and the default locale belong to the whole process, so a test that changes them can affect those
 * after it.
 */
#include "stallmeter.h"
#include "startup.h"

#include <QFile>
#include <QDate>
#include <QDir>
#include <QLocale>
#include <QMimeDatabase>
#include <QTemporaryDir>
#include <QTest>

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void scaleFactorIsWrittenWithoutTrailingZeros_data()
    {
        QTest::addColumn<double>("factor");
        QTest::addColumn<QString>("text");
        QTest::newRow("100%") << 1.0 << "1";
        QTest::newRow("125%") << 1.25 << "1.25";
        QTest::newRow("150%") << 1.5 << "1.5";
        // 1.1f widened to double is about 1.10000002, so the text has to be rounded to the digits
        // a float really holds.
        QTest::newRow("single precision") << double(1.1f) << "1.1";
    }
    void scaleFactorIsWrittenWithoutTrailingZeros()
    {
        QFETCH(double, factor);
        QFETCH(QString, text);
        QCOMPARE(Startup::scaleFactorText(factor), text);
    }

    void scaleFactorKeepsTheUsersSetting()
    {
        qputenv("QT_SCALE_FACTOR", "1.5");
        QCOMPARE(Startup::scaleFactor(), 1.5);
        // Text that is no number counts as no setting and gives 1.0.
        qputenv("QT_SCALE_FACTOR", "nonsense");
        QCOMPARE(Startup::scaleFactor(), 1.0);
        // Also leaves the variable unset for the tests that follow.
        qunsetenv("QT_SCALE_FACTOR");
        QCOMPARE(Startup::scaleFactor(), 1.0);
    }

    void argumentsGetTheBrowserSwitchWithWebSecurityOn()
    {
        char program[] = "VerdoClientAcc";
        char first[] = "--flag";
        // As in main, a null pointer ends the array and is not counted. Two arguments go in, the
        // switch becomes the third, and the null moves to index 3.
        char *argv[] = {program, first, nullptr};
        Startup::Arguments arguments(2, argv);
        QCOMPARE(arguments.argc(), 3);
        QCOMPARE(QByteArray(arguments.argv()[1]), QByteArray("--flag"));
        QCOMPARE(QByteArray(arguments.argv()[2]), QByteArray("--disable-setuid-sandbox"));
        QCOMPARE(arguments.argv()[3], nullptr);
        QVERIFY(!Startup::engineSwitches().contains("--disable-web-security"));
    }

    void cacheCleanupRemovesOnlyTheThreeCaches()
    {
        QTemporaryDir root;
        for (const char *name : {"Cache", "code cache", "GPUCache", "Local Storage", "Cookies"})
            QVERIFY(QDir(root.path()).mkpath(QString(name) + "/inner"));
        const QStringList removed = Startup::cleanBrowserCache(root.path());
        QCOMPARE(removed.size(), 3);
        // What is left is compared by name, so a wrongly deleted folder shows up even if the count
        // of three is right.
        QCOMPARE(QDir(root.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
                 QStringList({"Cookies", "Local Storage"}));
        QVERIFY(Startup::cleanBrowserCache(root.path() + "/missing").isEmpty());
    }

    void qtSpeaksChinese()
    {
        // Without a translator the source text comes back, so no earlier test may have installed
        // one.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Cancel"));
        QVERIFY(Startup::installQtTranslations(*QCoreApplication::instance()));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8("取消"));
        // Under a C or English locale too: the file dialog's kinds of entries and dates.
        QCOMPARE(QCoreApplication::translate("QAbstractFileIconProvider", "Folder", "All other platforms"),
                 QString::fromUtf8("文件夹"));
        // Where the desktop's MIME database has the Chinese text (Debian 13's has none for it).
        QFile mimeData("/usr/share/mime/text/x-log.xml");
        if (mimeData.open(QIODevice::ReadOnly) && mimeData.readAll().contains("xml:lang=\"zh_CN\""))
            QCOMPARE(QMimeDatabase().mimeTypeForName("text/x-log").comment(), QString::fromUtf8("应用程序日志"));
        // QLocale() is the default locale, so the installation must change that as well as add
        // translators.
        QCOMPARE(QLocale().toString(QDate(2024, 3, 5), QLocale::LongFormat), QString::fromUtf8("2024年3月5日星期二"));
    }

    // How much of a late tick counts as a stall: only what lies beyond the tick interval and after the
    // grace period.
    void stallCountsOnlyAfterTheGrace_data()
    {
        QTest::addColumn<qint64>("previousTick");
        QTest::addColumn<qint64>("tick");
        QTest::addColumn<qint64>("stall");
        // Interval 5 ms, grace until 300 ms.
        QTest::newRow("on time") << qint64(400) << qint64(405) << qint64(0);
        QTest::newRow("early") << qint64(400) << qint64(402) << qint64(0);
        // The tick was due at 400 + 5 = 405 and came at 485, so 80 ms are lost.
        QTest::newRow("late after the grace") << qint64(400) << qint64(485) << qint64(80);
        QTest::newRow("wholly within the grace") << qint64(10) << qint64(290) << qint64(0);
        // Due at 15, but the count starts when the grace ends: 520 - 300 = 220.
        QTest::newRow("across the grace's end") << qint64(10) << qint64(520) << qint64(220);
    }
    void stallCountsOnlyAfterTheGrace()
    {
        QFETCH(qint64, previousTick);
        QFETCH(qint64, tick);
        QFETCH(qint64, stall);
        QCOMPARE(StallMeter::stallAfter(previousTick, tick, 5, 300), stall);
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
