/*
 * Checks, one data row per request kind, whether BearerKinds::mayCarryBearer lets that kind carry
 * the bearer token. The navigation and fetch rows expect yes, the other eight expect no.
 */
#include "bearerkinds.h"

#include <QTest>

using BearerKinds::Kind;

class TestBearerKinds : public QObject
{
    Q_OBJECT

private slots:
    void onlyPagesAndDataCallsCarryTheBearer_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("carries");
        QTest::newRow("navigation") << Kind::Navigation << true;
        QTest::newRow("fetch") << Kind::Fetch << true;
        QTest::newRow("script") << Kind::Script << false;
        QTest::newRow("image") << Kind::Image << false;
        QTest::newRow("style sheet") << Kind::StyleSheet << false;
        QTest::newRow("font") << Kind::Font << false;
        QTest::newRow("media") << Kind::Media << false;
        QTest::newRow("prefetch") << Kind::Prefetch << false;
        QTest::newRow("ping") << Kind::Ping << false;
        // The kinds are listed by hand, so an enumerator added to Kind goes untested until it gets
        // its own row here.
        QTest::newRow("other") << Kind::Other << false;
    }
    void onlyPagesAndDataCallsCarryTheBearer()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, carries);
        QCOMPARE(BearerKinds::mayCarryBearer(kind), carries);
    }
};

QTEST_GUILESS_MAIN(TestBearerKinds)
#include "tst_bearerkinds.moc"
