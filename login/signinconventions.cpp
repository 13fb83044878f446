#include "signinconventions.h"

#include "endpoints.h"
#include "logging.h"
#include "secretmask.h"
#include "verdomessagebox.h"

#include <QJsonDocument>
#include <QNetworkReply>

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

Reply readReply(QNetworkReply *reply, const QString &failureText, const QString &statusPrefix, bool logBody)
{
    Reply result;
    if (reply->errorString() != u"Unknown error")
        qCDebug(lcLogin).noquote() << failureText << reply->errorString();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return result;
    result.status = status.toInt();
    qCDebug(lcLogin).noquote() << statusPrefix + QStringLiteral("HttpStatusCode:") << result.status;

    switch (result.status) {
    case 400:
        qCDebug(lcLogin) << "resolve Json failed";
        result.handled = true;
        break;
    case 302:
        qCDebug(lcLogin).noquote() << reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl().toString();
        result.handled = true;
        break;
    case 200: {
        const QByteArray body = reply->readAll();
        if (logBody)
            qCDebug(lcLogin).noquote() << "readAll: " << SecretMask::jsonBody(QString::fromUtf8(body));
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(body, &error);
        if (error.error != QJsonParseError::NoError) {
            qCDebug(lcLogin).noquote() << "解析接口返回值失败。" << error.error;
            result.handled = true;
        } else if (document.isObject()) {
            result.object = document.object();
        }
        break;
    }
    default:
        break;
    }
    return result;
}

} // namespace SignIn
