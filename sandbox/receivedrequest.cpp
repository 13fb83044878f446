/*
 * Copies an incoming HTTP request into a plain value and answers questions about that copy. The
 * constructor takes over method, path, query, headers and body, so the copy stays usable after the
 * server's request object is gone. The readers parse the stored text anew on each call and change
 * nothing, so their order does not matter.
 */
#include "receivedrequest.h"

#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
#include <QHttpHeaders>
#endif

namespace {

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    case QHttpServerRequest::Method::Connect:
        return "CONNECT";
    case QHttpServerRequest::Method::Trace:
        return "TRACE";
    default:
        return "UNKNOWN";
    }
}

} // namespace

// The path is decoded for comparing and routing, but the query stays encoded: an encoded "&" or
// "=" inside a value must not be mistaken for a separator when QUrlQuery splits it.
ReceivedRequest::ReceivedRequest(const QHttpServerRequest &request)
    : method(methodName(request.method()))
    , path(request.url().path(QUrl::FullyDecoded))
    , query(request.url().query(QUrl::FullyEncoded))
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    , headers(request.headers().toListOfPairs())
#else
    , headers(request.headers())
#endif
    , body(request.body())
{
}

QByteArray ReceivedRequest::header(const QByteArray &name) const
{
    for (const Header &header : headers) {
        // A header sent twice yields its first value.
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return {};
}

QString ReceivedRequest::queryValue(const QString &name) const
{
    return QUrlQuery(query).queryItemValue(name, QUrl::FullyDecoded);
}

bool ReceivedRequest::hasQueryItem(const QString &name) const
{
    return QUrlQuery(query).hasQueryItem(name);
}

QHash<QString, QString> ReceivedRequest::formFields() const
{
    QHash<QString, QString> fields;
    for (const QByteArray &pair : body.split('&')) {
        if (pair.isEmpty())
            continue;
        // Only the first "=" separates, so "a=b=c" gives field "a" the value "b=c"; without "="
        // the value is empty.
        const qsizetype equals = pair.indexOf('=');
        const QByteArray name = equals < 0 ? pair : pair.left(equals);
        QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
        // This must come before percent-decoding: "1%2B1+2" turns into "1%2B1 2" and then "1+1 2",
        // which keeps the encoded plus.
        value.replace('+', ' ');
        fields.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(name)),
                      QString::fromUtf8(QByteArray::fromPercentEncoding(value)));
    }
    return fields;
}

QJsonObject ReceivedRequest::toJson() const
{
    QJsonArray headerList;
    // Pairs in an array, unlike object keys, keep repeated headers and their order.
    for (const Header &header : headers)
        headerList.append(QJsonArray{QString::fromLatin1(header.first), QString::fromLatin1(header.second)});
    return QJsonObject{{"method", QString::fromLatin1(method)},
                       {"path", path},
                       {"query", query},
                       {"headers", headerList},
                       {"bodyBase64", QString::fromLatin1(body.toBase64())}};
}
