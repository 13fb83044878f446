#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>

#include <utility>

class QHttpServerRequest;
class QJsonObject;

// One request as the sandbox received it: what tests read back and what the handlers answer.
class ReceivedRequest
{
public:
    using Header = std::pair<QByteArray, QByteArray>;

    ReceivedRequest() = default;
    explicit ReceivedRequest(const QHttpServerRequest &request);

    QByteArray method;     // "GET", "POST", ...
    QString path;          // fully decoded, as sent (letter case kept)
    QString query;         // encoded, as sent, without "?"
    QList<Header> headers; // in the order sent
    QByteArray body;       // exact bytes

    // Header value by case-insensitive name; empty when absent.
    QByteArray header(const QByteArray &name) const;
    // Decoded value of a query parameter; empty when absent.
    QString queryValue(const QString &name) const;
    bool hasQueryItem(const QString &name) const;
    // Fields of an application/x-www-form-urlencoded body, decoded ("+" is a space).
    QHash<QString, QString> formFields() const;
    // The path in lower case, for routing (the service's servers ignore letter case).
    QString routePath() const { return path.toLower(); }

    // The form the test API hands out: the body in Base64 so every byte survives.
    QJsonObject toJson() const;
};

Q_DECLARE_METATYPE(ReceivedRequest)
