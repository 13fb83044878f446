/*
 * Runs VerdoService against the sandbox server of a SignedInSession and checks both ends: the
 * requests the server received and the signals and state the service ends with. A test usually
 * signs in, queues faults for a path, sets short retry policies, builds the service on
 * session.start, attaches a Recorder and then triggers requests. Faults and policies have to be in
 * place before the requests that meet them. Since everything happens in the event loop, results
 * are awaited with the QTRY macros, and a fixed wait is used to show that nothing more happens.
 */
#include "logcapture.h"
#include "signedinsession.h"
#include "verdoservice.h"

#include "buildconfig.h"

#include <QRegularExpression>
#include <QTest>

#include <algorithm>

// QTest::addColumn and QFETCH carry values in a QVariant, which needs the type declared before the
// data functions below use it.
Q_DECLARE_METATYPE(Fault)

// Stands in for the main window: records what the service says.
struct Recorder
{
    // The service has to outlive this call only: each connection is tied to the context object, so
    // a recorder destroyed before its service, as in these tests, leaves no slot behind that
    // writes into freed members.
    explicit Recorder(VerdoService &service)
    {
        // The inner lambda copies this and name, because it runs long after the constructor's
        // locals are gone. The names are string literals, so the copied pointer stays valid.
        const auto record = [&](void (VerdoService::*signal)(), const char *name) {
            QObject::connect(&service, signal, &context, [this, name] { calls << name; });
        };
        record(&VerdoService::userInfoChanged, "userInfoChanged");
        record(&VerdoService::accountSetsChanged, "accountSetsChanged");
        record(&VerdoService::menuChanged, "menuChanged");
        record(&VerdoService::accountSwitched, "accountSwitched");
        record(&VerdoService::accountSwitchFailed, "accountSwitchFailed");
        record(&VerdoService::newsAvailable, "newsAvailable");
        record(&VerdoService::sessionEnded, "sessionEnded");
        QObject::connect(&service, &VerdoService::tipPictureArrived, &context,
                         [this](TipPicture which, const QByteArray &picture) { pictures.insert(which, picture); });
        QObject::connect(&service, &VerdoService::connectingChanged, &context,
                         [this](bool shown) { connecting = shown; });
    }

    // Names are kept in order and with repeats. A test that waits for the same signal twice has to
    // clear the list in between, or the first entry satisfies the second wait.
    QStringList calls;
    QHash<TipPicture, QByteArray> pictures;
    // Holds the last state announced. It is kept out of calls, so a test can require that calls is
    // empty even when a failure has turned the connecting notice on.
    bool connecting = false;
    QObject context; // the connections go with the recorder
};

class TestVerdoService : public QObject
{
    Q_OBJECT

    // Short stand-ins for the 30 s time-out and the retry delays, so that the waits stay brief.
    static constexpr int quickTimeoutMs = 300;
    // Differs from the 1000 ms interval of two-second tokens, so a refreshInterval() of 500 tells
    // a test that a failed refresh has been handled.
    static constexpr int quickRetryMs = 500;
    static constexpr int quickPictureRetries = 4;
    // A wait of 500 ms after each failure, with no last try.
    static constexpr Backoff quickRefreshRetry{quickRetryMs, 1, quickRetryMs, Backoff::unlimited};
    static constexpr Backoff quickPictureRetry{quickRetryMs, 1, quickRetryMs, quickPictureRetries};

    // The sandbox issues tokens that live 2 s, so the client refreshes every second.
    static SandboxOptions shortLivedTokens()
    {
        SandboxOptions options;
        options.tokenLifetime = 2;
        return options;
    }
    // Under the 1 s interval of those tokens, so that the interval's floor does not slow the tests.
    static constexpr int quickRefreshFloorMs = 500;
    // The first retry comes after 100 ms, the figure that the log patterns further down expect.
    static constexpr Backoff quickSessionRetry{100, 2, 400, Backoff::unlimited};
    // Reads the token at the time of the call, so after a refresh it gives the new header. A test
    // that needs the old one has to save the token first.
    static QByteArray bearer(const SessionState &state) { return "Bearer " + state.token.m_accessToken.toUtf8(); }

private slots:
    // Qt Test calls this after each test function and each data row, also after a failed one. The
    // policies are shared by the whole process, so without the reset a test would run with the
    // quick delays of the one before it.
    void cleanup() { RetryPolicies::set({}); }

    void startSendsTheSessionRequestsAndFillsTheSession()
    {
        SignedInSession session;
        QVERIFY(session.signedIn);
        LogCapture log;

        VerdoService service(session.start);
        Recorder heard(service);
        // Half of the two-hour token lifetime: 7200 s / 2 = 3600 s, in milliseconds. No refresh
        // gets in among the requests checked below.
        QCOMPARE(service.refreshInterval(), 3600000);
        service.start();

        QTRY_COMPARE(heard.pictures.size(), 3);
        QTRY_VERIFY(heard.calls.contains("userInfoChanged") && heard.calls.contains("accountSetsChanged"));
        // The news check has to be the first request that start() sends.
        QCOMPARE(session.fixture.server.requests().value(0).path,
                 QString("/masterPages/services/GetToutiaoDialog.ashx"));

        const ReceivedRequest list =
            session.fixture.server.requestsTo("/masterpages/services/GetAccountList.ashx").value(0);
        QCOMPARE(list.method, QByteArray("POST"));
        // A POST without a form still has to state its empty length.
        QCOMPARE(list.header("Content-Length"), QByteArray("0"));
        QCOMPARE(list.header("Authorization"), bearer(service.state()));
        QCOMPARE(list.header("User-Agent"), QByteArray("verdoClient/verdoQT"));
        QCOMPARE(list.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        const ReceivedRequest user = session.fixture.server.requestsTo("/v2/api/userInfo").value(0);
        QCOMPARE(user.method, QByteArray("GET"));
        QCOMPARE(user.header("Authorization"), bearer(service.state()));

        const QList<ReceivedRequest> pictures = session.fixture.server.requestsTo("/Img/newicon/客服二维码.png");
        QCOMPARE(pictures.size(), 1);
        // The pictures are fetched without the session's token; only the service requests carry
        // it.
        QVERIFY(pictures[0].header("Authorization").isEmpty());
        QVERIFY(pictures[0].header("Host").startsWith("localhost"));
        // Nothing shorter than 30 bytes may be handed on as a picture.
        for (const QByteArray &picture : heard.pictures)
            QVERIFY(picture.size() >= 30);

        QCOMPARE(service.state().userInfo.NikeName, QString("演示用户"));
        QVERIFY(!service.state().userInfo.ExtraData.value("HeadImg").isEmpty());
        QCOMPARE(service.state().accountSets.sets.size(), 2);
        QCOMPARE(service.state().accountSets.currentId, 9);
        QVERIFY(isEncryptedIdPresent(service.state().encryptedSetId));
        // Comparing the matching lines with an empty list, rather than counting them, makes a
        // failure print the lines that contain a token.
        QCOMPARE(log.linesContaining({service.state().token.m_accessToken, service.state().token.m_refreshToken}),
                 QStringList());
    }

    void newsCheckIsKeptAndShownWhenThereIsNews()
    {
        SignedInSession session;
        QVERIFY(session.signedIn);
        VerdoService service(session.start);
        Recorder heard(service);
        service.requestNewsCheck();
        // The news check is kept for the news window, never taken as a picture.
        QTRY_VERIFY(service.newsCheckReply().contains("HasNews"));
        QVERIFY(!heard.calls.contains("newsAvailable"));
        QVERIFY(heard.pictures.isEmpty());
        // The first reply said that there was no news, and it was stored without a signal. The
        // same request is now answered with news, which shows that the signal depends on the
        // content of the reply and not on its arrival.
        session.fixture.server.setNewsAvailable(true);
        service.requestNewsCheck();
        QTRY_VERIFY(heard.calls.contains("newsAvailable"));
    }

    void menuFollowsTheAccountSetTheSwitchChose()
    {
        SignedInSession session;
        QVERIFY(session.signedIn);
        // "0" is the value a failed switch leaves behind. It counts as no account set, so the
        // first menu request must go out without the appasid item.
        session.start.encryptedSetId = "0";
        VerdoService service(session.start);
        Recorder heard(service);

        service.requestMenu();
        QTRY_VERIFY(heard.calls.contains("menuChanged"));
        QVERIFY(!session.fixture.server.requestsTo("/app/services/GetAccountSetMenu.ashx")
                     .value(0)
                     .hasQueryItem("appasid"));

        service.requestAccountSetSwitching(7);
        QTRY_VERIFY(heard.calls.contains("accountSwitched"));
        const ReceivedRequest switching =
            session.fixture.server.requestsTo("/masterpages/services/AccountSetSwitching.ashx").value(0);
        // The switch carries the plain number of the set in its form. The encrypted id comes back
        // in the reply and is what later menu requests use.
        QCOMPARE(switching.body, QByteArray("AS_ID=7"));
        QVERIFY(switching.query.isEmpty());
        const QString encrypted = service.state().encryptedSetId;
        QVERIFY(isEncryptedIdPresent(encrypted));

        // menuChanged is already in the list from the first request; without clearing it the next
        // wait would end at once, before the second reply.
        heard.calls.clear();
        service.requestMenu();
        QTRY_VERIFY(heard.calls.contains("menuChanged"));
        // value(1) is the second menu request, the one sent after the switch.
        QCOMPARE(
            session.fixture.server.requestsTo("/app/services/GetAccountSetMenu.ashx").value(1).queryValue("appasid"),
            encrypted);
        QVERIFY(service.state().menuRoot.children.size() >= 5);

        service.requestInitUserAccountSet();
        QTRY_COMPARE(session.fixture.server.requestsTo("/app/services/InitUserAccountSet.ashx").size(), 1);
        QTRY_COMPARE(service.state().encryptedSetId, encrypted);
    }

    void failuresLeaveTheSessionAlone_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("500") << 500 << QByteArray("{}");
        QTest::newRow("400") << 400 << QByteArray("{}");
        QTest::newRow("302") << 302 << QByteArray();
        QTest::newRow("not json") << 200 << QByteArray("<html>oops</html>");
        // Status 0 is not an HTTP status: the test takes it as the sign to drop the connection
        // instead of replying.
        QTest::newRow("dropped") << 0 << QByteArray();
    }
    void failuresLeaveTheSessionAlone()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        SignedInSession session;
        QVERIFY(session.signedIn);
        session.start.encryptedSetId = "kept";
        VerdoService service(session.start);
        Recorder heard(service);
        Fault fault = status ? Fault::reply(status, body) : Fault::drop();
        // Zero means that the fault applies to every request, so a retry cannot succeed and change
        // the session while the test looks at it.
        fault.times = 0;
        session.fixture.server.queueFault("/masterpages/services/GetAccountList.ashx", fault);
        LogCapture log;
        service.requestAccountSetList();
        // Handled once the failure is on the record.
        QTRY_VERIFY(!log.linesContaining({"account sets failed: "}).isEmpty());
        QCOMPARE(service.state().encryptedSetId, QString("kept"));
        // No data signal may follow a failure, or the window would redraw from data that did not
        // change. The connecting notice is recorded elsewhere and is not covered by this check.
        QVERIFY(heard.calls.isEmpty());
    }

    void tokenKeepsBeingRefreshed()
    {
        SignedInSession session(shortLivedTokens(), 2);
        QVERIFY(session.signedIn);
        LogCapture log;
        // The floor is lowered below the expected 1000 ms interval, so the interval checked next
        // comes from the token's lifetime and not from the floor.
        RetryPolicies::set({.refreshFloorMs = quickRefreshFloorMs});
        VerdoService service(session.start);
        QCOMPARE(service.refreshInterval(), 1000);
        service.startRefreshTimer();

        // Collects every token seen, so each round of the loop waits for one that is new and not
        // merely different from the last.
        QStringList seenTokens{service.state().token.m_accessToken};
        for (int lifetime = 0; lifetime < 3; ++lifetime) {
            QTRY_VERIFY_WITH_TIMEOUT(!seenTokens.contains(service.state().token.m_accessToken), 5000);
            seenTokens << service.state().token.m_accessToken;
            // The next service request carries the new token, and the server takes it.
            service.requestUserInfo();
            // One user request is sent per round, so the count must be lifetime + 1; waiting for
            // it makes sure that last() below is the request of this round.
            QTRY_VERIFY(session.fixture.server.requestsTo("/v2/api/userInfo").size() == lifetime + 1);
            QCOMPARE(session.fixture.server.requestsTo("/v2/api/userInfo").last().header("Authorization"),
                     bearer(service.state()));
        }
        const ReceivedRequest refresh = session.fixture.server.requestsTo("/v2/oauth/token").value(0);
        QVERIFY(refresh.body.startsWith(QByteArray("client_id=") + BuildConfig::clientId
                                        + "&grant_type=refresh_token&refresh_token="));
        // The refresh form names the client but must not carry its secret.
        QVERIFY(!refresh.body.contains("client_secret"));
        // The first refresh is still sent under the token that the session started with, since the
        // new one arrives only in its reply.
        QCOMPARE(refresh.header("Authorization"), "Bearer " + seenTokens[0].toUtf8());
        QStringList secrets = seenTokens;
        // Each refresh can hand out a new refresh token, so the forms that were sent are the place
        // to collect all of those used.
        for (const ReceivedRequest &request : session.fixture.server.requestsTo("/v2/oauth/token"))
            secrets << request.formFields().value("refresh_token");
        QCOMPARE(log.linesContaining(secrets), QStringList());
    }

    void refreshIntervalFollowsTheLifetime_data()
    {
        QTest::addColumn<int>("expiresIn");
        QTest::addColumn<int>("lastGoodMs");
        QTest::addColumn<int>("expected");
        QTest::newRow("half the lifetime") << 7200 << 0 << 3600000;
        // The halving is done in whole seconds: 7201 / 2 = 3600, so 3600000 ms. Converting to
        // milliseconds first would give 3600500.
        QTest::newRow("odd lifetime truncated first") << 7201 << 0 << 3600000;
        // A usable lifetime wins over the last good interval: 6 / 2 = 3 s is taken, although the
        // last one was an hour.
        QTest::newRow("6-second tokens: every 3 s") << 6 << 3600000 << 3000;
        QTest::newRow("short lifetime: half of it") << 10 << 0 << 5000;
        // 1 / 2 is 0 in whole seconds, which would make the timer fire without pause; the floor of
        // 1000 ms takes its place.
        QTest::newRow("lifetime 1: the floor, never a tight loop") << 1 << 3600000 << 1000;
        QTest::newRow("no lifetime at start: the default") << 0 << 0 << 60000;
        // With no lifetime to go by, the last good interval is kept; only when that is 0 as well,
        // as in the row above, does the 60000 ms default apply. Negative lifetimes are treated
        // like 0.
        QTest::newRow("no lifetime later: the last good interval") << 0 << 5000 << 5000;
        QTest::newRow("negative lifetime") << -100 << 60000 << 60000;
    }
    void refreshIntervalFollowsTheLifetime()
    {
        QFETCH(int, expiresIn);
        QFETCH(int, lastGoodMs);
        QFETCH(int, expected);
        const int floorMs = 1000;
        // The calculation is a static function of its three arguments, so the rows need neither a
        // server nor a session.
        QCOMPARE(VerdoService::nextRefreshInterval(expiresIn, lastGoodMs, floorMs), expected);
    }

    void tokenWithoutUsableLifetimeIsNotRefreshedAtOnce()
    {
        SignedInSession session({}, 0);
        QVERIFY(session.signedIn);
        VerdoService service(session.start);
        // A lifetime of 0 halves to 0. If that became the timer's interval, a refresh would leave
        // at once, which the 300 ms wait below would catch.
        QCOMPARE(service.refreshInterval(), VerdoService::defaultRefreshIntervalMs);
        service.startRefreshTimer();
        QTest::qWait(300);
        QVERIFY(session.fixture.server.requestsTo("/v2/oauth/token").isEmpty());
    }

    void unusableRefreshRepliesAreRetried_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::newRow("malformed JSON") << Fault::reply(200, R"({"access_token": "a",)");
        QTest::newRow("empty body") << Fault::reply(200, "");
        Fault html = Fault::reply(200, "<html><body>maintenance</body></html>");
        html.contentType = "text/html";
        QTest::newRow("HTML page") << html;
        QTest::newRow("invalid UTF-8") << Fault::reply(200, "{\"access_token\":\"\xff\xfe\"}");
        // Over fifty million spaces: the body holds no token, and its size alone must not stall or
        // end the session.
        QTest::newRow("50 MB body") << Fault::reply(200, QByteArray(50 * 1024 * 1024, ' '));
        // Well-formed JSON with a lifetime, but no token to use. Taking it over would replace a
        // working token with an empty one.
        QTest::newRow("empty access token") << Fault::reply(200, R"({"access_token":"","expires_in":2})");
        QTest::newRow("JSON array") << Fault::reply(200, "[]");
    }
    void unusableRefreshRepliesAreRetried()
    {
        QFETCH(Fault, fault);
        SignedInSession session(shortLivedTokens(), 2);
        QVERIFY(session.signedIn);
        // The fault is used up by one request, so the first refresh meets it and the second gets a
        // real reply.
        session.fixture.server.queueFault("/v2/oauth/token", fault);
        RetryPolicies::set({.tokenRefresh = quickRefreshRetry, .refreshFloorMs = quickRefreshFloorMs});
        VerdoService service(session.start);
        Recorder heard(service);
        const QString before = service.state().token.m_accessToken;
        service.startRefreshTimer();
        QTRY_COMPARE(session.fixture.server.requestsTo("/v2/oauth/token").size(), 1);
        // The interval changes from 1000 to 500 ms only when the reply has been handled as a
        // failure. Waiting for that, and not just for the request to arrive, makes the token check
        // on the next line meaningful.
        QTRY_COMPARE(service.refreshInterval(), quickRetryMs);
        QCOMPARE(service.state().token.m_accessToken, before);
        // The next try gets a real token reply, and the session carries on with it.
        QTRY_VERIFY_WITH_TIMEOUT(service.state().token.m_accessToken != before, 5000);
        QVERIFY(!service.state().token.m_accessToken.isEmpty());
        // Shows that the token from the second try works and was not merely stored: the server has
        // to accept it for user info to arrive.
        service.requestUserInfo();
        QTRY_COMPARE(session.fixture.server.requestsTo("/v2/api/userInfo").size(), 1);
        QTRY_VERIFY(heard.calls.contains("userInfoChanged"));
    }

    void refusedRefreshTokenEndsTheSession()
    {
        SignedInSession session;
        QVERIFY(session.signedIn);
        // The server lost its sessions: every refresh is refused.
        Fault refused = Fault::reply(400, R"({"error":"invalid_grant","error_description":"unknown token"})");
        refused.times = 0;
        session.fixture.server.queueFault("/v2/oauth/token", refused);
        // The session's own token lasts two hours, so its first refresh would be an hour away. Two
        // seconds bring it to one second after the timer starts.
        session.start.token.setExpiresIn(2);
        RetryPolicies::set({.tokenRefresh = quickRefreshRetry, .refreshFloorMs = quickRefreshFloorMs});
        VerdoService service(session.start);
        Recorder heard(service);
        service.startRefreshTimer();
        QTRY_VERIFY_WITH_TIMEOUT(heard.calls.contains("sessionEnded"), 5000);
        const int refusals = VerdoService::refusalsEndingSession;
        QCOMPARE(session.fixture.server.requestsTo("/v2/oauth/token").size(), refusals);
        // Two retry delays are long enough for a further try to show up. The count must stay the
        // same, since an ended session has to stop its refresh timer.
        QTest::qWait(2 * quickRetryMs);
        QCOMPARE(session.fixture.server.requestsTo("/v2/oauth/token").size(), refusals);
    }

    void failedSessionRequestsAreRetriedUntilTheyGoThrough_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("call");
        const QString list = "/masterpages/services/GetAccountList.ashx";
        QTest::newRow("list 500") << list << Fault::reply(500) << "accountSetsChanged";
        QTest::newRow("list malformed") << list << Fault::reply(200, "{\"CurrentASID\":") << "accountSetsChanged";
        QTest::newRow("list empty") << list << Fault::reply(200, "") << "accountSetsChanged";
        QTest::newRow("list invalid UTF-8") << list << Fault::reply(200, "\xff\xfe\xfd") << "accountSetsChanged";
        // Every byte opens another array, so the body is both very large and nested without end;
        // it must be refused like any other malformed reply.
        QTest::newRow("list 50 MB") << list << Fault::reply(200, QByteArray(50 * 1024 * 1024, '['))
                                    << "accountSetsChanged";
        Fault reset = Fault::drop();
        reset.times = 2; // Qt resends once on a dropped connection
        QTest::newRow("list reset") << list << reset << "accountSetsChanged";
        // The answer would take a minute, but the test sets a transfer time-out of 300 ms, so the
        // request fails on the client's side and is tried again.
        QTest::newRow("list no answer") << list << Fault::delay(60000) << "accountSetsChanged";
        QTest::newRow("menu 500") << "/app/services/GetAccountSetMenu.ashx" << Fault::reply(500) << "menuChanged";
        QTest::newRow("user info malformed") << "/v2/api/userInfo" << Fault::reply(200, "{") << "userInfoChanged";
        QTest::newRow("switch not JSON") << "/masterpages/services/AccountSetSwitching.ashx"
                                         << Fault::reply(200, "<html/>") << "accountSwitched";
    }
    void failedSessionRequestsAreRetriedUntilTheyGoThrough()
    {
        QFETCH(QString, path);
        QFETCH(Fault, fault);
        QFETCH(QString, call);
        SignedInSession session;
        QVERIFY(session.signedIn);
        session.fixture.server.queueFault(path, fault);
        RetryPolicies::set({.sessionData = quickSessionRetry});
        VerdoService service(session.start);
        Recorder heard(service);
        // Has to come before the requests, so that the delayed row is cut off after 300 ms.
        service.setTransferTimeout(quickTimeoutMs);
        // All four requests go out in every row, but only the one on the faulted path fails. The
        // notice must therefore follow that one failure, even though the other three succeed.
        service.requestAccountSetList();
        service.requestMenu();
        service.requestUserInfo();
        service.requestAccountSetSwitching(7);
        QTRY_VERIFY(heard.connecting);
        // A failed switch is also announced by its own signal, before the retry succeeds and
        // brings accountSwitched.
        if (path.endsWith("AccountSetSwitching.ashx"))
            QVERIFY(heard.calls.contains("accountSwitchFailed"));
        QTRY_VERIFY_WITH_TIMEOUT(heard.calls.contains(call), 5000);
        QTRY_VERIFY(!heard.connecting);
        const qsizetype tries = session.fixture.server.requestsTo(path).size();
        // At least two and not exactly two, because Qt itself may resend a request on a dropped
        // connection, and the server counts that as well.
        QVERIFY(tries >= 2);
        // Longer than the first retry delay of 100 ms, so a retry left running after the success
        // would be counted.
        QTest::qWait(300);
        QCOMPARE(session.fixture.server.requestsTo(path).size(), tries); // nothing more once it went through
    }

    // A default run (debug lines off, so every line caught is information or a warning) records each failed
    // request with its address cut before the query, and its next try; no token that went over the wire.
    void failuresAndRetriesAreOnTheRecord_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QStringList>("lines"); // patterns, each matching a whole line of the log
        QTest::newRow("account sets: server error")
            << "/masterpages/services/GetAccountList.ashx" << Fault::reply(500)
            << QStringList{R"(account sets failed: http://\S+/masterpages/services/GetAccountList\.ashx - HTTP 500)",
                           R"(account sets tried again in 100 ms)"};
        Fault dropped = Fault::drop();
        // Qt resends a dropped GET on a connection it reused, once or, when several are open, more often.
        dropped.times = 4;
        QTest::newRow("menu: connection dropped")
            << "/app/services/GetAccountSetMenu.ashx" << dropped
            << QStringList{
                   R"(menu failed: http://\S+/app/services/GetAccountSetMenu\.ashx - network error RemoteHostClosedError)",
                   R"(menu tried again in 100 ms)"};
        QTest::newRow("user details: not understood")
            << "/v2/api/userInfo" << Fault::reply(200, "{")
            << QStringList{R"(user details failed: http://\S+/v2/api/userInfo - HTTP 200, reply not understood \(1 bytes\))",
                           R"(user details tried again in 100 ms)"};
        // The status is 200 and the failure lies in the length of the body, so the line reports
        // the number of bytes. The pattern accepts any number there.
        QTest::newRow("picture: too short")
            << "/Img/newicon/微信扫码1.png" << Fault::shortBody()
            << QStringList{R"(WeChat picture failed: http://\S+/Img/newicon/微信扫码1\.png - HTTP 200, reply not understood \(\d+ bytes\))",
                           R"(WeChat picture tried again in 500 ms)"};
        // A refused refresh leaves three lines: the failure with its OAuth code, the count of
        // refusals so far and the next try.
        QTest::newRow("token refresh: refused")
            << "/v2/oauth/token" << Fault::reply(400, R"({"error":"invalid_grant"})")
            << QStringList{R"(token refresh failed: http://\S+/v2/oauth/token - HTTP 400 invalid_grant)",
                           R"(refresh token refused 1 time\(s\); after 3 the session ends)",
                           R"(token refresh tried again in 500 ms)"};
    }
    void failuresAndRetriesAreOnTheRecord()
    {
        QFETCH(QString, path);
        QFETCH(Fault, fault);
        QFETCH(QStringList, lines);
        // Two-second tokens make a refresh due after one second, which the token row needs; the
        // other rows simply run alongside it.
        SignedInSession session(shortLivedTokens(), 2);
        QVERIFY(session.signedIn);
        session.start.encryptedSetId = "0"; // the menu goes out without an account set in its query
        session.fixture.server.queueFault(path, fault);
        LogCapture log;
        // Sets all the delays that the rows name: 100 ms for session data, 500 ms for pictures and
        // the token refresh.
        RetryPolicies::set({.tokenRefresh = quickRefreshRetry,
                            .picture = quickPictureRetry,
                            .sessionData = quickSessionRetry,
                            .refreshFloorMs = quickRefreshFloorMs});
        VerdoService service(session.start);
        Recorder heard(service);
        service.start();
        service.requestMenu();
        // The next try goes through.
        QTRY_VERIFY_WITH_TIMEOUT(session.fixture.server.requestsTo(path).size() >= 2, 5000);
        QTRY_VERIFY(!heard.connecting);
        // Taken once, after the retry has gone out and the notice is off, so every pattern is
        // checked against the same lines.
        const QStringList logged = log.lines();
        for (const QString &pattern : lines) {
            // Anchoring makes the pattern match a whole line. A query left on the address would
            // stand between the path and " - HTTP" and fail the match, which is how the cut
            // address is checked.
            const QRegularExpression whole(QRegularExpression::anchoredPattern(pattern));
            QVERIFY2(std::any_of(logged.cbegin(), logged.cend(),
                                 [&](const QString &line) { return whole.match(line).hasMatch(); }),
                     qPrintable(pattern));
        }
        QStringList secrets{service.state().token.m_accessToken, service.state().token.m_refreshToken};
        // The session may have changed tokens during the run. Going through all requests collects
        // the earlier ones too, not just the pair held at the end.
        for (const ReceivedRequest &request : session.fixture.server.requests())
            secrets << QString::fromUtf8(request.header("Authorization")).remove("Bearer ")
                    << request.formFields().value("refresh_token");
        QCOMPARE(log.linesContaining(secrets), QStringList());
    }

    // The session's requests leave before its window is built: a failure handled meanwhile still shows.
    void windowAttachedAfterAFailureShowsTheConnectingNotice()
    {
        SignedInSession session;
        QVERIFY(session.signedIn);
        session.fixture.server.queueFault("/masterpages/services/GetAccountList.ashx", Fault::reply(500));
        LogCapture log;
        // A retry a minute away keeps the service in its failed state for the rest of the test; a
        // quick one could succeed and clear the notice before the recorder is attached.
        RetryPolicies::set({.sessionData = Backoff{60000, 1, 60000, Backoff::unlimited}});
        VerdoService service(session.start);
        service.requestAccountSetList();
        // The failure is handled with no window to tell.
        QTRY_VERIFY(!log.linesContaining({"account sets tried again in 60000 ms"}).isEmpty());
        Recorder heard(service);
        // The change was signalled before this recorder existed, and signals are not repeated for
        // late listeners. That is why a new window has to call announceConnecting() once it is
        // connected.
        QVERIFY(!heard.connecting);
        service.announceConnecting();
        QVERIFY(heard.connecting);
    }

    void rejectedRefreshIsRetriedAfterTheRetryDelay()
    {
        SignedInSession session(shortLivedTokens(), 2);
        QVERIFY(session.signedIn);
        session.fixture.server.queueFault("/v2/oauth/token", Fault::reply(400, R"({"error":"invalid_grant"})"));
        RetryPolicies::set({.tokenRefresh = quickRefreshRetry, .refreshFloorMs = quickRefreshFloorMs});
        VerdoService service(session.start);
        service.startRefreshTimer();
        QTRY_COMPARE(session.fixture.server.requestsTo("/v2/oauth/token").size(), 1);
        QTRY_COMPARE(service.refreshInterval(), quickRetryMs);
        const QString rejected = service.state().token.m_accessToken;
        // A third of the delay, about 166 ms: well inside the 500 ms wait, so a second request by
        // now would mean that the retry did not wait.
        QTest::qWait(quickRetryMs / 3);
        QCOMPARE(session.fixture.server.requestsTo("/v2/oauth/token").size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(service.state().token.m_accessToken != rejected, 4000);
        // The success brings the interval back from the 500 ms retry delay to half the new token's
        // lifetime.
        QCOMPARE(service.refreshInterval(), 1000);
    }

    void refreshWithoutLifetimeKeepsTheInterval()
    {
        SignedInSession session(shortLivedTokens(), 2);
        QVERIFY(session.signedIn);
        // The server now leaves the lifetime out of its token replies, while the token from
        // signing in still has its two seconds.
        session.fixture.server.setTokenLifetime(std::nullopt);
        RetryPolicies::set({.refreshFloorMs = quickRefreshFloorMs});
        VerdoService service(session.start);
        service.startRefreshTimer();
        const QString before = service.state().token.m_accessToken;
        QTRY_VERIFY_WITH_TIMEOUT(service.state().token.m_accessToken != before, 4000);
        // The missing lifetime must not overwrite the known one with 0: the new token is stored,
        // but 2 stays and the interval remains 1000 ms.
        QCOMPARE(service.state().token.m_expiresIn, 2);
        QCOMPARE(service.refreshInterval(), 1000);
    }

    void unansweredRefreshTimesOutAndIsRetried()
    {
        SignedInSession session(shortLivedTokens(), 2);
        QVERIFY(session.signedIn);
        // The server takes the refresh and never answers in time.
        session.fixture.server.queueFault("/v2/oauth/token", Fault::delay(60000));
        RetryPolicies::set({.tokenRefresh = quickRefreshRetry, .refreshFloorMs = quickRefreshFloorMs});
        VerdoService service(session.start);
        // Without this the refresh would hang until the normal time-out of 30 s, and the waits
        // below would give up first.
        service.setTransferTimeout(quickTimeoutMs);
        service.startRefreshTimer();
        QTRY_COMPARE(session.fixture.server.requestsTo("/v2/oauth/token").size(), 1);
        QTRY_COMPARE(service.refreshInterval(), quickRetryMs);
        // Refreshing goes on: the next attempt follows the retry delay.
        QTRY_COMPARE(session.fixture.server.requestsTo("/v2/oauth/token").size(), 2);
    }

    // A rotating server refuses a used refresh token for good: refusals add up whatever fails in between.
    void refusalsCountPerRefreshTokenWhateverComesBetween()
    {
        SignedInSession session(shortLivedTokens(), 2);
        QVERIFY(session.signedIn);
        const QByteArray refusal = R"({"error":"invalid_grant"})";
        // The faults are used in the order queued, one per refresh. Three of the five are
        // refusals, and the 503 replies between them neither add to the count nor reset it. With a
        // reset, the count would be 1 after each refusal and the session would go on.
        for (const int status : {400, 503, 400, 503, 400})
            session.fixture.server.queueFault("/v2/oauth/token", Fault::reply(status, status == 400 ? refusal : "{}"));
        RetryPolicies::set({.tokenRefresh = quickRefreshRetry, .refreshFloorMs = quickRefreshFloorMs});
        VerdoService service(session.start);
        Recorder heard(service);
        service.startRefreshTimer();
        QTRY_VERIFY_WITH_TIMEOUT(heard.calls.contains("sessionEnded"), 10000);
        // The session ends on the fifth request, the third refusal: 400, 503, 400, 503, 400.
        QCOMPARE(session.fixture.server.requestsTo("/v2/oauth/token").size(), 5);
    }

    // Without a refresh token nothing is refreshed: the session lasts as long as its access token.
    void withoutRefreshTokenTheSessionEndsWithItsAccessToken()
    {
        SignedInSession session(shortLivedTokens(), 2);
        QVERIFY(session.signedIn);
        // Cleared before the service is built, so the service starts out with an access token
        // alone.
        session.start.token.setRefreshToken({});
        VerdoService service(session.start);
        Recorder heard(service);
        service.start();
        QTRY_VERIFY(heard.calls.contains("accountSetsChanged"));
        QVERIFY(!heard.calls.contains("sessionEnded")); // the access token is still good
        // The token lives for two seconds, so the end has to come by itself within the limit, with
        // no request being refused first.
        QTRY_VERIFY_WITH_TIMEOUT(heard.calls.contains("sessionEnded"), 5000);
        QVERIFY(service.state().token.m_accessTokenEnd.hasExpired());
        QCOMPARE(session.fixture.server.requestsTo("/v2/oauth/token").size(), 0);
    }

    // A token endpoint that keeps failing past the access token's end: the window says so until a refresh works.
    void expiredTokenShowsTheConnectingNoticeUntilARefreshGoesThrough()
    {
        SignedInSession session(shortLivedTokens(), 2);
        QVERIFY(session.signedIn);
        Fault failing = Fault::reply(503, "{}");
        // Keeps the endpoint failing until clearFaults() is called, so the token is sure to run
        // out before any refresh works.
        failing.times = 0;
        session.fixture.server.queueFault("/v2/oauth/token", failing);
        RetryPolicies::set({.tokenRefresh = quickRefreshRetry, .refreshFloorMs = quickRefreshFloorMs});
        VerdoService service(session.start);
        Recorder heard(service);
        service.start();
        QTRY_VERIFY_WITH_TIMEOUT(heard.connecting, 5000);
        // The first refreshes fail while the token is still good, and the notice must not come
        // then: when it is seen, the token's end has to be past.
        QVERIFY(service.state().token.m_accessTokenEnd.hasExpired());
        session.fixture.server.clearFaults();
        QTRY_VERIFY_WITH_TIMEOUT(!heard.connecting, 5000);
        // The refresh that took the notice away must also have moved the token's end forward.
        QVERIFY(!service.state().token.m_accessTokenEnd.hasExpired());
    }

    // RFC 6750: a 401 on a signed-in request starts one refresh at once, and the request goes out once more.
    void refusedBearerIsRefreshedAndSentAgain_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("challenge"); // with WWW-Authenticate: Bearer error="invalid_token"
        QTest::addColumn<QString>("call");
        const QString list = "/masterpages/services/GetAccountList.ashx";
        QTest::newRow("account list, invalid_token") << list << true << "accountSetsChanged";
        // The same 401 without the WWW-Authenticate header. The status alone has to be enough to
        // start the refresh.
        QTest::newRow("account list, bare 401") << list << false << "accountSetsChanged";
        QTest::newRow("menu") << "/app/services/GetAccountSetMenu.ashx" << true << "menuChanged";
        QTest::newRow("user details") << "/v2/api/userInfo" << true << "userInfoChanged";
        QTest::newRow("switch") << "/masterpages/services/AccountSetSwitching.ashx" << true << "accountSwitched";
    }
    void refusedBearerIsRefreshedAndSentAgain()
    {
        QFETCH(QString, path);
        QFETCH(bool, challenge);
        QFETCH(QString, call);
        SignedInSession session; // two hours: no refresh is due by itself
        QVERIFY(session.signedIn);
        Fault refused = Fault::reply(401, R"({"error":"invalid_token"})");
        if (challenge)
            refused.headers = {{"WWW-Authenticate", R"(Bearer realm="verdo", error="invalid_token")"}};
        session.fixture.server.queueFault(path, refused);
        VerdoService service(session.start);
        Recorder heard(service);
        // Saved now because the refresh replaces the token in the state, and the first request is
        // checked against the old one further down.
        const QString refusedToken = service.state().token.m_accessToken;
        service.requestAccountSetList();
        service.requestMenu();
        service.requestUserInfo();
        service.requestAccountSetSwitching(7);
        QTRY_VERIFY(heard.calls.contains(call));
        // The fault is on one path only, and the refusal there leads to exactly one refresh.
        QCOMPARE(session.fixture.server.requestsTo("/v2/oauth/token").size(), 1);
        QVERIFY(service.state().token.m_accessToken != refusedToken);
        const QList<ReceivedRequest> sent = session.fixture.server.requestsTo(path);
        // The refused request and its repeat, no more. The first carries the old token and the
        // second the new one, which shows that the repeat waited for the refresh.
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0].header("Authorization"), "Bearer " + refusedToken.toUtf8());
        QCOMPARE(sent[1].header("Authorization"), bearer(service.state()));
        // A refusal that one refresh puts right is not a failure, so the user sees no notice.
        QVERIFY(!heard.connecting);
    }

    // Several refusals at once share one refresh: a rotating server would refuse a second use of the token.
    void refusalsShareOneRefresh()
    {
        SignedInSession session;
        QVERIFY(session.signedIn);
        const QStringList paths{"/masterpages/services/GetAccountList.ashx", "/app/services/GetAccountSetMenu.ashx",
                                "/v2/api/userInfo"};
        // One refusal per path, so three requests fail under the same token and all of them ask
        // for a refresh.
        for (const QString &path : paths)
            session.fixture.server.queueFault(path, Fault::reply(401));
        VerdoService service(session.start);
        Recorder heard(service);
        service.requestAccountSetList();
        service.requestMenu();
        service.requestUserInfo();
        QTRY_VERIFY(heard.calls.contains("accountSetsChanged") && heard.calls.contains("menuChanged")
                    && heard.calls.contains("userInfoChanged"));
        QCOMPARE(session.fixture.server.requestsTo("/v2/oauth/token").size(), 1);
        // Each refused request goes out again by itself once the shared refresh is done, so none
        // is lost by not being the one that started it.
        for (const QString &path : paths)
            QCOMPARE(session.fixture.server.requestsTo(path).size(), 2);
    }

    // Refused again with the new token: no second refresh, the usual failure state and its retries.
    void refusalOfTheNewTokenIsAFailure()
    {
        SignedInSession session;
        QVERIFY(session.signedIn);
        const QString list = "/masterpages/services/GetAccountList.ashx";
        Fault refused = Fault::reply(401);
        // The second 401 meets the repeat sent with the new token, which is the case that could
        // otherwise loop between refreshing and resending.
        refused.times = 2;
        session.fixture.server.queueFault(list, refused);
        RetryPolicies::set({.sessionData = quickSessionRetry});
        VerdoService service(session.start);
        Recorder heard(service);
        service.requestAccountSetList();
        QTRY_VERIFY(heard.connecting);
        QTRY_VERIFY(heard.calls.contains("accountSetsChanged"));
        QTRY_VERIFY(!heard.connecting);
        QCOMPARE(session.fixture.server.requestsTo("/v2/oauth/token").size(), 1);
        // The first request, its repeat after the refresh, and the retry after the 100 ms delay,
        // which goes through.
        QCOMPARE(session.fixture.server.requestsTo(list).size(), 3);
    }

    // Whatever the endpoint table says, the refresh token never goes out in the clear: the session ends instead.
    void refreshOnlyOverHttpsOrLoopback()
    {
        SignedInSession session(shortLivedTokens(), 2);
        QVERIFY(session.signedIn);
        // Plain http to a host other than this machine. The service has to refuse it before
        // sending, and since no refresh is possible then, the session ends.
        session.fixture.setEndpoint("Account.signInUrl", "http://192.0.2.1/v2/oauth/token");
        RetryPolicies::set({.refreshFloorMs = quickRefreshFloorMs});
        VerdoService service(session.start);
        Recorder heard(service);
        service.startRefreshTimer();
        QTRY_VERIFY_WITH_TIMEOUT(heard.calls.contains("sessionEnded"), 5000);
    }

    void shortPicturesAreRetriedAFewTimesWithDelay()
    {
        SignedInSession session;
        QVERIFY(session.signedIn);
        Fault tiny = Fault::shortBody();
        // The picture stays too short on every request, so only the limit on retries can stop the
        // service from asking.
        tiny.times = 0;
        session.fixture.server.queueFault("/Img/newicon/微信扫码1.png", tiny);
        RetryPolicies::set({.picture = quickPictureRetry});
        VerdoService service(session.start);
        service.requestWeChatImage();
        QTRY_COMPARE(session.fixture.server.requestsTo("/Img/newicon/微信扫码1.png").size(), 1);
        QTest::qWait(quickRetryMs / 3);
        QCOMPARE(session.fixture.server.requestsTo("/Img/newicon/微信扫码1.png").size(), 1); // no tight loop
        // The first request plus four retries make five. Unlike the session's data, a picture is
        // given up after its last retry.
        const int allTries = 1 + quickPictureRetries;
        QTRY_COMPARE(session.fixture.server.requestsTo("/Img/newicon/微信扫码1.png").size(), allTries);
        // Two more retry delays pass without a sixth request.
        QTest::qWait(2 * quickRetryMs);
        QCOMPARE(session.fixture.server.requestsTo("/Img/newicon/微信扫码1.png").size(), allTries);
    }

    // A server that failed at start-up does not cost the tip pictures or the news for the whole run: they are
    // asked for again after a while.
    void picturesAndNewsAreAskedAgainAfterAFailedServer_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("tip picture") << "/Img/newicon/微信扫码1.png";
        QTest::newRow("news check") << "/masterPages/services/GetToutiaoDialog.ashx";
    }
    void picturesAndNewsAreAskedAgainAfterAFailedServer()
    {
        QFETCH(QString, path);
        SignedInSession session;
        QVERIFY(session.signedIn);
        // The news check reports success only when there is news, so without this the test would
        // have no signal to wait for.
        session.fixture.server.setNewsAvailable(true);
        Fault down = Fault::reply(503);
        // Two failures make the path need a second later try, so a service that asked again only
        // once would not get through.
        down.times = 2;
        session.fixture.server.queueFault(path, down);
        // Allows three later tries, 500 ms apart; two are needed here.
        RetryPolicies::set({.afterAWhile = Backoff(quickRetryMs, 1, quickRetryMs, 3)});
        VerdoService service(session.start);
        Recorder heard(service);
        service.requestWeChatImage();
        service.requestNewsCheck();
        QTRY_VERIFY_WITH_TIMEOUT(heard.pictures.contains(TipPicture::WeChat) && heard.calls.contains("newsAvailable"),
                                 10000);
        // The two 503 replies and the request that succeeded. The other request is made in each
        // row too, but it goes to its own path and is not counted.
        QCOMPARE(session.fixture.server.requestsTo(path).size(), 3);
    }
};

// Runs on a QCoreApplication, whose event loop drives the timers, the sockets and the QTRY waits
// without a display.
QTEST_GUILESS_MAIN(TestVerdoService)
#include "tst_verdoservice.moc"
