#include "signinconventions.h"

#include "endpoints.h"
#include "failuretexts.h"
#include "logging.h"
#include "replyvalue.h"
#include "secretmask.h"
#include "tokenreply.h"
#include "verdomessagebox.h"

namespace SignIn {

QString addressOrReport(const QString &endpointKey)
{
    const QString address = getEndpointUrl(endpointKey);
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
    if (reply.tlsFailure)
        return FailureText::untrustedCertificate();
    const bool unrecognised = reply.tooLarge || (reply.status == 200 && !(reply.object && recognised(*reply.object)));
    if (unrecognised)
        return FailureText::unrecognised();
    if (!reply.hasResponse())
        return FailureText::unreachable();
    return {};
}

QString tokenReplyFailureText(const ReplyValue &reply)
{
    return failureText(reply, isUsableTokenReply);
}

} // namespace SignIn
