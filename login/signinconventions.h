#pragma once

#include "formrequest.h"

#include <QString>

class QJsonObject;
class QNetworkReply;
struct ReplyValue;

// What the three sign-in pages share: their request headers and the first steps of handling a reply.
namespace SignIn {

inline constexpr char userAgent[] = "verdoClient";

// The address of an endpoint key; when it resolves to nothing, the error box says so and the result is empty.
QString addressOrReport(const QString &endpointKey);

// "user-agent" and "Content-Type", plus "WithCredentials" when given (it adds nothing to a sign-in request).
HeaderMap headers(const QString &withCredentials = {});

// Reads a finished sign-in reply; a request that failed is logged as a warning, address without its query.
ReplyValue readReply(QNetworkReply *reply);

// Logs the failure text with the error string, the status line, and for 400, 302 and a 200 body that is not
// JSON what the conventions say; with logBody a 200 body is logged first, secrets masked. True when nothing
// more is to be done with the reply (400, 302, 200 that is not JSON).
bool logReply(const ReplyValue &reply, const QString &failureText, const QString &statusPrefix, bool logBody = false);

// What to tell the user when a sign-in request failed before the service judged it: the service was not
// reached, its certificate was refused, its answer is none the page can read (too large, or a 200 body that
// is not a JSON object the page recognises), or it failed on its side (5xx). Empty when the service answered
// and judged the request. A 200 reply the page does not recognise is logged as a failed request.
QString failureText(const ReplyValue &reply, bool (*recognised)(const QJsonObject &));

// The same for a token request, whose answer is recognised when it is a usable token reply; an OAuth error
// that refuses the client rather than the user's credentials (anything but "invalid_grant") says so too.
QString tokenReplyFailureText(const ReplyValue &reply);

// Whether a request with the user's password, a code or the client's secret may go to the address: https, or
// http to this machine. Otherwise a warning is logged and the caller stops with FailureText::insecureService().
bool maySendSecretsTo(const QString &address);

} // namespace SignIn
