#pragma once

#include "formrequest.h"

#include <QJsonObject>
#include <QString>

#include <optional>

class QNetworkReply;

// What the three sign-in pages share: their request headers and the first steps of reading a reply.
namespace SignIn {

inline constexpr char userAgent[] = "verdoClient";

// The address of an endpoint key; when it resolves to nothing, the error box says so and the result is empty.
QString addressOrReport(const QString &endpointKey);

// "user-agent" and "Content-Type", plus "WithCredentials" when given (it adds nothing to a sign-in request).
HeaderMap headers(const QString &withCredentials = {});

struct Reply
{
    int status = 0;                    // 0: no HTTP response (transport or certificate failure)
    bool handled = false;              // 400, 302 or a body that is not JSON: logged, nothing more to do
    std::optional<QJsonObject> object; // status 200 with a JSON object
};

// Logs the failure text with the error string, the status line, and for 400, 302 and unparsable bodies what
// the conventions say; reads and parses a 200 body. With logBody the body is logged first, secrets masked.
Reply readReply(QNetworkReply *reply, const QString &failureText, const QString &statusPrefix, bool logBody = false);

} // namespace SignIn
