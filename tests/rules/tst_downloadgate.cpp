/*
 * Replays lists of download times through a DownloadGate and compares each answer of allow() with
 * the expected one. The three lists of a row run in parallel, and one gate lives through the whole
 * row, so an answer depends on the calls made before it.
 */
#include "downloadgate.h"

#include <QTest>

#include <optional>

class TestDownloadGate : public QObject
{
    Q_OBJECT

private slots:
    void onePageStartedDownloadPerInterval_data()
    {
        // Downloads at the given times (ms) with the user's last input then (-1: none); interval and click
        // window 5000 ms.
        QTest::addColumn<QList<qint64>>("times");
        QTest::addColumn<QList<qint64>>("inputs");
        QTest::addColumn<QList<bool>>("allowed");
        // The interval's end is inclusive: 4999 is still refused after the download at 0, while
        // 5000 passes.
        QTest::newRow("a flood without clicks")
            << QList<qint64>{0, 10, 20, 4999, 5000} << QList<qint64>{-1, -1, -1, -1, -1}
            << QList<bool>{true, false, false, false, true};
        // Input at 90 accounts for one of the downloads at 100 and 110, the interval's free one
        // for the other. 120 is therefore refused, and only the newer input at 150 lets 200
        // through.
        QTest::newRow("each click once") << QList<qint64>{100, 110, 120, 200} << QList<qint64>{90, 90, 90, 150}
                                         << QList<bool>{true, true, false, true};
        QTest::newRow("a click too long ago")
            << QList<qint64>{10000, 10010} << QList<qint64>{1000, 1000} << QList<bool>{true, false};
        QTest::newRow("a click after a flood")
            << QList<qint64>{0, 10, 20, 30} << QList<qint64>{-1, -1, -1, 25} << QList<bool>{true, false, false, true};
    }
    void onePageStartedDownloadPerInterval()
    {
        QFETCH(QList<qint64>, times);
        QFETCH(QList<qint64>, inputs);
        QFETCH(QList<bool>, allowed);
        DownloadGate gate(5000, 5000);
        for (qsizetype i = 0; i < times.size(); ++i) {
            const std::optional<qint64> input = inputs[i] < 0 ? std::nullopt : std::optional<qint64>(inputs[i]);
            QVERIFY2(gate.allow(times[i], input) == allowed[i], qPrintable(QString("download %1").arg(i)));
        }
    }
};

QTEST_GUILESS_MAIN(TestDownloadGate)
#include "tst_downloadgate.moc"
