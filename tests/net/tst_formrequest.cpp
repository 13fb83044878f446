#include "formrequest.h"
#include "secretmask.h"
#include "tokenreply.h"
#include "usertoken.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

class TestFormRequest : public QObject
{
    Q_OBJECT

private slots:
    void encodesInKeyOrder_data()
    {
        QTest::addColumn<FormFields>("fields");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("password grant order")
            << FormFields{{"username", "139"},
                          {"password", "abc"},
                          {"grant_type", "password"},
                          {"client_secret", "s"},
                          {"client_id", "1"}}
            << QByteArray("client_id=1&client_secret=s&grant_type=password&password=abc&username=139");
        QTest::newRow("reserved characters")
            << FormFields{{"password", "a&b=c+d%e f"}} << QByteArray("password=a%26b%3Dc%2Bd%25e%20f");
        QTest::newRow("utf-8 and unreserved")
            << FormFields{{"k", QString::fromUtf8("密-._~")}} << QByteArray("k=%E5%AF%86-._~");
        QTest::newRow("empty last value")
            << FormFields{{"code", "x"}, {"redirect_uri", ""}} << QByteArray("code=x&redirect_uri=");
        QTest::newRow("upper case sorts first") << FormFields{{"ClientId", "1"}, {"client", "2"}, {"Mobile", "3"}}
                                                << QByteArray("ClientId=1&Mobile=3&client=2");
        QTest::newRow("address") << FormFields{{"RedirectUrl", "https://a.example"}}
                                 << QByteArray("RedirectUrl=https%3A%2F%2Fa.example");
        QTest::newRow("nothing") << FormFields{} << QByteArray();
    }
    void encodesInKeyOrder()
    {
        QFETCH(FormFields, fields);
        QFETCH(QByteArray, body);
        QCOMPARE(encodeForm(fields), body);
    }

    void headerMapBecomesRequestHeadersAndTheBearer()
    {
        const HeaderMap headers{{"WithCredentials", "true"},
                                {"user-agent", "verdoClient"},
                                {"Content-Type", "application/x-www-form-urlencoded"}};
        const QNetworkRequest signIn = buildFormRequest("  https://a.example/x \n", headers);
        QCOMPARE(signIn.url(), QUrl("https://a.example/x"));
        QCOMPARE(signIn.header(QNetworkRequest::UserAgentHeader).toString(), QString("verdoClient"));
        QCOMPARE(signIn.header(QNetworkRequest::ContentTypeHeader).toString(),
                 QString("application/x-www-form-urlencoded"));
        QVERIFY(!signIn.hasRawHeader("Authorization"));
        QVERIFY(!signIn.hasRawHeader("WithCredentials"));
        QCOMPARE(signIn.attribute(QNetworkRequest::RedirectPolicyAttribute).toInt(),
                 int(QNetworkRequest::ManualRedirectPolicy));

        const QNetworkRequest service = buildFormRequest("https://a.example", headers, QString("tok"));
        QCOMPARE(service.rawHeader("Authorization"), QByteArray("Bearer tok"));
        const QNetworkRequest noCredentials =
            buildFormRequest("https://a.example", {{"WithCredentials", "false"}}, QString("tok"));
        QVERIFY(!noCredentials.hasRawHeader("Authorization"));
    }

    void tokenOnlyOverHttpsOrLoopback_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("carriesToken");
        QTest::newRow("https") << "https://acc.example/x.ashx" << true;
        QTest::newRow("loopback address") << "http://127.0.0.1:8080/x.ashx" << true;
        QTest::newRow("another loopback address") << "http://127.0.0.2/x.ashx" << true;
        QTest::newRow("localhost") << "http://LOCALHOST/x.ashx" << true;
        QTest::newRow("IPv6 loopback") << "http://[::1]/x.ashx" << true;
        QTest::newRow("plain http to a host") << "http://acc.example/x.ashx" << false;
        QTest::newRow("plain http to a network address") << "http://192.168.1.20/x.ashx" << false;
        QTest::newRow("localhost as a sub-domain") << "http://localhost.evil.example/x.ashx" << false;
        QTest::newRow("another scheme") << "ftp://127.0.0.1/x.ashx" << false;
    }
    void tokenOnlyOverHttpsOrLoopback()
    {
        QFETCH(QString, address);
        QFETCH(bool, carriesToken);
        const QNetworkRequest request = buildFormRequest(address, {{"WithCredentials", "true"}}, QString("tok"));
        QCOMPARE(request.hasRawHeader("Authorization"), carriesToken);
    }

    void tokenReplySignsInOnlyWithAnAccessToken_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("access");
        QTest::addColumn<QString>("refresh");
        QTest::addColumn<int>("expiresIn");
        // The session starts with refresh token "old" and a lifetime of 100.
        QTest::newRow("full") << QByteArray(R"({"access_token":"a","refresh_token":"r","expires_in":7200})") << true
                              << "a"
                              << "r" << 7200;
        QTest::newRow("empty access token is no sign-in")
            << QByteArray(R"({"access_token":"","expires_in":7200})") << false << ""
            << "old" << 100;
        QTest::newRow("no expires_in keeps it")
            << QByteArray(R"({"access_token":"a","refresh_token":"r"})") << true << "a"
            << "r" << 100;
        QTest::newRow("expires_in as text") << QByteArray(R"({"access_token":"a","expires_in":"7200"})") << true << "a"
                                            << "old" << 0;
        QTest::newRow("no access token changes nothing")
            << QByteArray(R"({"refresh_token":"r","error":"x"})") << false << ""
            << "old" << 100;
        QTest::newRow("non-string token is no sign-in") << QByteArray(R"({"access_token":5})") << false << ""
                                                        << "old" << 100;
    }
    void tokenReplySignsInOnlyWithAnAccessToken()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, signedIn);
        QFETCH(QString, access);
        QFETCH(QString, refresh);
        QFETCH(int, expiresIn);
        UserToken token;
        token.setRefreshToken("old");
        token.setExpiresIn(100);
        QCOMPARE(applyTokenReply(QJsonDocument::fromJson(reply).object(), token), signedIn);
        QCOMPARE(token.m_accessToken, access);
        QCOMPARE(token.m_refreshToken, refresh);
        QCOMPARE(token.m_expiresIn, expiresIn);
        QCOMPARE(token.m_tokenType, QString("bearer"));
    }

    void masksSecrets_data()
    {
        QTest::addColumn<QString>("masked");
        QTest::addColumn<QString>("expected");
        QTest::newRow("address") << SecretMask::address(QUrl("https://u:pw@a.example:8443/p?sceneid=s&access_token=t#f"))
                                 << "https://a.example:8443/p";
        QTest::newRow("json tokens")
            << SecretMask::jsonBody(R"({"access_token": "a\"b", "refresh_token":"r","expires_in":7200,"AuthCode":12})")
            << R"({"access_token": "******", "refresh_token":"******","expires_in":7200,"AuthCode":"******"})";
        QTest::newRow("json state") << SecretMask::jsonBody(R"({"state":"code1"})", {"state"})
                                    << R"({"state":"******"})";
        QTest::newRow("form") << SecretMask::formBody(
            "grant_type=authorization_code&code=x%2B&client_id=1&client_secret=k")
                              << "grant_type=authorization_code&code=******&client_id=1&client_secret=******";
        QTest::newRow("url") << SecretMask::url("https://a.example/p?x=1&access_token=tok#f")
                             << "https://a.example/p?x=1&access_token=***#f";
    }
    void masksSecrets()
    {
        QFETCH(QString, masked);
        QFETCH(QString, expected);
        QCOMPARE(masked, expected);
    }
};

QTEST_GUILESS_MAIN(TestFormRequest)
#include "tst_formrequest.moc"
