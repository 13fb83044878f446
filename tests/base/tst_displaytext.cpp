/*
 * Checks that the characters which embed, override or isolate text direction are dropped from
 * shown text, while all else stays, real right-to-left writing included.
 */
#include "displaytext.h"

#include <QTest>

class TestDisplayText : public QObject
{
    Q_OBJECT

private slots:
    void directionControlsAreRemoved_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "演示公司账套"
                               << "演示公司账套";
        // U+202E shows what follows it reversed, so this name would look as if it ended in
        // "exe.xlsx" while it really ends in ".exe".
        QTest::newRow("right-to-left override") << QString::fromUtf8("账套\u202Exslx.exe") << "账套xslx.exe";
        QTest::newRow("every embedding and override")
            << QString::fromUtf8("a\u202Ab\u202Bc\u202Cd\u202De\u202Ef") << "abcdef";
        QTest::newRow("isolates") << QString::fromUtf8("\u2066a\u2067b\u2068c\u2069") << "abc";
        QTest::newRow("right-to-left letters and marks stay")
            << QString::fromUtf8("שלום \u200F1") << QString::fromUtf8("שלום \u200F1");
    }
    void directionControlsAreRemoved()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(withoutDirectionControls(text), shown);
    }
};

QTEST_GUILESS_MAIN(TestDisplayText)
#include "tst_displaytext.moc"
