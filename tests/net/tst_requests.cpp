#include "backoff.h"
#include "clientfixture.h"
#include "formrequest.h"
#include "logging.h"
#include "replyvalue.h"
#include "requestsender.h"
#include "startup.h"

#include <QSignalSpy>
#include <QTest>

class TestRequests : public QObject
{
    Q_OBJECT

    // Sends one GET to the sandbox and reads its reply.
    static ReplyValue fetch(const ClientFixture &fixture, const QString &path, int transferTimeoutMs)
    {
        QObject owner;
        RequestSender sender(&owner);
        sender.setTransferTimeout(transferTimeoutMs);
        QNetworkReply *reply = sender.get(buildFormRequest(fixture.server.baseUrl().toString() + path, {}));
        QSignalSpy finished(reply, &QNetworkReply::finished);
        [&] { QVERIFY(finished.wait(transferTimeoutMs + 10000)); }();
        return readReply(reply, lcApp, QStringLiteral("test request"));
    }

private slots:
    // The program speaks Chinese, Qt's own texts included: "no error" must be told by its code, not its words.
    void initTestCase() { Startup::installQtTranslations(*QCoreApplication::instance()); }

    void backoffDelaysGrowByTheFactorUpToTheCap_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("factor");
        QTest::addColumn<int>("cap");
        QTest::addColumn<int>("maxRetries");
        QTest::addColumn<QList<int>>("delays");
        QTest::addColumn<bool>("exhaustedAfter");
        QTest::newRow("doubling, a few tries") << 500 << 2 << 4000 << 4 << QList<int>{500, 1000, 2000, 4000} << true;
        QTest::newRow("capped, without end") << 1000 << 2 << 30000 << Backoff::unlimited
                                             << QList<int>{1000, 2000, 4000, 8000, 16000, 30000, 30000} << false;
        QTest::newRow("constant") << 5000 << 1 << 5000 << Backoff::unlimited << QList<int>{5000, 5000, 5000} << false;
        QTest::newRow("cap below the first delay") << 800 << 3 << 300 << 2 << QList<int>{300, 300} << true;
        QTest::newRow("no overflow") << 1 << 1000 << 2000000000 << Backoff::unlimited
                                     << QList<int>{1, 1000, 1000000, 1000000000, 2000000000, 2000000000} << false;
    }
    void backoffDelaysGrowByTheFactorUpToTheCap()
    {
        QFETCH(int, first);
        QFETCH(int, factor);
        QFETCH(int, cap);
        QFETCH(int, maxRetries);
        QFETCH(QList<int>, delays);
        QFETCH(bool, exhaustedAfter);
        Backoff backoff(first, factor, cap, maxRetries);
        for (int round = 0; round < 2; ++round) {
            QList<int> seen;
            for (qsizetype i = 0; i < delays.size(); ++i) {
                QVERIFY(!backoff.exhausted());
                seen << backoff.nextDelay();
            }
            QCOMPARE(seen, delays);
            QCOMPARE(backoff.exhausted(), exhaustedAfter);
            backoff.reset(); // a success: the next failure starts from the first delay again
        }
    }

    void retryLaterStopsWhenExhausted()
    {
        QObject context;
        Backoff backoff(5, 2, 20, 3);
        int runs = 0;
        std::function<void()> retry = [&] {
            ++runs;
            backoff.retryLater(&context, retry);
        };
        QVERIFY(backoff.retryLater(&context, retry));
        QTRY_VERIFY(backoff.exhausted());
        QTRY_COMPARE(runs, 3);
        QVERIFY(!backoff.retryLater(&context, retry));
    }

    void everyRequestGetsATransferTimeout()
    {
        QObject owner;
        RequestSender sender(&owner);
        const QNetworkRequest plain(QUrl("http://127.0.0.1:9/"));
        std::unique_ptr<QNetworkReply> reply(sender.get(plain));
        QCOMPARE(reply->request().transferTimeout(), sender.transferTimeout());
        std::unique_ptr<QNetworkReply> posted(sender.post(plain, "a=1"));
        QCOMPARE(posted->request().transferTimeout(), sender.transferTimeout());

        QNetworkRequest icon = plain;
        icon.setTransferTimeout(10000); // a request's own time-out wins
        std::unique_ptr<QNetworkReply> iconReply(sender.get(icon));
        QCOMPARE(iconReply->request().transferTimeout(), 10000);
    }

    void pendingRepliesAreForgottenOnceTaken()
    {
        enum Kind { First, Second };
        ClientFixture fixture;
        QObject owner;
        PendingRequests<Kind> requests(&owner);
        const QNetworkRequest request(fixture.server.baseUrl());
        std::unique_ptr<QNetworkReply> first(requests.get(request, First));
        std::unique_ptr<QNetworkReply> second(requests.post(request, {}, Second));
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.take(second.get()), std::optional<Kind>(Second));
        QCOMPARE(requests.take(first.get()), std::optional<Kind>(First));
        QVERIFY(!requests.take(first.get()));
        QCOMPARE(requests.size(), 0);
    }

    void readsWhatTheReplyBrought_data()
    {
        Fault dropEveryTime = Fault::drop();
        dropEveryTime.times = 0; // the network layer tries a dropped GET once more
        QTest::addColumn<std::optional<Fault>>("fault");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("isJson");
        QTest::addColumn<bool>("isObject");
        QTest::addColumn<bool>("reportsError");
        QTest::addColumn<int>("error");
        QTest::newRow("object") << std::optional<Fault>(Fault::reply(200, R"({"a":1})")) << 200 << true << true << false
                                << int(QNetworkReply::NoError);
        QTest::newRow("array") << std::optional<Fault>(Fault::reply(200, "[1]")) << 200 << true << false << false
                               << int(QNetworkReply::NoError);
        QTest::newRow("not json") << std::optional<Fault>(Fault::reply(200, "<html>x</html>")) << 200 << false << false
                                  << false << int(QNetworkReply::NoError);
        QTest::newRow("400 with a body") << std::optional<Fault>(Fault::reply(400, R"({"error":"invalid_grant"})"))
                                         << 400 << true << true << true
                                         << int(QNetworkReply::ProtocolInvalidOperationError);
        QTest::newRow("500") << std::optional<Fault>(Fault::reply(500, "{}")) << 500 << true << true << true
                             << int(QNetworkReply::InternalServerError);
        QTest::newRow("302 is not followed")
            << std::optional<Fault>(Fault::reply(302)) << 302 << false << false << false << int(QNetworkReply::NoError);
        QTest::newRow("dropped") << std::optional<Fault>(dropEveryTime) << 0 << false << false << true
                                 << int(QNetworkReply::RemoteHostClosedError);
    }
    void readsWhatTheReplyBrought()
    {
        QFETCH(std::optional<Fault>, fault);
        QFETCH(int, status);
        QFETCH(bool, isJson);
        QFETCH(bool, isObject);
        QFETCH(bool, reportsError);
        QFETCH(int, error);
        ClientFixture fixture;
        fixture.server.queueFault("/v2/api/userInfo", *fault);
        const ReplyValue reply = fetch(fixture, "/v2/api/userInfo", 5000);
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.hasResponse(), status != 0);
        QCOMPARE(reply.isJson(), isJson);
        QCOMPARE(reply.object.has_value(), isObject);
        QCOMPARE(reply.reportsError(), reportsError);
        QCOMPARE(int(reply.error), error);
        QCOMPARE(reply.body, status ? fault->body : QByteArray());
        QVERIFY(!reply.timedOut);
        QVERIFY(!reply.tlsFailure);
    }

    void unansweredRequestTimesOut()
    {
        ClientFixture fixture;
        fixture.server.queueFault("/v2/api/userInfo", Fault::delay(20000));
        const ReplyValue reply = fetch(fixture, "/v2/api/userInfo", 300);
        QVERIFY(reply.timedOut);
        QVERIFY(!reply.hasResponse());
        QVERIFY(reply.reportsError());
        QVERIFY(!reply.tlsFailure);
    }

    void untrustedCertificateIsATlsFailure()
    {
        SandboxOptions tls;
        tls.tls = true;
        ClientFixture fixture(tls);
        QVERIFY(fixture.isReady());
        const ReplyValue reply = fetch(fixture, "/v2/api/userInfo", 5000);
        QVERIFY(reply.tlsFailure);
        QVERIFY(!reply.timedOut);
        QVERIFY(!reply.hasResponse());
        QVERIFY(reply.reportsError());
        QCOMPARE(fixture.server.requestsTo("/v2/api/userInfo").size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestRequests)
#include "tst_requests.moc"
