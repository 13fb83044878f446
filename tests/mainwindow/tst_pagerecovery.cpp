#include "mainwindowsession.h"
#include "pageprobe.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <csignal>

// The browser view without a page: a service that cannot be reached and a renderer that died each get words
// and a way back, and the window's menu keeps working.
class TestPageRecovery : public QObject
{
    Q_OBJECT

    static QLabel *noticeText(const Session &s) { return s.find<QLabel>("labelPageNotice"); }
    static QPushButton *noticeButton(const Session &s) { return s.find<QPushButton>("btnPageNotice"); }
    static qsizetype refreshGrants(const Session &s)
    {
        qsizetype count = 0;
        for (const ReceivedRequest &request : s.fixture.server.requestsTo("/v2/oauth/token"))
            count += request.formFields().value("grant_type") == "refresh_token";
        return count;
    }
    static qsizetype startPageLoads(const Session &s)
    {
        return s.fixture.server.requestsTo("/App/ClientDefault.aspx").size();
    }

private slots:
    void unreachablePageSaysSoAndComesBack_data()
    {
        QTest::addColumn<bool>("byItself");
        QTest::newRow("tried again by itself") << true;
        QTest::newRow("tried again by the button") << false;
    }
    void unreachablePageSaysSoAndComesBack()
    {
        QFETCH(bool, byItself);
        RetryPolicies policies = Session::quickPolicies();
        policies.pageReload = Backoff(byItself ? 200 : 600000, 1, 600000, Backoff::unlimited);
        Session s("13800000000", {}, policies);
        QTRY_VERIFY_WITH_TIMEOUT(s.bridgeReady(), 20000);
        QTRY_VERIFY(s.menuButton("报表"));
        Fault drop = Fault::drop();
        drop.times = 0;
        s.fixture.server.queueFault("/App/ClientDefault.aspx", drop);

        s.window->webView()->navigateToUrl(s.domain() + "/App/ClientDefault.aspx");
        QTRY_VERIFY_WITH_TIMEOUT(noticeText(s) && noticeText(s)->isVisible(), 15000);
        QCOMPARE(noticeText(s)->text(), QString("无法连接服务器，请检查网络"));
        QCOMPARE(noticeButton(s)->text(), QString("重试"));
        s.screenshot("unreachable");
        const qsizetype failed = startPageLoads(s);
        if (byItself) {
            QTRY_VERIFY_WITH_TIMEOUT(startPageLoads(s) > failed, 10000);
            QVERIFY(noticeText(s)->isVisible());
        } else {
            QTest::qWait(600);
            QCOMPARE(startPageLoads(s), failed);
        }

        s.fixture.server.clearFaults();
        if (!byItself)
            QTest::mouseClick(noticeButton(s), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!noticeText(s)->isVisible(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(s.bridgeReady(), 15000);
        QCOMPARE(s.window->webView()->loadState(), 100);
    }

    // A start page that never answers, or answers with a server error, is said over the page like a service out
    // of reach, with the loading line while it waits, and is tried again by itself.
    void hangingOrFailingPageSaysSoAndComesBack_data()
    {
        QTest::addColumn<bool>("hangs");
        QTest::addColumn<QString>("words");
        QTest::newRow("never answers") << true << "无法连接服务器，请检查网络";
        QTest::newRow("answers 500") << false << "服务器暂时不可用，请稍后再试";
    }
    void hangingOrFailingPageSaysSoAndComesBack()
    {
        QFETCH(bool, hangs);
        QFETCH(QString, words);
        RetryPolicies policies = Session::quickPolicies();
        policies.pageReload = Backoff(300, 1, 300, Backoff::unlimited);
        Session s("13800000000", {}, policies);
        QTRY_VERIFY_WITH_TIMEOUT(s.bridgeReady(), 20000);
        QTRY_VERIFY(s.menuButton("报表"));
        s.window->webView()->setLoadTimeout(1500);
        Fault fault = hangs ? Fault::delay(600000) : Fault::reply(500, "<html><body>server error</body></html>");
        fault.contentType = "text/html";
        fault.times = 0;
        s.fixture.server.queueFault("/App/ClientDefault.aspx", fault);

        s.window->webView()->navigateToUrl(s.domain() + "/App/ClientDefault.aspx");
        auto *line = s.window->webView()->findChild<QWidget *>("loadingLine");
        QTRY_VERIFY(line->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(noticeText(s) && noticeText(s)->isVisible(), 15000);
        QCOMPARE(noticeText(s)->text(), words);
        const qsizetype failed = startPageLoads(s);
        QTRY_VERIFY_WITH_TIMEOUT(startPageLoads(s) > failed, 15000);

        s.fixture.server.clearFaults();
        QTRY_VERIFY_WITH_TIMEOUT(!noticeText(s)->isVisible(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(s.bridgeReady(), 15000);
        QTRY_VERIFY(!line->isVisible());
    }

    // The very first load of the start page hangs: once the time-out says so, the page that was asked for is
    // asked for again (by itself, by the notice's button, by F5), although the view never showed a page yet.
    void firstPageThatHangsIsAskedForAgain_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("by itself") << "itself";
        QTest::newRow("by the button") << "button";
        QTest::newRow("by F5") << "F5";
    }
    void firstPageThatHangsIsAskedForAgain()
    {
        QFETCH(QString, how);
        RetryPolicies policies = Session::quickPolicies();
        policies.pageReload = how == "itself" ? Backoff(300, 1, 300, Backoff::unlimited)
                                              : Backoff(600000, 1, 600000, Backoff::unlimited);
        Session s("13800000000", [](SandboxServer &server) {
            Fault hang = Fault::delay(600000);
            hang.times = 1;
            server.queueFault("/App/ClientDefault.aspx", hang);
        }, policies);
        // Before the first load starts: that waits for the account list's reply.
        s.window->webView()->setLoadTimeout(1500);
        QTRY_VERIFY_WITH_TIMEOUT(noticeText(s) && noticeText(s)->isVisible(), 20000);
        QCOMPARE(startPageLoads(s), 1);
        if (how == "button") {
            QTest::mouseClick(noticeButton(s), Qt::LeftButton);
        } else if (how == "F5") {
            s.window->activateWindow();
            QTRY_VERIFY(s.window->isActiveWindow());
            QTest::keyClick(s.window->windowHandle(), Qt::Key_F5);
        }
        QTRY_COMPARE_WITH_TIMEOUT(startPageLoads(s), 2, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(s.bridgeReady(), 15000);
        QTRY_VERIFY(!noticeText(s)->isVisible());
    }

    // The server refuses the token for the top page: one refresh, and the page loads again with the new token;
    // refused again, it stays as the server answered (no refresh can help).
    void refusedPageIsLoadedAgainWithANewToken_data()
    {
        QTest::addColumn<int>("refusals");
        QTest::newRow("refused once") << 1;
        QTest::newRow("refused again after the refresh") << 2;
    }
    void refusedPageIsLoadedAgainWithANewToken()
    {
        QFETCH(int, refusals);
        Session s;
        QTRY_VERIFY_WITH_TIMEOUT(s.bridgeReady(), 20000);
        const QString page = "/Voucher/VoucherList.aspx";
        Fault refused = Fault::reply(401, "<html><body>refused</body></html>");
        refused.contentType = "text/html";
        refused.headers = {{"WWW-Authenticate", R"(Bearer realm="verdo", error="invalid_token")"}};
        refused.times = refusals;
        s.fixture.server.queueFault(page, refused);
        const QString refusedToken = s.state().token.m_accessToken;

        s.window->webView()->navigateToUrl(s.domain() + page);
        QTRY_COMPARE_WITH_TIMEOUT(s.fixture.server.requestsTo(page).size(), 2, 15000);
        QCOMPARE(refreshGrants(s), 1);
        const QList<ReceivedRequest> loads = s.fixture.server.requestsTo(page);
        QCOMPARE(loads[0].header("Authorization"), "Bearer " + refusedToken.toUtf8());
        QCOMPARE(loads[1].header("Authorization"), s.bearer());
        QVERIFY(refusedToken != s.state().token.m_accessToken);
        if (refusals == 1) {
            QTRY_COMPARE(s.window->webView()->loadState(), 100);
            return;
        }
        QTRY_COMPARE(s.window->webView()->loadState(), -1);
        QTest::qWait(500);
        QCOMPARE(s.fixture.server.requestsTo(page).size(), 2);
        QCOMPARE(refreshGrants(s), 1);
    }

    // The server revokes the access token early: the page's own data calls are refused, and the page's script
    // tells the client, which refreshes once however many calls were refused. The refused calls are not sent
    // again (they may not be idempotent); the page's next call carries the new token.
    void refusedDataCallsOfThePageLeadToOneRefresh_data()
    {
        QTest::addColumn<QString>("call");
        QTest::newRow("fetch") << "fetch('%1').then(function (r) { window.answers.push(r.status); });";
        QTest::newRow("XMLHttpRequest")
            << "var x = new XMLHttpRequest(); x.open('GET', '%1'); "
               "x.onloadend = function () { window.answers.push(this.status); }; x.send();";
    }
    void refusedDataCallsOfThePageLeadToOneRefresh()
    {
        QFETCH(QString, call);
        Session s;
        QTRY_VERIFY_WITH_TIMEOUT(s.bridgeReady(), 20000);
        const QString data = "/Reports/services/GetReportData.ashx";
        const QString refusedToken = s.state().token.m_accessToken;
        s.fixture.server.revokeAccessTokens();
        PageProbe::evaluate(s.view(), "window.answers = []; for (var i = 0; i < 4; ++i) { "
                                          + call.arg(data + "?type=balance") + " } true");
        QTRY_COMPARE_WITH_TIMEOUT(PageProbe::evaluate(s.view(), "window.answers.join()").toString(),
                                  QString("401,401,401,401"), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(s.state().token.m_accessToken != refusedToken, 15000);
        QCOMPARE(refreshGrants(s), 1);
        QCOMPARE(s.fixture.server.requestsTo(data).size(), 4);

        PageProbe::evaluate(s.view(), "window.answers = []; " + call.arg(data + "?type=balance") + " true");
        QTRY_COMPARE_WITH_TIMEOUT(PageProbe::evaluate(s.view(), "window.answers.join()").toString(), QString("200"),
                                  15000);
        QCOMPARE(s.fixture.server.requestsTo(data).last().header("Authorization"), s.bearer());
        QCOMPARE(refreshGrants(s), 1);
    }

    void rendererCrashOffersAReloadAndKeepsTheMenu()
    {
        Session s;
        QTRY_VERIFY_WITH_TIMEOUT(s.bridgeReady(), 20000);
        QTRY_VERIFY(s.menuButton("报表"));
        const QString id = s.state().encryptedSetId;

        const qint64 renderer = s.window->webView()->renderProcessPid();
        QVERIFY(renderer > 0);
        QCOMPARE(::kill(pid_t(renderer), SIGKILL), 0);
        QTRY_VERIFY_WITH_TIMEOUT(noticeText(s) && noticeText(s)->isVisible(), 15000);
        QCOMPARE(noticeText(s)->text(), QString("页面意外终止"));
        QCOMPARE(noticeButton(s)->text(), QString("重新加载"));
        s.screenshot("renderer-ended");

        // A menu entry picked meanwhile brings the page back and then opens its tab.
        const qsizetype loads = startPageLoads(s);
        QTest::mouseClick(s.menuButton("报表"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(startPageLoads(s) > loads, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!noticeText(s)->isVisible(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(PageProbe::tabs(s.view()).contains(
                                     "报表|" + s.domain() + "/Reports/Report.aspx?type=balance&appasid=" + id),
                                 15000);
        QTRY_VERIFY_WITH_TIMEOUT(s.bridgeReady(), 15000);

        // Again, and this time the button reloads the page.
        QTRY_VERIFY(s.window->webView()->renderProcessPid() > 0);
        QCOMPARE(::kill(pid_t(s.window->webView()->renderProcessPid()), SIGKILL), 0);
        QTRY_VERIFY_WITH_TIMEOUT(noticeText(s)->isVisible(), 15000);
        const qsizetype before = startPageLoads(s);
        QTest::mouseClick(noticeButton(s), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(startPageLoads(s) > before, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!noticeText(s)->isVisible(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(s.bridgeReady(), 15000);
        QTest::mouseClick(s.menuButton("报表"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(PageProbe::tabs(s.view()).contains(
                                     "报表|" + s.domain() + "/Reports/Report.aspx?type=balance&appasid=" + id),
                                 15000);
    }
};

QTEST_MAIN(TestPageRecovery)
#include "tst_pagerecovery.moc"
