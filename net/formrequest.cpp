/*
 * Turns field lists into form bodies and header maps into network requests. Both encoders end in
 * encodeFormInOrder(), so they differ only in where the field order comes from. The access token
 * is attached last, once the whole header map has been walked and the parsed address checked.
 */
#include "formrequest.h"

#include "logging.h"
#include "siterules.h"

#include <QUrl>

QByteArray percentEncoded(const QString &value)
{
    // QUrl's encoding leaves exactly the unreserved characters as they are and writes upper-case hex.
    return QUrl::toPercentEncoding(value);
}

QByteArray encodeFormInOrder(const QList<std::pair<QString, QString>> &fields)
{
    QByteArray body;
    for (const auto &[key, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        // Only the value is escaped, so keys must be plain names. The pairs (a, "b c") and (d, "")
        // give "a=b%20c&d=".
        body += key.toUtf8() + '=' + percentEncoded(value);
    }
    return body;
}

QByteArray encodeForm(const FormFields &fields)
{
    QList<std::pair<QString, QString>> ordered;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        ordered.append({it.key(), it.value()});
    return encodeFormInOrder(ordered);
}

QNetworkRequest buildFormRequest(const QString &address, const HeaderMap &headers,
                                 const std::optional<QString> &accessToken)
{
    QNetworkRequest request(QUrl(address.trimmed(), QUrl::TolerantMode));
    bool wantsToken = false;
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        // Names are compared with their case, and an entry that matches none of these branches is
        // left out of the request.
        if (it.key() == u"user-agent")
            request.setHeader(QNetworkRequest::UserAgentHeader, it.value());
        else if (it.key() == u"Content-Type")
            request.setHeader(QNetworkRequest::ContentTypeHeader, it.value());
        else if (it.key() == u"WithCredentials" && it.value() == u"true" && accessToken)
            wantsToken = true;
    }
    // The token never crosses a network in the clear, whatever the endpoint tables say.
    if (wantsToken && isSecureOrLoopback(request.url()))
        request.setRawHeader("Authorization", QStringLiteral("Bearer %1").arg(*accessToken).toUtf8());
    else if (wantsToken)
        qCWarning(lcService).noquote() << "no token sent over plain http to" << request.url().host();
    // The target stays on the reply, where readReply() picks it up as redirectTarget.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}
