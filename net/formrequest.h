#pragma once

#include <QList>
#include <QMap>
#include <QNetworkRequest>
#include <QString>

#include <optional>
#include <utility>

// How the client describes and encodes its form requests: header and field maps ordered by key (QString's
// ordering compares UTF-16 code units, so upper-case names sort before lower-case ones).
using HeaderMap = QMap<QString, QString>;
using FormFields = QMap<QString, QString>;

// UTF-8 bytes of the value with every byte outside A-Z a-z 0-9 - . _ ~ written as %XX (upper-case hex).
QByteArray percentEncoded(const QString &value);
// key=value pairs in ascending key order, joined by "&".
QByteArray encodeForm(const FormFields &fields);
// The same encoding for a body whose field order is fixed by its caller.
QByteArray encodeFormInOrder(const QList<std::pair<QString, QString>> &fields);

// A request for the trimmed, leniently parsed address. Walks the header map: "user-agent" and "Content-Type"
// set the standard headers; "WithCredentials" = "true" adds "Authorization: Bearer <token>" only when an
// access token is given (the session service's requests) and the address is https or loopback, otherwise nothing. Redirects are never followed:
// a 302 comes back as the reply. The sender adds the transfer time-out.
QNetworkRequest buildFormRequest(const QString &address, const HeaderMap &headers,
                                 const std::optional<QString> &accessToken = std::nullopt);
