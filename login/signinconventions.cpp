/*
 * Holds the steps around a sign-in request: finding the address, checking that secrets may go
 * there, building headers, then reading, logging and judging the reply. The address check belongs
 * before sending. Afterwards readReply() yields the value that logReply() and the failure text
 * functions inspect without changing it.
 */
#include "signinconventions.h"

#include "endpoints.h"
#include "failuretexts.h"
#include "logging.h"
#include "replyvalue.h"
#include "secretmask.h"
#include "siterules.h"
#include "tokenreply.h"
#include "verdomessagebox.h"

namespace SignIn {

static const QString requestName = QStringLiteral("sign-in request");

ReplyValue readReply(QNetworkReply *reply)
{
    // The leading "::" names the global function that takes a log category, not this wrapper.
    return ::readReply(reply, lcLogin, requestName);
}

QString addressOrReport(const QString &endpointKey)
{
    const QString address = getEndpointUrl(endpointKey);
    // The box only informs; the empty result is still returned, and the caller has to stop on it.
    if (address.isEmpty())
        showErrorBox(QStringLiteral("错误"), QStringLiteral("请求地址不能为空"));
    return address;
}

HeaderMap headers(const QString &withCredentials)
{
    HeaderMap map{{QStringLiteral("user-agent"), QLatin1String(userAgent)},
                  {QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded")}};
    if (!withCredentials.isEmpty())
        map.insert(QStringLiteral("WithCredentials"), withCredentials);
    return map;
}

bool logReply(const ReplyValue &reply, const QString &failureText, const QString &statusPrefix, bool logBody)
{
    if (reply.reportsError())
        qCDebug(lcLogin).noquote() << failureText << reply.errorText;
    // False means only that nothing was settled here, not that the request succeeded; a missing
    // response and a status such as 500 both end this way.
    if (!reply.hasResponse())
        return false;
    qCDebug(lcLogin).noquote() << statusPrefix + QStringLiteral("HttpStatusCode:") << reply.status;

    switch (reply.status) {
    case 400:
        qCDebug(lcLogin) << "resolve Json failed";
        return true;
    case 302:
        qCDebug(lcLogin).noquote() << reply.redirectTarget.toString();
        return true;
    case 200:
        if (logBody)
            qCDebug(lcLogin).noquote() << "readAll: " << SecretMask::jsonBody(QString::fromUtf8(reply.body));
        if (!reply.isJson()) {
            qCDebug(lcLogin).noquote() << "解析接口返回值失败。" << reply.jsonError;
            return true;
        }
        return false;
    default:
        return false;
    }
}

QString failureText(const ReplyValue &reply, bool (*recognised)(const QJsonObject &))
{
    // Tested first, because a refused certificate also leaves no HTTP response and would otherwise
    // be told as an unreachable service.
    if (reply.tlsFailure)
        return FailureText::untrustedCertificate();
    // A null "recognised" skips this check; with one given, a 200 reply without a JSON object
    // fails it as well.
    if (reply.status == 200 && recognised && !(reply.object && recognised(*reply.object))) {
        logUnusableReply(lcLogin, requestName, reply);
        return FailureText::unrecognised();
    }
    if (reply.tooLarge)
        return FailureText::unrecognised();
    if (!reply.hasResponse())
        return FailureText::unreachable();
    if (reply.status >= 500)
        return FailureText::serviceUnavailable();
    // Other statuses, such as 404, yield no text here and are left to the caller.
    return {};
}

QString tokenReplyFailureText(const ReplyValue &reply)
{
    // A general failure takes precedence; the OAuth error is looked at only when there is none.
    if (const QString failure = failureText(reply, isUsableTokenReply); !failure.isEmpty())
        return failure;
    // RFC 6749 5.2: "invalid_grant" is the user's (a wrong password, a used code); the others are the client's.
    const QString error = reply.object ? reply.object->value(u"error").toString() : QString();
    // A 400 with "invalid_client" is reported as refused, while "invalid_grant" or a missing error
    // text gives an empty result, so the caller words it.
    if ((reply.status == 400 || reply.status == 401) && !error.isEmpty() && error != u"invalid_grant")
        return FailureText::signInRefused();
    return {};
}

bool maySendSecretsTo(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::TolerantMode);
    if (isSecureOrLoopback(url))
        return true;
    // Only the host is logged, which keeps the path and query out of the log.
    qCWarning(lcLogin).noquote() << "sign-in stopped: the service address is not https:" << url.host();
    return false;
}

} // namespace SignIn
