/*
 * Tests how DownloadName turns names and paths from a server or a user into the ones a download is
 * saved under. cleanFileName reduces a server's name to a bare visible file name, cleanChosenPath
 * cleans only the last part of a full path, and proposedPath joins a folder with a cleaned server
 * name.
 */
#include "downloadname.h"

#include <QDir>
#include <QStandardPaths>
#include <QTest>

class TestDownloadName : public QObject
{
    Q_OBJECT

private slots:
    void serverFileNameIsMadeSafe_data()
    {
        QTest::addColumn<QString>("serverName");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "ledger-2024.dat"
                               << "ledger-2024.dat";
        QTest::newRow("parent folders") << "../../.bashrc"
                                        << "bashrc";
        QTest::newRow("absolute path") << "/etc/cron.d/evil"
                                       << "evil";
        QTest::newRow("windows path") << "..\\..\\Startup\\run.bat"
                                      << "run.bat";
        QTest::newRow("hidden file") << ".profile"
                                     << "profile";
        // The dot ends the hex escape; a hex digit right after it would be read as part of the
        // same character.
        QTest::newRow("control characters") << "a\nb\tc\x01.csv"
                                            << "abc.csv";
        // A dot is dropped only at the start of the whole name, so the one before "profile"
        // survives here.
        QTest::newRow("quoted hidden name") << "report \".profile\" x.txt"
                                            << "report .profile x.txt";
        // The quotes have to go before the leading dot is looked for, otherwise removing them
        // would leave a hidden name behind.
        QTest::newRow("quotes only around a hidden name") << "\".profile\""
                                                          << "profile";
        QTest::newRow("only dots") << ".."
                                   << "download";
        QTest::newRow("folder only") << "/etc/"
                                     << "download";
        QTest::newRow("empty") << ""
                               << "download";
        QTest::newRow("chinese") << "凭证 2024.xlsx"
                                 << "凭证 2024.xlsx";
        // The input has 304 characters. The four of ".csv" are kept and the stem is cut to
        // maxLength - 4, so the result is exactly maxLength long.
        QTest::newRow("too long keeps the extension")
            << QString(300, 'a') + ".csv" << QString(DownloadName::maxLength - 4, 'a') + ".csv";
    }
    void serverFileNameIsMadeSafe()
    {
        QFETCH(QString, serverName);
        QFETCH(QString, expected);
        QCOMPARE(DownloadName::cleanFileName(serverName), expected);
    }

    void chosenPathKeepsItsFolderAndLosesAHiddenName()
    {
        QCOMPARE(DownloadName::cleanChosenPath("/home/u/.profile"), QString("/home/u/profile"));
        QCOMPARE(DownloadName::cleanChosenPath("/home/u/a \"b\".txt"), QString("/home/u/a b.txt"));
        QCOMPARE(DownloadName::cleanChosenPath("/home/u/下载/凭证.xlsx"), QString("/home/u/下载/凭证.xlsx"));
        // No path stays no path; the fallback name "download" is not put in here.
        QCOMPARE(DownloadName::cleanChosenPath(QString()), QString());
    }

    void proposedPathIsInTheDownloadFolder()
    {
        QCOMPARE(DownloadName::proposedPath("/home/u/下载", "../../x.csv"), QString("/home/u/下载/x.csv"));
        // The expected folder is asked from Qt, because it differs between users and systems.
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        QCOMPARE(DownloadName::proposedPath(QString(), "/etc/cron.d/evil"), QDir(desktop).filePath("evil"));
    }
};

QTEST_GUILESS_MAIN(TestDownloadName)
#include "tst_downloadname.moc"
