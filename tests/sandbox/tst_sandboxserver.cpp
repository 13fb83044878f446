/*
 * Checks the sandbox server's sign-in, account-set, fault, logging, download and endpoint
 * behaviour over real HTTP. Each test, and each data row, gets a new server and network manager
 * from init(). Requests mostly pass through send(), which waits for the reply and copies it into a
 * Response, while tests about timing or broken connections use the manager directly. Server state
 * that has no client-side request, such as confirming a scene or queueing a fault, is set by
 * calling the server object between requests.
 */
#include "buildconfig.h"
#include "sandboxserver.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

namespace {

// Signs in with "demo123" and starts with two account sets, of which 9 is the current one; several
// tests count on these values.
const QString demoMobile = "13800000000";
const QString emptyMobile = "13900000000";

// Holds copies of what a reply contained, so a test can go on using it after the QNetworkReply is
// gone.
struct Response
{
    int status = 0; // 0: no HTTP answer
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers;

    // A body that is not a JSON object gives an empty object. Missing fields then read as "", 0 or
    // false, so a test that must tell "missing" from "empty" has to pass its own default.
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    // HTTP header names do not depend on letter case, so the comparison must not either.
    bool hasHeader(const QByteArray &name) const
    {
        return std::any_of(headers.cbegin(), headers.cend(),
                           [&](const auto &h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
    }
};

// Joins the fields in the order given and percent-encodes the values but not the names. A value
// "1+1" for "a" becomes "a=1%2B1", so the plus sign cannot be read as a space; an empty value
// leaves "a=".
QByteArray form(const QList<std::pair<QString, QString>> &fields)
{
    QByteArrayList parts;
    for (const auto &[name, value] : fields)
        parts.append(name.toUtf8() + "=" + QUrl::toPercentEncoding(value));
    return parts.join('&');
}

} // namespace

// The sandbox seen from the client's side: every check goes through QNetworkAccessManager.
class TestSandboxServer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void passwordGrantGivesTokensOnlyToTheRightClientAndPassword_data();
    void passwordGrantGivesTokensOnlyToTheRightClientAndPassword();
    void refreshRotatesBothTokensAndRefusesTheOldOne();
    void tokenLivesAsLongAsTheSandboxIsTold_data();
    void tokenLivesAsLongAsTheSandboxIsTold();
    void dataAndPagesNeedAValidBearer_data();
    void dataAndPagesNeedAValidBearer();
    void smsSignInMakesSingleUseCodeAndNewUser();
    void confirmedSceneGivesAOneTimeCodeThatSignsIn();
    void unboundSceneAnswersUnbind();
    void switchChangesTheCurrentSetAndItsMenu();
    void queuedFaultsAnswerInPlaceOfTheService();
    void delayedReplyKeepsEventLoopFree();
    void unfinishedRepliesOutliveNothing_data();
    void unfinishedRepliesOutliveNothing();
    void requestLogKeepsExactBytes();
    void testApiControlsTheSandboxOverHttp();
    void picturesAndHeadImageArePngs();
    void downloadsComeSizedAndStreamed();
    void endpointTablesMatchProductionKeys();
    void tlsIsRefusedByDefault();

private:
    Response send(const QByteArray &method, const QString &path, const QByteArray &body = {},
                  const QString &token = {});
    Response post(const QString &path, const QByteArray &body, const QString &token = {})
    {
        return send("POST", path, body, token);
    }
    Response get(const QString &path, const QString &token = {}) { return send("GET", path, {}, token); }
    Response passwordGrant(const QString &user, const QString &password);
    QString signIn(const QString &mobile = demoMobile);

    std::unique_ptr<SandboxServer> m_server;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

void TestSandboxServer::init()
{
    // A new server for each run keeps queued faults, used codes, token lifetimes and logged
    // requests from reaching the next test.
    m_server = std::make_unique<SandboxServer>();
    QVERIFY(m_server->listen());
    m_network = std::make_unique<QNetworkAccessManager>();
}

void TestSandboxServer::cleanup()
{
    // Destroying the manager also destroys replies it still owns, and this happens while the
    // server is there. One test resets m_server itself; resetting it again does nothing.
    m_network.reset();
    m_server.reset();
}

// Sends one request and blocks the caller, but not the event loop, until it has finished. An empty
// token means no Authorization header at all, which differs from sending a wrong one. The path is
// added to the base address as text, so it starts with "/" and may carry a query.
Response TestSandboxServer::send(const QByteArray &method, const QString &path, const QByteArray &body,
                                 const QString &token)
{
    QNetworkRequest request(QUrl(m_server->baseUrl().toString() + path));
    // Set for every request, also for those whose body is JSON or empty.
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    QNetworkReply *reply = m_network->sendCustomRequest(request, method, body);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // If the reply had already finished, the spy would have missed the signal and wait() would run
    // out its 20 seconds for nothing.
    if (!reply->isFinished())
        finished.wait(20000);
    Response response;
    // Without an HTTP answer the attribute is invalid and toInt() gives the 0 described at
    // Response::status.
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.error = reply->error();
    response.body = reply->readAll();
    response.headers = reply->rawHeaderPairs();
    reply->deleteLater();
    return response;
}

Response TestSandboxServer::passwordGrant(const QString &user, const QString &password)
{
    return post("/v2/oauth/token", form({{"client_id", BuildConfig::clientId},
                                         {"client_secret", BuildConfig::oauthClientSecret},
                                         {"grant_type", "password"},
                                         {"password", password},
                                         {"username", user}}));
}

QString TestSandboxServer::signIn(const QString &mobile)
{
    // Takes a token from the server object without a password request. If no tokens are issued the
    // result is "", which send() treats as no token.
    return m_server->issueTokens(mobile).value_or(TokenPair()).accessToken;
}

void TestSandboxServer::passwordGrantGivesTokensOnlyToTheRightClientAndPassword_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");

    // Varies the three values under test and keeps the user fixed, so each row below differs from
    // the good one in a single value.
    const auto grant = [](const QString &clientId, const QString &secret, const QString &password) {
        return form({{"client_id", clientId},
                     {"client_secret", secret},
                     {"grant_type", "password"},
                     {"password", password},
                     {"username", demoMobile}});
    };
    // The empty error text matches an answer without an "error" field, because a missing value
    // also reads as "".
    QTest::newRow("demo user") << grant(BuildConfig::clientId, BuildConfig::oauthClientSecret, "demo123") << 200 << "";
    QTest::newRow("wrong password") << grant(BuildConfig::clientId, BuildConfig::oauthClientSecret, "demo124") << 400
                                    << "invalid_grant";
    QTest::newRow("wrong secret") << grant(BuildConfig::clientId, "abcdef", "demo123") << 400 << "invalid_client";
    QTest::newRow("wrong client") << grant("000000", BuildConfig::oauthClientSecret, "demo123") << 400
                                  << "invalid_client";
    // This body has no secret, user or password either, yet the grant type is what the answer must
    // complain about.
    QTest::newRow("unknown grant") << form({{"client_id", BuildConfig::clientId}, {"grant_type", "implicit"}}) << 400
                                   << "unsupported_grant_type";
}

void TestSandboxServer::passwordGrantGivesTokensOnlyToTheRightClientAndPassword()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, error);

    const Response response = post("/v2/oauth/token", body);
    QCOMPARE(response.status, status);
    const QJsonObject json = response.json();
    QCOMPARE(json.value("error").toString(), error);
    if (status == 200) {
        QVERIFY(!json.value("access_token").toString().isEmpty());
        QVERIFY(!json.value("refresh_token").toString().isEmpty());
        // The lifetime used as long as setTokenLifetime() has not been called.
        QCOMPARE(json.value("expires_in").toInt(), 7200);
        QCOMPARE(json.value("token_type").toString(), "bearer");
    }
}

// Follows the chain of tokens: the first refresh token buys a second pair, is then refused, and
// the second pair goes on working.
void TestSandboxServer::refreshRotatesBothTokensAndRefusesTheOldOne()
{
    const QJsonObject first = passwordGrant(demoMobile, "demo123").json();
    const auto refresh = [this](const QString &token) {
        // The client's refresh: no client secret.
        return post(
            "/v2/oauth/token",
            form({{"client_id", BuildConfig::clientId}, {"grant_type", "refresh_token"}, {"refresh_token", token}}));
    };

    const Response second = refresh(first.value("refresh_token").toString());
    QCOMPARE(second.status, 200);
    const QString newAccess = second.json().value("access_token").toString();
    const QString newRefresh = second.json().value("refresh_token").toString();
    QVERIFY(!newAccess.isEmpty());
    QVERIFY(newAccess != first.value("access_token").toString());
    QVERIFY(newRefresh != first.value("refresh_token").toString());

    // Using a spent refresh token again must fail without harming the pair it was exchanged for;
    // the next two checks rely on that pair.
    QCOMPARE(refresh(first.value("refresh_token").toString()).status, 400);
    QCOMPARE(post("/masterpages/services/GetAccountList.ashx", {}, newAccess).status, 200);
    QCOMPARE(refresh(newRefresh).status, 200);

    const Response wrongClient =
        post("/v2/oauth/token",
             form({{"client_id", "000000"}, {"grant_type", "refresh_token"}, {"refresh_token", "whatever"}}));
    QCOMPARE(wrongClient.status, 400);
}

void TestSandboxServer::tokenLivesAsLongAsTheSandboxIsTold_data()
{
    QTest::addColumn<std::optional<int>>("lifetime");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("custom") << std::optional<int>(60) << true;
    // No value means that the answer leaves out "expires_in", while the token itself still has to
    // work.
    QTest::newRow("omitted") << std::optional<int>() << true;
    // The answer still says "expires_in": 0, and the token is refused on its first use.
    QTest::newRow("already expired") << std::optional<int>(0) << false;
}

void TestSandboxServer::tokenLivesAsLongAsTheSandboxIsTold()
{
    QFETCH(std::optional<int>, lifetime);
    QFETCH(bool, accepted);

    // Has to come before the sign-in, since the token under test is the one issued next.
    m_server->setTokenLifetime(lifetime);
    const QJsonObject json = passwordGrant(demoMobile, "demo123").json();
    QCOMPARE(json.contains("expires_in"), lifetime.has_value());
    if (lifetime)
        QCOMPARE(json.value("expires_in").toInt(), *lifetime);
    // The lifetime is tested on a data request, not just on the number in the token answer.
    const Response data = get("/app/services/InitUserAccountSet.ashx", json.value("access_token").toString());
    QCOMPARE(data.status, accepted ? 200 : 401);
}

void TestSandboxServer::dataAndPagesNeedAValidBearer_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("needsToken");

    QTest::newRow("account list") << QByteArray("POST") << "/masterpages/services/GetAccountList.ashx" << true;
    QTest::newRow("menu") << QByteArray("GET") << "/app/services/GetAccountSetMenu.ashx" << true;
    QTest::newRow("start page") << QByteArray("GET") << "/App/ClientDefault.aspx" << true;
    // Paths are matched without regard to case, and the token check must hold for this spelling
    // too.
    QTest::newRow("other letter case") << QByteArray("GET") << "/APP/CLIENTDEFAULT.ASPX" << true;
    QTest::newRow("account-set page") << QByteArray("GET") << "/Settings/AccountSets1.aspx" << true;
    QTest::newRow("user info") << QByteArray("GET") << "/v2/api/userInfo" << true;
    QTest::newRow("news check") << QByteArray("GET") << "/masterPages/services/GetToutiaoDialog.ashx" << false;
    QTest::newRow("news page") << QByteArray("GET") << "/app/kuaijitoutiaopage.aspx" << false;
    QTest::newRow("help page") << QByteArray("GET") << "/help1.aspx" << false;
    QTest::newRow("QR token") << QByteArray("GET") << "/api/wxqrtoken.ashx" << false;
    QTest::newRow("static page") << QByteArray("GET") << "/MasterPages/AccountingEntry.html" << false;
    QTest::newRow("menu icon") << QByteArray("GET") << "/Image/App/Default/menuicon_3101.png" << false;
}

void TestSandboxServer::dataAndPagesNeedAValidBearer()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(bool, needsToken);

    // The expected status for a request without a valid token. Open paths must answer 200 even
    // when a wrong token comes along, so a client with an expired token can still reach them.
    const int refused = needsToken ? 401 : 200;
    QCOMPARE(send(method, path).status, refused);
    QCOMPARE(send(method, path, {}, "not-a-token").status, refused);
    QCOMPARE(send(method, path, {}, signIn()).status, 200);
}

// Goes through the whole SMS sign-in: ask for a code, trade the code and the stamps for an
// AuthCode, trade that for tokens, then look at the user this created.
void TestSandboxServer::smsSignInMakesSingleUseCodeAndNewUser()
{
    const QString mobile = "13700000001";
    const Response sent = post(
        "/v2/api/register",
        form({{"ClientId", BuildConfig::clientId}, {"ClientType", "1017"}, {"IsVms", "false"}, {"Mobile", mobile}}));
    QCOMPARE(sent.json().value("Result").toBool(), true);
    const QJsonObject stamps = sent.json().value("Data").toObject();
    // Checked as a type because toString() on a JSON number gives "", which would hide a number
    // sent in place of a text.
    QVERIFY(stamps.value("Stamp").isString());
    QVERIFY(stamps.value("TimeStamp").isString());
    // Takes the place of reading the message on a phone.
    const QString code = m_server->lastSmsCode();
    QCOMPARE(code.size(), 6);

    // Returns the AuthCode, or "" when the answer has none, which is how a refused code shows up
    // here.
    const auto signInWith = [&](const QString &verifyCode) {
        return post("/v2/unionregister/register", form({{"ClientId", BuildConfig::clientId},
                                                        {"ClientSecret", BuildConfig::smsClientSecret},
                                                        {"Mobile", mobile},
                                                        {"RedirectUrl", m_server->baseUrl().toString()},
                                                        {"Stamp", stamps.value("Stamp").toString()},
                                                        {"TimeStamp", stamps.value("TimeStamp").toString()},
                                                        {"VerifyCode", verifyCode}}))
            .json()
            .value("AuthCode")
            .toString();
    };
    // The wrong code has to differ from the real one: "000000" is used unless that happens to be
    // the code, and then "111111". The refusal must leave the real code usable, as the next line
    // needs it.
    QCOMPARE(signInWith(code == "000000" ? "111111" : "000000"), QString());
    const QString authCode = signInWith(code);
    QVERIFY(!authCode.isEmpty());
    // Percent-encoding changes nothing, so the code can go into an address or a form as it is.
    QCOMPARE(QUrl::toPercentEncoding(authCode), authCode.toUtf8());

    const auto exchange = [&] {
        return post("/v2/oauth/token", form({{"client_id", BuildConfig::clientId},
                                             {"client_secret", BuildConfig::oauthClientSecret},
                                             {"code", authCode},
                                             {"grant_type", "authorization_code"},
                                             {"redirect_uri", ""}}));
    };
    const Response token = exchange();
    QCOMPARE(token.status, 200);
    // The same request a second time: the AuthCode was used up by the first exchange.
    QCOMPARE(exchange().status, 400);

    // A new user has no account set.
    const QString access = token.json().value("access_token").toString();
    const QJsonObject list = post("/masterpages/services/GetAccountList.ashx", {}, access).json();
    // The defaults -1 and "missing" would show up if the fields were absent, so both must be
    // present, with 0 and an empty text.
    QCOMPARE(list.value("CurrentASID").toInt(-1), 0);
    QCOMPARE(list.value("CurrentEncriyAS").toString("missing"), QString());
    QCOMPARE(get("/app/services/InitUserAccountSet.ashx", access).json().value("R").toInt(), 1);
    QCOMPARE(get("/v2/api/userInfo", access).json().value("Mobile").toString(), mobile);
}

// Plays both sides of the QR sign-in: the client asks for a scene and polls it, while
// confirmScene() stands for the phone. The code that a poll then returns is exchanged for tokens.
void TestSandboxServer::confirmedSceneGivesAOneTimeCodeThatSignsIn()
{
    const QJsonObject token = get("/api/wxqrtoken.ashx").json();
    QCOMPARE(token.value("State").toBool(), true);
    const QString scene = token.value("Data").toObject().value("SceneId").toString();
    QVERIFY(!scene.isEmpty());

    const Response picture = get("/api/qrcodeproxy.ashx?sceneid=" + scene);
    QCOMPARE(picture.status, 200);
    QVERIFY(!QImage::fromData(picture.body).isNull());

    // "state" carries either a word such as "false" or the sign-in code, all as text. A JSON
    // boolean would read as "" in toString() and fail the next check.
    const auto poll = [&] { return get("/api/wxLoginScanedForClient.ashx?sceneid=" + scene).json().value("state"); };
    QCOMPARE(poll().toString(), "false");
    QVERIFY(m_server->confirmScene(scene, demoMobile));
    // A scene can be confirmed once; a second confirmation is refused.
    QVERIFY(!m_server->confirmScene(scene, demoMobile));
    const QString code = poll().toString();
    QVERIFY(code != "false" && code != "timeout" && !code.isEmpty());
    // The poll before this one handed out the code, so a repeated poll must not return it again.
    QVERIFY(poll().toString() != code);

    // The page's own field order, with an empty redirect_uri at the end.
    const QByteArray body = "grant_type=authorization_code&code=" + QUrl::toPercentEncoding(code)
                            + "&client_id=" + BuildConfig::clientId + "&client_secret=" + BuildConfig::oauthClientSecret
                            + "&redirect_uri=";
    const Response exchanged = post("/v2/oauth/token", body);
    QCOMPARE(exchanged.status, 200);
    QCOMPARE(get("/v2/api/userInfo", exchanged.json().value("access_token").toString()).json().value("NikeName"),
             "演示用户");
}

void TestSandboxServer::unboundSceneAnswersUnbind()
{
    const QString scene = get("/api/wxqrtoken.ashx").json().value("Data").toObject().value("SceneId").toString();
    // The refused confirmation must leave the scene open, since the next line still has to be able
    // to unbind it.
    QVERIFY(!m_server->confirmScene(scene, "13100000000")); // not a user
    QVERIFY(m_server->unbindScene(scene));
    QCOMPARE(get("/api/wxLoginScanedForClient.ashx?sceneid=" + scene).json().value("state").toString(), "unbind");
    QVERIFY(!m_server->confirmScene("no-such-scene", demoMobile));
}

// The current set belongs to the server's state, not to the token: one token is used throughout,
// and the list, the start call and the menu must all follow the switch.
void TestSandboxServer::switchChangesTheCurrentSetAndItsMenu()
{
    const QString token = signIn();
    const QJsonObject before = post("/masterpages/services/GetAccountList.ashx", {}, token).json();
    QCOMPARE(before.value("CurrentASID").toInt(), 9);
    QCOMPARE(before.value("CurrentYear").toString(), "2024");
    QCOMPARE(before.value("CurrentMonth").toString(), "3");
    QCOMPARE(before.value("AccountList").toArray().size(), 2);

    const QJsonObject switched = post("/masterpages/services/AccountSetSwitching.ashx", "AS_ID=7", token).json();
    QCOMPARE(switched.value("status").toString(), "200");
    const QString target = switched.value("urlTarget").toString();
    // Takes everything after the first "=". For an address ending in "?appasid=QQ==" that is
    // "QQ=="; cutting at the last "=" would leave nothing.
    const QString encrypted = target.mid(target.indexOf('=') + 1);
    QVERIFY2(encrypted.contains('='), qPrintable(target)); // clients must split at the first "=" only
    // A proper query parser must come to the same value as the plain cut above.
    QCOMPARE(QUrlQuery(QUrl(target)).queryItemValue("appasid"), encrypted);

    const QJsonObject after = post("/masterpages/services/GetAccountList.ashx", {}, token).json();
    QCOMPARE(after.value("CurrentASID").toInt(), 7);
    QCOMPARE(after.value("CurrentEncriyAS").toString(), encrypted);
    QCOMPARE(get("/app/services/InitUserAccountSet.ashx", token).json().value("Msg").toString(), encrypted);
    // Refused with a "500" inside the JSON answer. The demo user has two sets, and 8 is not one
    // that can be switched to.
    QCOMPARE(post("/masterpages/services/AccountSetSwitching.ashx", "AS_ID=8", token).json().value("status"), "500");

    const QJsonArray menu =
        get("/app/services/GetAccountSetMenu.ashx?appasid=" + encrypted, token).json().value("children").toArray();
    QVERIFY(menu.size() >= 5);
    int blank = 0;
    int withChildren = 0;
    // Each entry holds its own data under "node" and its submenu under "children". The loop counts
    // entries with a submenu and those marked isBlank, whose addresses must lie on the maker site.
    for (const QJsonValue &entry : menu) {
        const QJsonObject node = entry.toObject().value("node").toObject();
        withChildren += entry.toObject().value("children").toArray().isEmpty() ? 0 : 1;
        if (node.value("isBlank").toInt() == 1) {
            ++blank;
            QVERIFY(node.value("url").toString().startsWith(m_server->makerSiteUrl().toString() + "/"));
        }
    }
    QCOMPARE(blank, 1);
    QVERIFY(withChildren >= 2);
    m_server->setMenuSize(12);
    // The size counts top-level entries. This request has no appasid, so the menu must also come
    // without one.
    QCOMPARE(get("/app/services/GetAccountSetMenu.ashx", token).json().value("children").toArray().size(), 12);
}

void TestSandboxServer::queuedFaultsAnswerInPlaceOfTheService()
{
    const QString news = "/masterPages/services/GetToutiaoDialog.ashx";
    // Queued in lower case but requested in mixed case: faults are matched without regard to case.
    // The fault serves one request, so the second get() reaches the real service.
    m_server->queueFault(news.toLower(), Fault::reply(500, "{}"));
    QCOMPARE(get(news).status, 500);
    QCOMPARE(get(news).status, 200);

    m_server->queueFault(news, Fault::shortBody());
    const Response tiny = get(news);
    QCOMPARE(tiny.status, 200);
    // The status is still 200, so a client can notice this fault only by the size or content of
    // the body.
    QVERIFY(tiny.body.size() < 30);

    // A dropped connection may be retried once by the network layer: drop every attempt.
    Fault drop = Fault::drop();
    // With 0 the fault is not used up by a number of requests; it lasts until reset() below
    // removes it.
    drop.times = 0;
    m_server->queueFault(news, drop);
    const Response dropped = get(news);
    QCOMPARE(dropped.status, 0);
    QCOMPARE(dropped.error, QNetworkReply::RemoteHostClosedError);
    m_server->reset();
    QCOMPARE(get(news).status, 200);
}

void TestSandboxServer::delayedReplyKeepsEventLoopFree()
{
    // A delayed reply must not hold up the next one: the slow request is sent first, finishes last.
    const QString slow = "/masterPages/services/GetToutiaoDialog.ashx";
    // The delay is long enough for the help page to overtake it, and far below the 20 seconds
    // allowed for both.
    m_server->queueFault(slow, Fault::delay(1500));
    QStringList finishedOrder;
    // Both requests are started before the event loop runs again. send() cannot be used here, as
    // it would wait for the slow reply before sending the second request.
    for (const QString &path : {slow, QString("/help1.aspx")}) {
        QNetworkReply *reply = m_network->get(QNetworkRequest(QUrl(m_server->baseUrl().toString() + path)));
        // The path and reply are captured by value because they change with each turn of the loop;
        // the list is shared by both handlers.
        connect(reply, &QNetworkReply::finished, this, [&finishedOrder, path, reply] {
            finishedOrder.append(path);
            reply->deleteLater();
        });
    }
    QTRY_COMPARE_WITH_TIMEOUT(finishedOrder.size(), 2, 20000);
    QCOMPARE(finishedOrder, QStringList({"/help1.aspx", slow}));
}

void TestSandboxServer::unfinishedRepliesOutliveNothing_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<bool>("clientLeaves"); // else the server stops first
    const QString news = "/masterPages/services/GetToutiaoDialog.ashx";
    const QString streamed = "/Downloads/journal-2024.csv";
    // A minute is far longer than the waits in the test, so the delayed reply is surely still
    // pending when the connection or the server goes.
    QTest::newRow("client leaves a delayed reply") << news << 60000 << true;
    QTest::newRow("client leaves a streamed reply") << streamed << 0 << true;
    QTest::newRow("server stops with a delayed reply") << news << 60000 << false;
    QTest::newRow("server stops with a streamed reply") << streamed << 0 << false;
}

// A reply still to be written when its connection closes, or when the server goes, is dropped without harm.
void TestSandboxServer::unfinishedRepliesOutliveNothing()
{
    QFETCH(QString, path);
    QFETCH(int, delayMs);
    QFETCH(bool, clientLeaves);
    if (delayMs > 0)
        m_server->queueFault(path, Fault::delay(delayMs));
    // Owned here, so the reply is deleted when the test returns, before cleanup() destroys the
    // manager.
    std::unique_ptr<QNetworkReply> reply(m_network->get(QNetworkRequest(QUrl(m_server->baseUrl().toString() + path))));
    // The request must have reached the server first; otherwise there would be no pending reply to
    // break off.
    QTRY_VERIFY(!m_server->requestsTo(path).isEmpty());
    // For the streamed file, waits until part of the body has arrived, so that writing has begun
    // before one side leaves. A delayed reply has no bytes to wait for.
    if (delayMs == 0)
        QTRY_VERIFY(reply->bytesAvailable() > 0 || reply->isFinished());
    if (clientLeaves) {
        reply->abort();
        // After the client has gone the server must still serve others; only then is it destroyed,
        // with whatever the broken reply left behind.
        QCOMPARE(get("/help1.aspx").status, 200);
        m_server.reset();
    } else {
        m_server.reset();
        // The server's end must reach the client as a finished reply, not as one that hangs.
        QTRY_VERIFY(reply->isFinished());
    }
}

void TestSandboxServer::requestLogKeepsExactBytes()
{
    QSignalSpy received(m_server.get(), &SandboxServer::requestReceived);
    // The length is given because the text holds a zero byte, where a plain conversion would stop
    // after 9 characters. The 12 bytes are those 9, the \0, the \xff and the literal's closing
    // zero.
    const QByteArray body("a=1&b=%2B\0\xff", 12);
    post("/v2/api/register?x=%3D1", body);
    get("/_sandbox/sms");

    // Two requests were sent but one is reported: calls under /_sandbox/ stay out of the signal
    // and the log, so a test's own control calls do not disturb its counts.
    QCOMPARE(received.size(), 1);
    const QList<ReceivedRequest> log = m_server->requestsTo("/V2/API/REGISTER");
    QCOMPARE(log.size(), 1);
    QCOMPARE(m_server->requests().size(), 1);
    const ReceivedRequest &request = log.first();
    QCOMPARE(request.method, "POST");
    QCOMPARE(request.path, "/v2/api/register");
    // The query is kept as it was sent, while queryValue() decodes: "%3D1" becomes "=1".
    QCOMPARE(request.query, "x=%3D1");
    QCOMPARE(request.queryValue("x"), "=1");
    QCOMPARE(request.body, body);
    QCOMPARE(request.header("content-type"), "application/x-www-form-urlencoded");
    // JSON text cannot carry bytes such as 0xff as they are, so the body travels as Base64 and
    // must decode to the same 12 bytes.
    QCOMPARE(QByteArray::fromBase64(request.toJson().value("bodyBase64").toString().toLatin1()), body);
}

// Steers the sandbox through its /_sandbox/ paths, for tests that run in another process and have
// no SandboxServer object to call. Each setting is confirmed by its effect on an ordinary request.
void TestSandboxServer::testApiControlsTheSandboxOverHttp()
{
    // send() labels this body as a form, so the control calls have to read it as JSON whatever its
    // content type says.
    QCOMPARE(post("/_sandbox/fault", R"({"path": "/help1.aspx", "status": 503, "body": "busy"})").status, 200);
    const Response faulted = get("/help1.aspx");
    QCOMPARE(faulted.status, 503);
    QCOMPARE(faulted.body, "busy");

    post("/_sandbox/news", R"({"available": true})");
    QCOMPARE(get("/masterPages/services/GetToutiaoDialog.ashx").json().value("HasNews").toBool(), true);
    // null matches the empty optional of setTokenLifetime(): the token answer leaves out
    // "expires_in".
    post("/_sandbox/token-lifetime", R"({"seconds": null})");
    QVERIFY(!passwordGrant(demoMobile, "demo123").json().contains("expires_in"));

    // A request answered by a fault is logged like any other.
    const QJsonArray log = get("/_sandbox/requests?path=/help1.aspx").json().value("requests").toArray();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.first().toObject().value("method").toString(), "GET");

    const QString scene = get("/api/wxqrtoken.ashx").json().value("Data").toObject().value("SceneId").toString();
    // No user is named here, unlike in confirmScene(), so the server has to choose one itself.
    QCOMPARE(post("/_sandbox/scene/confirm", QJsonDocument(QJsonObject{{"sceneId", scene}}).toJson()).status, 200);
    QVERIFY(get("/api/wxLoginScanedForClient.ashx?sceneid=" + scene).json().value("state").toString() != "false");
    QCOMPARE(post("/_sandbox/scene/unbind", R"({"sceneId": "nope"})").status, 400);

    QCOMPARE(post("/_sandbox/reset", {}).status, 200);
    // Has to be checked before the next get(), which adds an entry to the log again.
    QVERIFY(m_server->requests().isEmpty());
    QCOMPARE(get("/masterPages/services/GetToutiaoDialog.ashx").json().value("HasNews").toBool(), false);
}

void TestSandboxServer::picturesAndHeadImageArePngs()
{
    for (const QString &title : {"客服二维码", "微信扫码1", "BQL下载APP二维码ForClient"}) {
        // Percent-encoding turns the title's UTF-8 bytes into plain ASCII, so fromLatin1() loses
        // nothing.
        const Response picture = get("/Img/newicon/" + QString::fromLatin1(QUrl::toPercentEncoding(title)) + ".png");
        QCOMPARE(picture.status, 200);
        // The counterpart of the short-body fault, whose answer stays below 30 bytes: a real
        // picture must not look like one.
        QVERIFY(picture.body.size() >= 30);
        QVERIFY2(!QImage::fromData(picture.body, "PNG").isNull(), qPrintable(title));
    }
    QCOMPARE(get("/Img/newicon/%E6%9C%AA%E7%9F%A5.png").status, 404);
    QCOMPARE(QImage::fromData(get("/Image/App/Default/menuicon_3105.png").body, "PNG").size(), QSize(30, 30));

    const QJsonObject user = get("/v2/api/userInfo", signIn()).json();
    QCOMPARE(user.value("UserName").toString(), "demo");
    QCOMPARE(user.value("Mobile").toString(), demoMobile);
    // The picture comes inside the JSON as Base64 text and has to be decoded before it can be read
    // as PNG.
    const QByteArray head =
        QByteArray::fromBase64(user.value("ExtraData").toObject().value("HeadImg").toString().toLatin1());
    QVERIFY(!QImage::fromData(head, "PNG").isNull());
}

// Covers both ways a download can arrive: with its length announced, so a client can show
// progress, and without, where the end is known only when the reply finishes.
void TestSandboxServer::downloadsComeSizedAndStreamed()
{
    const Response sized = get("/Downloads/ledger-2024.dat");
    QCOMPARE(sized.status, 200);
    QVERIFY(sized.body.size() >= 2 * 1024 * 1024);
    QVERIFY(sized.hasHeader("Content-Length"));

    const Response streamed = get("/Downloads/journal-2024.csv");
    QCOMPARE(streamed.status, 200);
    QVERIFY(streamed.body.size() >= 1024 * 1024);
    // There is no announced length to compare with, so the closing line break shows that the last
    // line came whole.
    QVERIFY(streamed.body.endsWith('\n'));
    QVERIFY(!streamed.hasHeader("Content-Length"));
    QVERIFY(streamed.hasHeader("Content-Disposition"));
}

void TestSandboxServer::endpointTablesMatchProductionKeys()
{
    QTemporaryDir dir;
    // The folder "tables" does not exist yet in the new temporary directory, so writeEndpoints()
    // has to create it.
    QVERIFY(m_server->writeEndpoints(dir.filePath("tables")));
    const QString base = m_server->baseUrl().toString();
    for (const QString &table : {"Account", "Acc", "Site"}) {
        QFile production(QStringLiteral(PRODUCTION_ENDPOINTS_DIR "/%1.json").arg(table));
        QFile written(dir.filePath("tables/" + table + ".json"));
        QVERIFY(production.open(QIODevice::ReadOnly));
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QJsonObject ours = QJsonDocument::fromJson(written.readAll()).object();
        // keys() returns the names sorted, so their order in the files does not matter. A key
        // missing on either side fails the test, which catches a production table that was
        // extended without the sandbox.
        QCOMPARE(ours.keys(), QJsonDocument::fromJson(production.readAll()).object().keys());
        for (const QString &key : ours.keys()) {
            const QString value = ours.value(key).toString();
            // serviceDomain is a bare host name without a port; the other values must be addresses
            // on this server's port, so that no request leaves the sandbox.
            if (key != "serviceDomain")
                QVERIFY2(QUrl(value).port() == m_server->port(), qPrintable(key));
        }
    }
    const auto read = [&](const QString &table) {
        QFile file(dir.filePath("tables/" + table + ".json"));
        file.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(file.readAll()).object();
    };
    QCOMPARE(read("Account").value("signInUrl").toString(), base + "/v2/oauth/token");
    QCOMPARE(read("Acc").value("mainDomainUrl").toString(), base);
    // The maker site is reached on the same port under another host name than serviceDomain, so a
    // client that compares hosts sees it as a separate site.
    QCOMPARE(QUrl(read("Site").value("makerSiteUrl").toString()).host(), "localhost");
    QCOMPARE(read("Site").value("serviceDomain").toString(), "127.0.0.1");
}

void TestSandboxServer::tlsIsRefusedByDefault()
{
    SandboxOptions options;
    options.tls = true;
    // A second server beside m_server, since TLS is chosen when the server is constructed. It is
    // local to the test and stops when the test returns.
    SandboxServer tls(options);
    QVERIFY(tls.listen());
    QCOMPARE(tls.baseUrl().scheme(), "https");

    QNetworkReply *reply = m_network->get(QNetworkRequest(QUrl(tls.baseUrl().toString() + "/help1.aspx")));
    // Created after get() but before the event loop runs again, so the signal cannot be missed.
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(20000));
    // Nothing here tells the manager to accept the sandbox's certificate, so the handshake itself
    // has to fail.
    QCOMPARE(reply->error(), QNetworkReply::SslHandshakeFailedError);
    // HTTP starts after the handshake, so the refused client must not have sent a request.
    QVERIFY(tls.requests().isEmpty());
    delete reply;
}

// The tests need an event loop and network but no window system; QImage works without a GUI
// application.
QTEST_GUILESS_MAIN(TestSandboxServer)
#include "tst_sandboxserver.moc"
