#pragma once

#include <QString>

class QJsonObject;
struct ReplyValue;

// What the user is told about a sign-in reply, from the reply's value alone.
namespace SignIn {

// Whether a reply's body is what its request expects: a JSON object the predicate accepts (any body without one).
bool isRecognised(const ReplyValue &reply, bool (*recognised)(const QJsonObject &));

// What to tell the user when a sign-in request failed before the service judged it: the service was not
// reached, its certificate was refused, its answer is none the page can read (too large, or a 200 body that
// is not a JSON object the page recognises), or it failed on its side (5xx). Empty when the service answered
// and judged the request.
QString failureText(const ReplyValue &reply, bool (*recognised)(const QJsonObject &));

// The same for a token request, whose answer is recognised when it is a usable token reply; an OAuth error
// that refuses the client rather than the user's credentials (anything but "invalid_grant") says so too.
QString tokenReplyFailureText(const ReplyValue &reply);

// Whether a request with the user's password, a code or the client's secret may go to the address: https, or
// http to this machine. Otherwise a warning is logged and the caller stops with FailureText::insecureService().
bool maySendSecretsTo(const QString &address);

} // namespace SignIn
