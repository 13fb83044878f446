#include "replyvalue.h"

#include <QJsonDocument>

ReplyValue readReply(QNetworkReply *reply)
{
    ReplyValue value;
    value.error = reply->error();
    value.errorText = reply->errorString();
    // Nothing in the program aborts its own requests, so a cancelled one is one whose transfer time-out ran out.
    value.timedOut = value.error == QNetworkReply::OperationCanceledError;
    value.tlsFailure = value.error == QNetworkReply::SslHandshakeFailedError;
    value.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    value.redirectTarget = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    value.body = reply->readAll();

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(value.body, &parseError);
    value.jsonError = parseError.error;
    if (document.isObject())
        value.object = document.object();
    return value;
}
