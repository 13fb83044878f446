/*
 * Condenses a finished network reply into a plain value that tells an oversized reply, a timeout
 * and a TLS failure apart. The size verdict travels as a property on the reply, so markTooLarge()
 * has to run before the abort, which emits finished() at once.
 */
#include "replyvalue.h"

#include <QJsonDocument>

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
    // The cut counts bytes, so it can split a UTF-8 character, which then shows as a replacement
    // character.
    return QString::fromUtf8(body.left(limit)) + QStringLiteral("… (%1 bytes)").arg(body.size());
}

ReplyValue readReply(QNetworkReply *reply)
{
    ReplyValue value;
    value.error = reply->error();
    value.errorText = reply->errorString();
    value.tooLarge = reply->property(tooLargeProperty).toBool();
    // The program aborts its own requests only for their size; any other cancelled one ran out of time.
    value.timedOut = value.error == QNetworkReply::OperationCanceledError && !value.tooLarge;
    value.tlsFailure = value.error == QNetworkReply::SslHandshakeFailedError;
    value.status = value.tooLarge ? 0 : reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    value.redirectTarget = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (!value.tooLarge)
        value.body = reply->readAll();

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(value.body, &parseError);
    value.jsonError = parseError.error;
    // A valid JSON array leaves the object empty without a parse error.
    if (document.isObject())
        value.object = document.object();
    return value;
}
