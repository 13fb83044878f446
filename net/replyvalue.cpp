/*
 * Turns a finished network reply into a plain value and words its failures for the log.
 * markTooLarge() leaves a property on the reply that readReply() looks up later, which is how a
 * size abort is told from a time-out. readReply() fills the value first and logs last, because
 * failure() works from the filled fields.
 */
#include "replyvalue.h"

#include "secretmask.h"

#include <QJsonDocument>
#include <QMetaEnum>

static const char tooLargeProperty[] = "verdoTooLarge";

void markTooLarge(QNetworkReply *reply)
{
    reply->setProperty(tooLargeProperty, true);
}

QString logExcerpt(const QByteArray &body)
{
    constexpr qsizetype limit = 1024;
    if (body.size() <= limit)
        return QString::fromUtf8(body);
    // The cut counts bytes, so it can split a multi-byte character, whose remains decode to a
    // replacement character. A body of 3000 bytes ends in "… (3000 bytes)".
    return QString::fromUtf8(body.left(limit)) + QStringLiteral("… (%1 bytes)").arg(body.size());
}

QString ReplyValue::failure() const
{
    // Size and time-out come before the general cases: both carry the cancel error, which would
    // otherwise be logged as a mere network error.
    if (tooLarge)
        return QStringLiteral("reply larger than its size cap");
    if (timedOut)
        return QStringLiteral("no answer in time");
    if (!hasResponse())
        return QStringLiteral("network error ")
               + QLatin1String(QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error));
    QString text = QStringLiteral("HTTP %1").arg(status);
    // An OAuth error code says why a token request was refused (RFC 6749 5.2); it is no secret.
    if (const QString code = object ? object->value(u"error").toString().left(64) : QString(); !code.isEmpty())
        text += QStringLiteral(" ") + code;
    if (redirectTarget.isValid())
        text += QStringLiteral(" to ") + SecretMask::address(redirectTarget);
    return text;
}

static void logFailure(LogCategory category, const QString &request, const ReplyValue &reply,
                       const QString &failure)
{
    qCWarning(category).noquote() << request << "failed:" << SecretMask::address(reply.url) << "-" << failure;
}

void logUnusableReply(LogCategory category, const QString &request, const ReplyValue &reply)
{
    logFailure(category, request, reply,
               reply.failure() + QStringLiteral(", reply not understood (%1 bytes)").arg(reply.body.size()));
}

ReplyValue readReply(QNetworkReply *reply, LogCategory category, const QString &request)
{
    ReplyValue value;
    value.url = reply->url();
    value.error = reply->error();
    value.errorText = reply->errorString();
    value.tooLarge = reply->property(tooLargeProperty).toBool();
    // The program aborts its own requests only for their size; any other cancelled one ran out of time.
    value.timedOut = value.error == QNetworkReply::OperationCanceledError && !value.tooLarge;
    value.tlsFailure = value.error == QNetworkReply::SslHandshakeFailedError;
    // A reply aborted for size may already have brought a 200 in its headers; the 0 keeps
    // succeeded() false for it. Without a status attribute toInt() gives 0 as well.
    value.status = value.tooLarge ? 0 : reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    value.redirectTarget = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (!value.tooLarge)
        value.body = reply->readAll();

    QJsonParseError parseError;
    // An empty body is a parse error. A JSON array parses, so isJson() is true while object stays
    // empty.
    const QJsonDocument document = QJsonDocument::fromJson(value.body, &parseError);
    value.jsonError = parseError.error;
    if (document.isObject())
        value.object = document.object();
    if (!value.succeeded())
        logFailure(category, request, value, value.failure());
    return value;
}
