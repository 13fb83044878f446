/*
 * Checks the text shown for a failed sign-in reply by filling a ReplyValue by hand and passing it
 * to failureText or tokenReplyFailureText. A row gives the HTTP status, flag bits and body, and
 * the test derives the network error and the parsed JSON from them. An empty expected text means
 * that these functions have nothing to say and the page words the result itself.
 */
#include "replyvalue.h"
#include "signinreplies.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// What the sign-in pages tell the user about a reply, from the reply's value alone.
class TestSignInReplies : public QObject
{
    Q_OBJECT

    static bool hasResult(const QJsonObject &reply) { return reply.value(u"Result").isBool(); }

private slots:
    void failureTextSaysWhatFailedBeforeTheServiceJudged_data()
    {
        QTest::addColumn<bool>("tokenRequest");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("flags"); // 1 certificate refused, 2 too large, 4 timed out
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        const QString unreachable = "无法连接服务器，请检查网络";
        const QString certificate = "服务器证书不受信任";
        const QString unrecognised = "服务器返回了无法识别的数据";
        // Status 0 stands for no HTTP answer at all. These rows all carry a network error as well,
        // so the certificate and size rows show that those two flags outrank it, while a time-out
        // reads like a refused connection.
        QTest::newRow("connection refused") << false << 0 << 0 << QByteArray() << unreachable;
        QTest::newRow("timed out") << false << 0 << 4 << QByteArray() << unreachable;
        QTest::newRow("certificate refused") << false << 0 << 1 << QByteArray() << certificate;
        QTest::newRow("too large") << false << 0 << 2 << QByteArray() << unrecognised;
        QTest::newRow("200, not JSON") << false << 200 << 0 << QByteArray("<html/>") << unrecognised;
        QTest::newRow("200, JSON array") << false << 200 << 0 << QByteArray("[]") << unrecognised;
        // Parsing as an object is not enough: the caller's predicate must recognise it. {"x":1}
        // has no boolean Result, whereas {"Result":false} in the next row does and is left to the
        // page.
        QTest::newRow("200, object the page does not know")
            << false << 200 << 0 << QByteArray(R"({"x":1})") << unrecognised;
        QTest::newRow("200, recognised refusal") << false << 200 << 0 << QByteArray(R"({"Result":false})") << "";
        QTest::newRow("400, judged") << false << 400 << 0 << QByteArray("{}") << "";
        QTest::newRow("500: the service's fault") << false << 500 << 0 << QByteArray() << "服务器暂时不可用，请稍后再试";
        // The body here is a valid object, yet the text is the same as for the empty 500: for
        // these statuses the body does not matter.
        QTest::newRow("503: the service's fault") << false << 503 << 0 << QByteArray("{}") << "服务器暂时不可用，请稍后再试";
        QTest::newRow("token, usable") << true << 200 << 0 << QByteArray(R"({"access_token":"a","expires_in":60})")
                                       << "";
        QTest::newRow("token, empty access token")
            << true << 200 << 0 << QByteArray(R"({"access_token":""})") << unrecognised;
        QTest::newRow("token, unreachable") << true << 0 << 0 << QByteArray() << unreachable;
        const QString refused = "登录服务拒绝了本次登录，请稍后再试或更新客户端";
        // Of the OAuth error codes tried here, only invalid_grant is left to the page;
        // invalid_client and invalid_scope get the refusal text.
        QTest::newRow("token, invalid_grant: the page's own words")
            << true << 400 << 0 << QByteArray(R"({"error":"invalid_grant"})") << "";
        QTest::newRow("token, invalid_client") << true << 401 << 0 << QByteArray(R"({"error":"invalid_client"})")
                                               << refused;
        QTest::newRow("token, invalid_scope") << true << 400 << 0 << QByteArray(R"({"error":"invalid_scope"})")
                                              << refused;
        QTest::newRow("token, 400 without an error code") << true << 400 << 0 << QByteArray("{}") << "";
    }
    void failureTextSaysWhatFailedBeforeTheServiceJudged()
    {
        QFETCH(bool, tokenRequest);
        QFETCH(int, status);
        QFETCH(int, flags);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        ReplyValue reply;
        reply.status = status;
        // Each flag is one bit: 4 & 4 is non-zero and sets timedOut, while 4 & 1 and 4 & 2 leave
        // the other two false.
        reply.tlsFailure = flags & 1;
        reply.tooLarge = flags & 2;
        reply.timedOut = flags & 4;
        if (status == 0)
            reply.error =
                reply.timedOut ? QNetworkReply::OperationCanceledError : QNetworkReply::ConnectionRefusedError;
        reply.body = body;
        QJsonParseError parse;
        // An empty body fails to parse too, so jsonError is set for it and reply.object stays as
        // it was constructed.
        const QJsonDocument document = QJsonDocument::fromJson(body, &parse);
        reply.jsonError = parse.error;
        if (document.isObject())
            reply.object = document.object();
        // The token variant takes no predicate: what makes a token reply usable is fixed, while
        // the other replies differ from page to page.
        QCOMPARE(tokenRequest ? SignIn::tokenReplyFailureText(reply) : SignIn::failureText(reply, hasResult), text);
    }
};

QTEST_GUILESS_MAIN(TestSignInReplies)
#include "tst_signinreplies.moc"
