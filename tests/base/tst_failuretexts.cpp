/*
 * Checks which Chinese message, if any, belongs to a Chromium network error. The codes fall into
 * groups: no message, server unreachable, certificate, unreadable reply, and a general text for
 * the others.
 */
#include "failuretexts.h"

#include <QTest>

// The words for a page load that failed, from Chromium's error code alone.
class TestFailureTexts : public QObject
{
    Q_OBJECT

private slots:
    void pageLoadErrorsTellTheUserWhatFailed_data()
    {
        QTest::addColumn<int>("netError");
        QTest::addColumn<QString>("text");
        const QString unreachable = "无法连接服务器，请检查网络";
        // A load the user stopped or replaced by another is no failure to tell about, so the text
        // is empty, as for code 0.
        QTest::newRow("stopped or replaced") << -3 << "";
        QTest::newRow("no error") << 0 << "";
        QTest::newRow("timed out") << -7 << unreachable;
        QTest::newRow("network changed") << -21 << unreachable;
        QTest::newRow("connection refused") << -102 << unreachable;
        QTest::newRow("name not resolved") << -105 << unreachable;
        QTest::newRow("internet disconnected") << -106 << unreachable;
        QTest::newRow("connection timed out") << -118 << unreachable;
        QTest::newRow("closed without a reply") << -324 << unreachable;
        QTest::newRow("certificate authority invalid") << -202 << "服务器证书不受信任";
        QTest::newRow("invalid response") << -320 << "服务器返回了无法识别的数据";
        QTest::newRow("blocked by the client") << -20 << "";
        // Unlike a block by the client itself (-20), which stays silent, a block caused by the
        // response is reported with the general text.
        QTest::newRow("blocked by the response") << -27 << "页面加载失败";
        QTest::newRow("cache miss") << -400 << "页面加载失败";
    }
    void pageLoadErrorsTellTheUserWhatFailed()
    {
        QFETCH(int, netError);
        QFETCH(QString, text);
        QCOMPARE(FailureText::forPageLoad(netError), text);
    }
};

QTEST_GUILESS_MAIN(TestFailureTexts)
#include "tst_failuretexts.moc"
