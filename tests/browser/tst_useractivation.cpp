#include "useractivation.h"

#include <QTest>

// Only the frame the user's latest press went to may move the top frame, and only right after it.
class TestUserActivation : public QObject
{
    Q_OBJECT

    static constexpr const char *frame = "http://127.0.0.2:8080";
    static constexpr const char *other = "http://127.0.0.3:8080";

private slots:
    void judgesByTheFrameTheLatestInputWentTo_data()
    {
        // answer: the page's answer for the input ("-" for none yet); after: ms between input and navigation.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<qint64>("after");
        QTest::addColumn<QString>("initiator");
        QTest::addColumn<int>("verdict");
        const int allow = int(UserActivation::Verdict::Allow);
        const int refuse = int(UserActivation::Verdict::Refuse);
        const int hold = int(UserActivation::Verdict::Hold);
        QTest::newRow("click in that frame") << frame << qint64(100) << frame << allow;
        QTest::newRow("click in that frame, long ago") << frame << qint64(2500) << frame << refuse;
        QTest::newRow("click in the top document") << "" << qint64(100) << frame << refuse;
        QTest::newRow("click in another frame") << other << qint64(100) << frame << refuse;
        QTest::newRow("page has not answered yet") << "-" << qint64(100) << frame << hold;
        QTest::newRow("page has not answered, long ago") << "-" << qint64(2500) << frame << refuse;
    }
    void judgesByTheFrameTheLatestInputWentTo()
    {
        QFETCH(QString, answer);
        QFETCH(qint64, after);
        QFETCH(QString, initiator);
        QFETCH(int, verdict);
        UserActivation activation;
        QCOMPARE(int(activation.judge(initiator, 1000)), int(UserActivation::Verdict::Refuse));
        const quint64 serial = activation.inputAt(1000);
        if (answer != "-")
            activation.frameNamed(serial, answer, 1000);
        QCOMPARE(int(activation.judge(initiator, 1000 + after)), verdict);
    }

    // The attack: a frame that was once clicked waits, and tries when the user clicks elsewhere on the page.
    void laterClickElsewhereDoesNotRenewAFrame()
    {
        UserActivation activation;
        activation.frameNamed(activation.inputAt(1000), frame, 1000);
        QCOMPARE(activation.judge(frame, 1500), UserActivation::Verdict::Allow);
        const quint64 later = activation.inputAt(11000);
        QCOMPARE(activation.judge(frame, 11010), UserActivation::Verdict::Hold);
        activation.hold(QUrl("http://127.0.0.1/App/Home.aspx"), frame);
        QCOMPARE(activation.frameNamed(later, "", 11020), QUrl());
        QCOMPARE(activation.judge(frame, 11030), UserActivation::Verdict::Refuse);
    }

    // A navigation asked for before the page named the clicked frame goes once the page names it; an answer
    // for an older input changes nothing.
    void heldNavigationGoesOnceThePageNamesItsFrame()
    {
        UserActivation activation;
        const quint64 first = activation.inputAt(1000);
        const quint64 second = activation.inputAt(1200);
        const QUrl target("http://127.0.0.1/App/Home.aspx");
        QCOMPARE(activation.judge(frame, 1210), UserActivation::Verdict::Hold);
        activation.hold(target, frame);
        QCOMPARE(activation.frameNamed(first, frame, 1220), QUrl());
        QCOMPARE(activation.frameNamed(second, frame, 1230), target);
        QCOMPARE(activation.frameNamed(second, frame, 1240), QUrl());
    }
};

QTEST_APPLESS_MAIN(TestUserActivation)
#include "tst_useractivation.moc"
