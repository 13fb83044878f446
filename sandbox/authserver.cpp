/*
 * Answers the sandbox's sign-in requests: token grants, user details and the steps of an SMS
 * sign-in. handle() picks a handler by path, and the handlers work on the one SandboxState they
 * share. An SMS sign-in takes three requests in order: sendSmsCode() returns a stamp, smsSignIn()
 * trades code and stamp for an authorization code, and token() trades that for tokens. A password
 * sign-in needs only the last of these.
 */
#include "authserver.h"

#include "buildconfig.h"
#include "pictures.h"
#include "receivedrequest.h"
#include "sandboxlog.h"
#include "sandboxstate.h"

#include <QJsonObject>
#include <QRegularExpression>

namespace {

Reply oauthError(const QString &error, const QString &description)
{
    return Reply::json({{"error", error}, {"error_description", description}}, 400);
}

Reply methodNotAllowed()
{
    return Reply::json({{"error", "method_not_allowed"}}, 405);
}

} // namespace

AuthServer::AuthServer(SandboxState &state)
    : m_state(state)
{
}

std::optional<Reply> AuthServer::handle(const ReceivedRequest &request)
{
    const QString path = request.routePath();
    if (path == "/v2/oauth/token")
        return token(request);
    if (path == "/v2/api/userinfo")
        return userInfo(request);
    if (path == "/v2/api/register")
        return sendSmsCode(request);
    if (path == "/v2/unionregister/register")
        return smsSignIn(request);
    // No reply, as opposed to an error reply, tells the caller that the path is not one of these.
    return std::nullopt;
}

Reply AuthServer::token(const ReceivedRequest &request)
{
    if (request.method != "POST")
        return methodNotAllowed();
    const QHash<QString, QString> form = request.formFields();
    // Checked before the grant type is read, so an unknown client gets the same answer whatever it
    // asks for.
    if (form.value("client_id") != QLatin1String(BuildConfig::clientId))
        return oauthError("invalid_client", "unknown client_id");
    const QString grant = form.value("grant_type");
    const bool secretOk = form.value("client_secret") == QLatin1String(BuildConfig::oauthClientSecret);

    if (grant == "password") {
        if (!secretOk)
            return oauthError("invalid_client", "wrong client_secret");
        if (!m_state.accounts.checkPassword(form.value("username"), form.value("password")))
            return oauthError("invalid_grant", "wrong user name or password");
        // The user name of this grant is the mobile number, the key under which checkPassword()
        // has just found the user.
        return tokenReply(form.value("username"));
    }
    if (grant == "authorization_code") {
        // Answered before takeAuthCode() is called, so a request with a wrong secret does not
        // touch the code.
        if (!secretOk)
            return oauthError("invalid_client", "wrong client_secret");
        const std::optional<QString> mobile = m_state.tokens.takeAuthCode(form.value("code"));
        if (!mobile)
            return oauthError("invalid_grant", "unknown or used authorization code");
        return tokenReply(*mobile);
    }
    if (grant == "refresh_token") {
        const std::optional<QString> mobile = m_state.tokens.takeRefreshToken(form.value("refresh_token"));
        if (!mobile)
            return oauthError("invalid_grant", "unknown or used refresh token");
        // The reply brings a refresh token along with the access token, and the client has to go
        // on with that one, as a used one is turned down above.
        return tokenReply(*mobile);
    }
    return oauthError("unsupported_grant_type", "unknown grant_type");
}

Reply AuthServer::tokenReply(const QString &mobile)
{
    const TokenPair tokens = m_state.issueTokens(mobile);
    QJsonObject reply{
        {"access_token", tokens.accessToken}, {"refresh_token", tokens.refreshToken}, {"token_type", "bearer"}};
    // Tests whether a lifetime is set, not its value: 0 would still be sent, while an unset one
    // leaves "expires_in" out of the reply.
    if (m_state.options.tokenLifetime)
        reply.insert("expires_in", *m_state.options.tokenLifetime);
    return Reply::json(reply);
}

Reply AuthServer::userInfo(const ReceivedRequest &request)
{
    const SandboxUser *user = m_state.userOf(request);
    if (!user)
        return Reply::json({{"error", "invalid_token"}}, 401);
    // The picture is made from the mobile number and travels as Base64, because JSON text cannot
    // hold raw bytes.
    const QByteArray picture = Pictures::avatarPng(user->mobile.toUtf8());
    return Reply::json({{"UserName", user->userName},
                        {"Mobile", user->mobile},
                        {"NikeName", user->nickname},
                        {"ExtraData", QJsonObject{{"HeadImg", QString::fromLatin1(picture.toBase64())}}}});
}

Reply AuthServer::sendSmsCode(const ReceivedRequest &request)
{
    if (request.method != "POST")
        return methodNotAllowed();
    const QHash<QString, QString> form = request.formFields();
    // Eleven digits, the first a 1. The pattern is static, so it is built once and not per
    // request.
    static const QRegularExpression mobilePattern("^1[0-9]{10}$");
    // Failures from here on set no error status of their own; the client has to read "Result" to
    // notice them.
    if (form.value("ClientId") != QLatin1String(BuildConfig::clientId))
        return Reply::json({{"Result", false}, {"Message", "unknown ClientId"}});
    if (!mobilePattern.match(form.value("Mobile")).hasMatch())
        return Reply::json({{"Result", false}, {"Message", "not a mobile number"}});
    const SmsChallenge sms = m_state.challenges.sendSmsCode(form.value("Mobile"));
    // The reply carries the two stamps but not the code, so this log line is where a tester reads
    // it.
    qCInfo(lcSandbox).noquote() << QStringLiteral("SMS code for %1: %2").arg(sms.mobile, sms.code);
    return Reply::json({{"Result", true}, {"Data", QJsonObject{{"Stamp", sms.stamp}, {"TimeStamp", sms.timeStamp}}}});
}

Reply AuthServer::smsSignIn(const ReceivedRequest &request)
{
    if (request.method != "POST")
        return methodNotAllowed();
    const QHash<QString, QString> form = request.formFields();
    // In this handler an empty "AuthCode" marks the failure, both for an unknown client and for a
    // wrong code.
    if (form.value("ClientId") != QLatin1String(BuildConfig::clientId)
        || form.value("ClientSecret") != QLatin1String(BuildConfig::smsClientSecret))
        return Reply::json({{"AuthCode", ""}, {"Message", "unknown client"}});
    const QString mobile = form.value("Mobile");
    // The code is checked together with both stamps from the reply of sendSmsCode(), so the client
    // must send them back unchanged.
    if (!m_state.challenges.takeSmsCode(mobile, form.value("VerifyCode"), form.value("Stamp"), form.value("TimeStamp")))
        return Reply::json({{"AuthCode", ""}, {"Message", "wrong code"}});
    // Runs only once the code is accepted, so a wrong code creates no user. The user has to exist
    // by the time the tokens are used to ask for its details.
    m_state.accounts.findOrCreate(mobile);
    return Reply::json({{"AuthCode", m_state.tokens.issueAuthCode(mobile)}});
}
