#include "clientfixture.h"
#include "globaldata.h"
#include "signinservice.h"
#include "verdoservice.h"

#include "buildconfig.h"

#include <QImage>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

// Signing in without a window: what each way sends, and how it ends.
class TestSignInService : public QObject
{
    Q_OBJECT

    using Step = SignInService::Step;

    static QByteArray client() { return QByteArray("client_id=") + BuildConfig::clientId; }
    static QByteArray secret() { return QByteArray("client_secret=") + BuildConfig::oauthClientSecret; }

private slots:
    // Every way ends with the session's token, and each token request keeps its own form byte for byte.
    void everyWayEndsWithTheSessionToken_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("password") << "password";
        QTest::newRow("SMS code") << "sms";
        QTest::newRow("QR code") << "qr";
    }
    void everyWayEndsWithTheSessionToken()
    {
        QFETCH(QString, way);
        ClientFixture fixture;
        GlobalData data(fixture.dataDir());
        SignInService service(data);
        service.setPollInterval(100);
        QSignalSpy signedIn(&service, &SignInService::signedIn);
        QSignalSpy failed(&service, &SignInService::failed);
        QByteArray expected;

        if (way == "password") {
            service.signInWithPassword("13800000000", "demo123", true);
            expected = client() + '&' + secret() + "&grant_type=password&password=demo123&username=13800000000";
        } else if (way == "sms") {
            QSignalSpy sent(&service, &SignInService::smsCodeSent);
            service.sendSmsCode("13800000000");
            QTRY_COMPARE(sent.size(), 1);
            service.signInWithSmsCode("13800000000", fixture.server.lastSmsCode());
        } else {
            QSignalSpy picture(&service, &SignInService::qrPicture);
            service.startQrSignIn();
            QTRY_COMPARE(picture.size(), 1);
            QVERIFY(!picture.at(0).at(0).value<QImage>().isNull());
            const QString scene = fixture.server.requestsTo("/api/qrcodeproxy.ashx").value(0).queryValue("sceneid");
            QVERIFY(fixture.server.confirmScene(scene, "13800000000"));
        }
        QTRY_COMPARE(signedIn.size(), 1);
        QCOMPARE(failed.size(), 0);
        QVERIFY(!signedIn.at(0).at(0).value<UserToken>().m_accessToken.isEmpty());

        const QByteArray body = fixture.server.requestsTo("/v2/oauth/token").value(0).body;
        const QByteArray code =
            QUrl::toPercentEncoding(fixture.server.requestsTo("/v2/oauth/token").value(0).formFields().value("code"));
        if (way == "sms")
            expected = client() + '&' + secret() + "&code=" + code + "&grant_type=authorization_code&redirect_uri=";
        if (way == "qr")
            expected =
                "grant_type=authorization_code&code=" + code + '&' + client() + '&' + secret() + "&redirect_uri=";
        QCOMPARE(body, expected);
        if (way == "password") {
            // Kept as sent, and remembered as asked.
            QCOMPARE(data.m_userName, QString("13800000000"));
            QCOMPARE(data.m_password, QString("demo123"));
            QVERIFY(data.m_bRememberPwd);
        }
    }

    // The connections opened while the user reads the dialog are the ones signing in and the session use: no
    // handshake on their way. Opening them again while they are open adds none.
    void connectionsOpenedEarlyCarryTheRequests()
    {
        ClientFixture fixture;
        GlobalData data(fixture.dataDir());
        QNetworkAccessManager network;
        SignInService service(data, &network);
        // The token endpoint and the session's share the sandbox's one host: the larger count of the two.
        constexpr int opened = 3;
        service.warmUp();
        // Qt 6.4 opens each one asked for; 6.8 may serve the three with fewer.
        QTRY_VERIFY(fixture.server.connectionsAccepted() >= 1);
        QVERIFY(fixture.server.requests().isEmpty());
        service.warmUp();

        QSignalSpy signedIn(&service, &SignInService::signedIn);
        service.signInWithPassword("13800000000", "demo123", false);
        QTRY_COMPARE(signedIn.size(), 1);
        VerdoService session(SessionState{.token = signedIn.at(0).at(0).value<UserToken>()}, &network);
        QSignalSpy sets(&session, &VerdoService::accountSetsChanged);
        session.requestAccountSetList();
        QTRY_COMPARE(sets.size(), 1);
        // Neither signing in nor the session opened one of its own.
        QVERIFY(fixture.server.connectionsAccepted() <= opened);
    }

    // A step that cannot go out says so under its own name, and nothing is sent.
    void stepsThatCannotGoOutFailByName_data()
    {
        QTest::addColumn<QString>("endpoint"); // pointed at an address outside this machine, in the clear
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("text");
        const QString insecure = "服务地址不安全（未使用 HTTPS），已停止登录";
        QTest::newRow("password over http") << "Account.signInUrl" << int(Step::PasswordGrant) << insecure;
        QTest::newRow("SMS sign-in before a code was sent")
            << "" << int(Step::SmsSignIn) << "验证码发送失败，请稍后重试";
        QTest::newRow("QR scene without an address")
            << "Account.wxQrTokenUrl" << int(Step::QrScene) << "请求地址不能为空";
    }
    void stepsThatCannotGoOutFailByName()
    {
        QFETCH(QString, endpoint);
        QFETCH(int, step);
        QFETCH(QString, text);
        ClientFixture fixture;
        if (!endpoint.isEmpty())
            fixture.setEndpoint(endpoint, Step(step) == Step::QrScene ? QString() : "http://192.0.2.1/v2/oauth/token");
        GlobalData data(fixture.dataDir());
        SignInService service(data);
        QSignalSpy failed(&service, &SignInService::failed);
        switch (Step(step)) {
        case Step::PasswordGrant:
            service.signInWithPassword("13800000000", "demo123", false);
            break;
        case Step::SmsSignIn:
            service.signInWithSmsCode("13800000000", "000000");
            break;
        default:
            service.startQrSignIn();
            break;
        }
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(0).value<Step>(), Step(step));
        QCOMPARE(failed.at(0).at(1).toString(), text);
        QVERIFY(fixture.server.requests().isEmpty());
    }

    // A code nobody confirms is over after its lifetime: its polling stops, the service says so once, and a
    // fresh code polls for its own scene.
    void unconfirmedCodeExpiresAndItsPollingStops()
    {
        ClientFixture fixture;
        GlobalData data(fixture.dataDir());
        SignInService service(data);
        service.setPollInterval(50);
        service.setCodeLifetime(400);
        const auto checksOf = [&fixture](const QString &scene) {
            const QList<ReceivedRequest> checks = fixture.server.requestsTo("/api/wxLoginScanedForClient.ashx");
            return std::count_if(checks.cbegin(), checks.cend(), [&scene](const ReceivedRequest &check) {
                return check.queryValue("sceneid") == scene;
            });
        };
        const auto sceneOf = [&fixture](qsizetype index) {
            return fixture.server.requestsTo("/api/qrcodeproxy.ashx").value(index).queryValue("sceneid");
        };
        QSignalSpy expired(&service, &SignInService::qrCodeExpired);
        service.startQrSignIn();
        QTRY_COMPARE(expired.size(), 1);
        const QString first = sceneOf(0);
        const qsizetype firstChecks = checksOf(first);
        QVERIFY(firstChecks >= 2);

        QSignalSpy picture(&service, &SignInService::qrPicture);
        service.startQrSignIn();
        QTRY_COMPARE(picture.size(), 1);
        const QString second = sceneOf(1);
        QVERIFY(second != first);
        QTRY_VERIFY(checksOf(second) >= 2);
        QCOMPARE(checksOf(first), firstChecks);
        QCOMPARE(expired.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSignInService)
#include "tst_signinservice.moc"
