/*
 * Checks ZoomSteps against two tables of rows: step() has to move a factor to the neighbouring
 * level in the given direction, and bounded() has to turn a factor into one from 0.25 to 5.0. Qt
 * Test runs each test once per row of the function that has its name plus _data.
 */
#include "zoomsteps.h"

#include <QTest>

#include <limits>

class TestZoomSteps : public QObject
{
    Q_OBJECT

private slots:
    void zoomStepsToTheNextLevelWithinTheBounds_data()
    {
        QTest::addColumn<double>("factor");
        QTest::addColumn<int>("direction");
        QTest::addColumn<double>("expected");
        QTest::newRow("in from normal") << 1.0 << 1 << 1.1;
        QTest::newRow("out from normal") << 1.0 << -1 << 0.9;
        QTest::newRow("in at the top stays") << 5.0 << 1 << 5.0;
        QTest::newRow("out at the bottom stays") << 0.25 << -1 << 0.25;
        QTest::newRow("between levels, in") << 1.2 << 1 << 1.25;
        QTest::newRow("between levels, out") << 1.2 << -1 << 1.1;
        QTest::newRow("rounding noise of a level") << 1.1000001 << 1 << 1.25;
        // NaN counts as 1.0, so one step in gives 1.1.
        QTest::newRow("unreadable is normal") << std::numeric_limits<double>::quiet_NaN() << 1 << 1.1;
        // The expected 4.0 is the level below the upper bound, not the bound itself, so 9.0 has to
        // become 5.0 before the step is taken.
        QTest::newRow("far above, out") << 9.0 << -1 << 4.0;
    }
    void zoomStepsToTheNextLevelWithinTheBounds()
    {
        QFETCH(double, factor);
        QFETCH(int, direction);
        QFETCH(double, expected);
        QCOMPARE(ZoomSteps::step(factor, direction), expected);
    }

    void unusableOrOutOfRangeZoomIsBounded_data()
    {
        QTest::addColumn<double>("factor");
        QTest::addColumn<double>("expected");
        QTest::newRow("kept") << 1.5 << 1.5;
        QTest::newRow("zero") << 0.0 << 1.0;
        QTest::newRow("negative") << -2.0 << 1.0;
        // Infinity falls back to 1.0 as zero and negatives do; only a finite positive factor is
        // clamped to the nearer bound.
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 1.0;
        QTest::newRow("too small") << 0.01 << 0.25;
        QTest::newRow("too large") << 50.0 << 5.0;
    }
    void unusableOrOutOfRangeZoomIsBounded()
    {
        QFETCH(double, factor);
        QFETCH(double, expected);
        QCOMPARE(ZoomSteps::bounded(factor), expected);
    }
};

QTEST_GUILESS_MAIN(TestZoomSteps)
#include "tst_zoomsteps.moc"
