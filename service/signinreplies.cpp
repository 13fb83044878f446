/*
 * Turns a sign-in reply into the words the user reads, and decides whether an address may receive
 * secrets. The checks run from the outermost cause inwards, and an empty text means the service
 * judged the request, so the caller supplies its own words.
 */
#include "signinreplies.h"

#include "failuretexts.h"
#include "logging.h"
#include "replyvalue.h"
#include "siterules.h"
#include "tokenreply.h"

namespace SignIn {

bool isRecognised(const ReplyValue &reply, bool (*recognised)(const QJsonObject &))
{
    return !recognised || (reply.object && recognised(*reply.object));
}

QString failureText(const ReplyValue &reply, bool (*recognised)(const QJsonObject &))
{
    if (reply.tlsFailure)
        return FailureText::untrustedCertificate();
    if (reply.status == 200 && !isRecognised(reply, recognised))
        return FailureText::unrecognised();
    if (reply.tooLarge)
        return FailureText::unrecognised();
    if (!reply.hasResponse())
        return FailureText::unreachable();
    if (reply.status >= 500)
        return FailureText::serviceUnavailable();
    // A 400 or 401 ends up here, as does a recognised 200.
    return {};
}

QString tokenReplyFailureText(const ReplyValue &reply)
{
    if (const QString failure = failureText(reply, isUsableTokenReply); !failure.isEmpty())
        return failure;
    // RFC 6749 5.2: "invalid_grant" is the user's (a wrong password, a used code); the others are the client's.
    const QString error = reply.object ? reply.object->value(u"error").toString() : QString();
    // A 401 with "invalid_client" gets this text; a 400 with "invalid_grant" stays empty, so the
    // caller can blame the password or code.
    if ((reply.status == 400 || reply.status == 401) && !error.isEmpty() && error != u"invalid_grant")
        return FailureText::signInRefused();
    return {};
}

bool maySendSecretsTo(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::TolerantMode);
    if (isSecureOrLoopback(url))
        return true;
    qCWarning(lcLogin).noquote() << "sign-in stopped: the service address is not https:" << url.host();
    return false;
}

} // namespace SignIn
