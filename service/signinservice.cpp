/*
 * Runs the three sign-in ways as chains of requests over one table. A public call stores its input
 * in members and calls send(), which builds the request from the step's row. replyFinished()
 * matches the answer to its step, drops one about a replaced scene and hands the rest to the row's
 * reader. The reader sends the next step, reports through fail() or ends in finishSignIn(), which
 * emits signedIn(). Because the bodies are made from members at sending time, these must be set
 * before send(). The QR way adds a timer that repeats the scan check while a code is live.
 */
#include "signinservice.h"

#include "endpoints.h"
#include "failuretexts.h"
#include "formrequest.h"
#include "globaldata.h"
#include "logging.h"
#include "replyvalue.h"
#include "requesttable.h"
#include "secretmask.h"
#include "signinreplies.h"
#include "tokenform.h"
#include "tokenreply.h"
#include "useragents.h"

#include "buildconfig.h"

#include <QImage>
#include <QJsonObject>
#include <QMap>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTimerEvent>
#include <QUrlQuery>

#include <algorithm>
#include <iterator>

// One kind of request: where it goes, what it carries and who reads its reply.
struct SignInService::Request
{
    // Must equal the row's position in the table, since rowOf() uses the step as an index.
    Step step;
    const char *name;     // in log lines
    const char *endpoint; // the key of its address in the endpoint tables
    Method method;
    // A password, a code or the client's secret: sent only over https or to this machine.
    bool carriesSecrets;
    // The QR code's scene in the query.
    bool carriesScene = false;
    // The form of a POST, made from what the request is sent with.
    QByteArray (*body)(const SignInService &) = nullptr;
    // What a 200 reply must be: a JSON object this accepts (any body, without one).
    bool (*recognised)(const QJsonObject &) = nullptr;
    // Called for failed transfers and error statuses too, so a reader checks the status before it
    // uses the body.
    void (SignInService::*read)(const ReplyValue &);
};

static QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

static bool isSendCodeReply(const QJsonObject &reply)
{
    // A Result of false is recognised as well: the service has then answered and refused, and
    // readSmsCode() says that the code was not sent rather than that the answer is unreadable.
    return reply.value(u"Result").isBool();
}

static bool isSceneReply(const QJsonObject &reply)
{
    // A State of false fails here too, so a 200 reply with it counts as unrecognised.
    return reply.value(u"State").toBool() && reply.contains(u"Data");
}

static bool isScanState(const QJsonObject &reply)
{
    // An empty string passes; readScanCheck() takes it for a code still waiting.
    return reply.value(u"state").isString();
}

// Both codes, the SMS sign-in's and the scanned QR code's, are exchanged alike; only the order differs.
static TokenForm codeExchange(const QString &code)
{
    return {.grantType = QStringLiteral("authorization_code"),
            .grant = {{QStringLiteral("code"), code}},
            .redirectUri = QString()};
}

static bool anyObject(const QJsonObject &)
{
    // The SMS sign-in accepts any JSON object so that a reply without an AuthCode reaches
    // exchangeSmsCode(), which tells the user that the code is wrong.
    return true;
}

// In the order of Step.
constexpr SignInService::Request SignInService::requests[] = {
    {.step = Step::PasswordGrant,
     .name = "password sign-in",
     .endpoint = "Account.signInUrl",
     .method = Method::Post,
     .carriesSecrets = true,
     .body =
         [](const SignInService &service) {
             return TokenForm{.grantType = QStringLiteral("password"),
                              .grant = {{QStringLiteral("username"), service.m_userName},
                                        {QStringLiteral("password"), service.m_password}}}
                 .sorted();
         },
     .recognised = isUsableTokenReply,
     .read = &SignInService::readPasswordGrant},
    {.step = Step::SmsCode,
     .name = "SMS code",
     .endpoint = "Account.registerVerifyCodeUrl",
     .method = Method::Post,
     .carriesSecrets = false,
     .body =
         [](const SignInService &service) {
             return encodeForm({{QStringLiteral("ClientId"), QLatin1String(BuildConfig::clientId)},
                                {QStringLiteral("ClientType"), QStringLiteral("1017")},
                                {QStringLiteral("IsVms"), QStringLiteral("false")},
                                {QStringLiteral("Mobile"), service.m_mobile}});
         },
     .recognised = isSendCodeReply,
     .read = &SignInService::readSmsCode},
    {.step = Step::SmsSignIn,
     .name = "SMS sign-in",
     .endpoint = "Account.verifyCodeSignInUrl",
     .method = Method::Post,
     .carriesSecrets = true,
     .body =
         [](const SignInService &service) {
             // Stamp and TimeStamp are the ones readSmsCode() kept from the sending;
             // signInWithSmsCode() stops before this when either is empty.
             return encodeForm({{QStringLiteral("ClientId"), QLatin1String(BuildConfig::clientId)},
                                {QStringLiteral("ClientSecret"), QLatin1String(BuildConfig::smsClientSecret)},
                                {QStringLiteral("Mobile"), service.m_mobile},
                                {QStringLiteral("RedirectUrl"), getEndpointUrl(QStringLiteral("Site.webSiteUrl"))},
                                {QStringLiteral("Stamp"), service.m_stamp},
                                {QStringLiteral("TimeStamp"), service.m_timeStamp},
                                {QStringLiteral("VerifyCode"), service.m_smsCode}});
         },
     .recognised = anyObject,
     .read = &SignInService::readSmsSignIn},
    {.step = Step::SmsCodeExchange,
     .name = "SMS code exchange",
     .endpoint = "Account.signInUrl",
     .method = Method::Post,
     .carriesSecrets = true,
     .body = [](const SignInService &service) { return codeExchange(service.m_authCode).sorted(); },
     .recognised = isUsableTokenReply,
     .read = &SignInService::readSmsCodeExchange},
    {.step = Step::QrScene,
     .name = "QR scene",
     .endpoint = "Account.wxQrTokenUrl",
     .method = Method::Get,
     .carriesSecrets = false,
     .recognised = isSceneReply,
     .read = &SignInService::readQrScene},
    {.step = Step::QrPicture,
     .name = "QR picture",
     .endpoint = "Account.wxQrCodeUrl",
     .method = Method::Get,
     .carriesSecrets = false,
     .carriesScene = true,
     .read = &SignInService::readQrPicture},
    {.step = Step::ScanCheck,
     .name = "QR scan check",
     .endpoint = "Account.wxLoginScanedUrl",
     .method = Method::Get,
     .carriesSecrets = false,
     .carriesScene = true,
     .recognised = isScanState,
     .read = &SignInService::readScanCheck},
    {.step = Step::QrCodeExchange,
     .name = "QR code exchange",
     .endpoint = "Account.signInUrl",
     .method = Method::Post,
     .carriesSecrets = true,
     .body = [](const SignInService &service) { return codeExchange(service.m_authCode).listed(); },
     .recognised = isUsableTokenReply,
     .read = &SignInService::readQrCodeExchange},
};

const SignInService::Request &SignInService::rowOf(Step step)
{
    // Checked when compiling: a row out of order would send one step's request and read it as
    // another's. A step added at the end of the enum must be named here in place of
    // QrCodeExchange.
    static_assert(rowsFollowTheirKinds(requests, &Request::step, Step::QrCodeExchange), "one row per step, in order");
    return requests[std::size_t(step)];
}

SignInService::SignInService(GlobalData &data, QNetworkAccessManager *network, QObject *parent)
    : QObject(parent)
    , m_data(data)
    , m_requests(this, &SignInService::replyFinished, network)
    , m_pictureRetry(RetryPolicies::current().picture)
{
}

SignInService::~SignInService() = default;

void SignInService::signInWithPassword(const QString &userName, const QString &password, bool remember)
{
    // Kept beyond the sending: readPasswordGrant() stores these same values once the service has
    // accepted them.
    m_userName = userName;
    m_password = password;
    m_remember = remember;
    send(Step::PasswordGrant);
}

void SignInService::sendSmsCode(const QString &mobile)
{
    m_mobile = mobile;
    send(Step::SmsCode);
}

void SignInService::signInWithSmsCode(const QString &mobile, const QString &code)
{
    // Both stamps come from a confirmed smsCodeSent(). Without them nothing is sent, and the
    // failure is reported for the sign-in step, whose page is waiting.
    if (m_stamp.isEmpty() || m_timeStamp.isEmpty()) {
        fail(Step::SmsSignIn, QStringLiteral("验证码发送失败，请稍后重试"));
        return;
    }
    m_mobile = mobile;
    m_smsCode = code;
    send(Step::SmsSignIn);
}

void SignInService::startQrSignIn()
{
    // The old code is taken down before the new scene is asked for. With the id cleared, a late
    // picture or scan answer for the old scene no longer matches and isStale() drops it.
    stopPolling();
    m_codeLive = false;
    m_sceneId.clear();
    m_pictureRetry.reset();
    send(Step::QrScene);
}

// A connection like the ones requests open: over TLS with HTTP/2 offered, which every request allows.
static void openConnection(QNetworkAccessManager &manager, const QUrl &url)
{
    // The port falls back to 80 here and to 443 below when the address names none. warmUp() lets
    // through just these two schemes, so what is not http is https.
    if (url.scheme() == u"http") {
        manager.connectToHost(url.host(), quint16(url.port(80)));
        return;
    }
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setAllowedNextProtocols({QSslConfiguration::ALPNProtocolHTTP2, QSslConfiguration::NextProtocolHttp1_1});
    manager.connectToHostEncrypted(url.host(), quint16(url.port(443)), tls);
}

void SignInService::warmUp()
{
    // The token request goes alone; the session's first requests go out side by side, the account list among
    // the first few of them.
    const std::pair<const char *, int> endpoints[] = {{"Account.signInUrl", 1}, {"Acc.accountSetsUrl", 3}};
    // Keyed by scheme, host and port, so endpoints on the same server share one entry. The larger
    // count wins instead of the sum: if both endpoints are on one host, it gets max(1, 3) = 3
    // connections, not 4.
    QMap<QString, std::pair<QUrl, int>> hosts;
    for (const auto &[endpoint, connections] : endpoints) {
        const QUrl url(getEndpointUrl(QLatin1String(endpoint)).trimmed(), QUrl::TolerantMode);
        // An address missing from the tables has no scheme and is passed over quietly; send()
        // reports it when the request is really needed.
        if (url.scheme() != u"https" && url.scheme() != u"http")
            continue;
        auto &host = hosts[url.scheme() + QStringLiteral("://") + url.authority()];
        host = {url, std::max(host.second, connections)};
    }
    for (auto host = hosts.cbegin(); host != hosts.cend(); ++host) {
        qCDebug(lcLogin).noquote() << "opening" << host->second << "connection(s) to" << host.key();
        for (int i = 0; i < host->second; ++i)
            openConnection(*m_requests.manager(), host->first);
    }
}

void SignInService::fail(Step step, const QString &text)
{
    // The scan check is left out on purpose of this list: a failed check leaves the code on show
    // and the timer running.
    if (step == Step::QrScene || step == Step::QrPicture || step == Step::QrCodeExchange) {
        // The code is gone from view, so nobody scans a scene that can no longer sign anyone in.
        m_codeLive = false;
        stopPolling();
    }
    // Comes last, so a slot that starts a fresh QR code from this signal does not have its new
    // state cleared afterwards.
    emit failed(step, text);
}

// Sends the step's request from the current members. A missing or insecure address is reported
// through fail() before this returns, so callers must have finished their own state changes by
// then.
void SignInService::send(Step step)
{
    const Request &row = rowOf(step);
    QString address = getEndpointUrl(QLatin1String(row.endpoint)).trimmed();
    if (address.isEmpty()) {
        qCWarning(lcLogin) << row.name << "not sent: the endpoint tables have no" << row.endpoint;
        fail(step, QStringLiteral("请求地址不能为空"));
        return;
    }
    // Tested before the body is made, so no form with a password or code is built for an address
    // that may not have it.
    if (row.carriesSecrets && !SignIn::maySendSecretsTo(address)) {
        fail(step, FailureText::insecureService());
        return;
    }
    if (row.method == Method::Get) {
        // The scene's id goes into the query as the service gave it.
        if (row.carriesScene)
            address += QStringLiteral("?sceneid=") + m_sceneId;
        qCDebug(lcLogin).noquote() << "sending" << row.name << SecretMask::address(QUrl(address));
        // GET rows go out without headers of their own and ignore the row's body.
        m_requests.get(buildFormRequest(address, {}), step);
        return;
    }
    // Each POST row must have a body function; this call does not test for null.
    const QByteArray body = row.body(*this);
    qCDebug(lcLogin).noquote() << "sending" << row.name << SecretMask::address(QUrl(address))
                               << SecretMask::formBody(QString::fromUtf8(body));
    const HeaderMap headers{{QStringLiteral("user-agent"), QLatin1String(UserAgents::signIn)},
                            {QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded")}};
    m_requests.post(buildFormRequest(address, headers), body, step);
}

bool SignInService::isStale(Step step, const QNetworkReply *reply) const
{
    // Answers about a scene that a fresh code replaced no longer concern anyone.
    if (!rowOf(step).carriesScene)
        return false;
    // The scene is read back from the address the reply belongs to. If scene 12 was replaced by
    // 34, a picture fetched with sceneid=12 is dropped, and after startQrSignIn() the empty id
    // matches neither.
    return QUrlQuery(reply->url()).queryItemValue(QStringLiteral("sceneid"), QUrl::FullyDecoded) != m_sceneId;
}

void SignInService::replyFinished(QNetworkReply *reply)
{
    const ReplyRelease release(reply);
    // Yields the step the reply was sent for; a reply the table does not know ends here.
    const std::optional<Step> step = m_requests.take(reply);
    if (!step)
        return;
    const Request &row = rowOf(*step);
    const ReplyValue result = readReply(reply, lcLogin, text(row.name));
    qCDebug(lcLogin).noquote() << row.name << "replied" << result.status << "with" << result.body.size() << "bytes";
    // The picture is left out because its body is no text to trace. "state" is listed beside the
    // tokens because a confirmed scan puts the code to exchange there.
    if (result.status == 200 && *step != Step::QrPicture && result.isJson())
        qCDebug(lcLogin).noquote() << SecretMask::jsonBody(QString::fromUtf8(result.body),
                                                           {"state", "access_token", "refresh_token", "AuthCode"});
    // Must come before the reader: otherwise the answer for a replaced scene could stop the new
    // code's polling or be exchanged for a token.
    if (isStale(*step, reply))
        return;
    // readReply() has logged a failed transfer; a reply that came and is of no use is logged here.
    if (result.status == 200 && !SignIn::isRecognised(result, row.recognised))
        logUnusableReply(lcLogin, text(row.name), result);
    (this->*row.read)(result);
}

// The common end of the three ways. A failure that has its own words goes first; whatever else is
// not a usable token, such as a 400 with "invalid_grant", gets the caller's refused text.
bool SignInService::finishSignIn(Step step, const ReplyValue &reply, const QString &refused)
{
    if (const QString failure = SignIn::tokenReplyFailureText(reply); !failure.isEmpty()) {
        fail(step, failure);
        return false;
    }
    UserToken token;
    if (reply.status != 200 || !reply.object || !applyTokenReply(*reply.object, token)) {
        fail(step, refused);
        return false;
    }
    // Set before the signal, since restartPolling() starts no timer once this is true.
    m_signedIn = true;
    qCInfo(lcLogin) << "signed in by" << rowOf(step).name;
    // Directly connected slots run here, before readPasswordGrant() has written the user's
    // settings.
    emit signedIn(token);
    return true;
}

void SignInService::readPasswordGrant(const ReplyValue &reply)
{
    // A failed sign-in leaves the stored user name and password as they were.
    if (!finishSignIn(Step::PasswordGrant, reply, QStringLiteral("登录失败，请检查用户名密码")))
        return;
    m_data.m_userName = m_userName.trimmed();
    // Exactly what was sent: a trimmed copy would fail every automatic sign-in after this one.
    m_data.m_password = m_password;
    m_data.m_bRememberPwd = m_remember;
    m_data.saveSettings();
}

void SignInService::readSmsCode(const ReplyValue &reply)
{
    const bool confirmed = reply.status == 200 && reply.object && reply.object->value(u"Result").toBool();
    if (!confirmed) {
        // Empty when the service answered and refused, for instance with a Result of false; the
        // general text then stands in.
        const QString failure = SignIn::failureText(reply, rowOf(Step::SmsCode).recognised);
        fail(Step::SmsCode, failure.isEmpty() ? QStringLiteral("验证码发送失败，请稍后重试") : failure);
        return;
    }
    const QJsonObject data = reply.object->value(u"Data").toObject();
    // A stamp is replaced only when the reply carries it, so one from an earlier sending stays in
    // use otherwise.
    if (data.contains(u"Stamp"))
        m_stamp = data.value(u"Stamp").toString();
    if (data.contains(u"TimeStamp"))
        m_timeStamp = data.value(u"TimeStamp").toString();
    // Sent before a possible exchange, so the page hears of the sending before it hears of the
    // sign-in's outcome.
    emit smsCodeSent();
    // A service that signs in with the sending itself brings the code to exchange at once.
    if (reply.object->contains(u"AuthCode"))
        exchangeSmsCode(reply.object->value(u"AuthCode").toString());
}

void SignInService::readSmsSignIn(const ReplyValue &reply)
{
    if (const QString failure = SignIn::failureText(reply, rowOf(Step::SmsSignIn).recognised); !failure.isEmpty()) {
        fail(Step::SmsSignIn, failure);
        return;
    }
    // Judged by the service and refused (a 400, a redirect): the user reads that the sign-in failed.
    if (reply.status != 200 || !reply.object) {
        fail(Step::SmsSignIn, QStringLiteral("登录失败"));
        return;
    }
    // A missing AuthCode becomes an empty string here, which exchangeSmsCode() reports as a wrong
    // code.
    exchangeSmsCode(reply.object->value(u"AuthCode").toString());
}

void SignInService::exchangeSmsCode(const QString &authCode)
{
    if (authCode.isEmpty()) {
        // Reported for the sign-in step, even when the empty code came with the reply to the
        // sending.
        fail(Step::SmsSignIn, QStringLiteral("验证码错误"));
        return;
    }
    // The QR way uses this member too; it has to be set before send(), which builds the form from
    // it.
    m_authCode = authCode;
    send(Step::SmsCodeExchange);
}

void SignInService::readSmsCodeExchange(const ReplyValue &reply)
{
    finishSignIn(Step::SmsCodeExchange, reply, QStringLiteral("登录失败"));
}

void SignInService::readQrScene(const ReplyValue &reply)
{
    const bool scene = reply.status == 200 && reply.object && isSceneReply(*reply.object);
    if (!scene) {
        // The text may be empty, for example after a 404: the page then learns just that there is
        // no code.
        fail(Step::QrScene, SignIn::failureText(reply, rowOf(Step::QrScene).recognised));
        return;
    }
    // Going through a variant accepts the id as a number or a string: 1234 and "1234" both become
    // "1234". A missing or null id becomes empty and is caught below.
    m_sceneId = reply.object->value(u"Data").toObject().value(u"SceneId").toVariant().toString();
    if (m_sceneId.isEmpty()) {
        qCWarning(lcLogin) << "QR scene without an id: a fresh code is offered";
        fail(Step::QrScene, {});
        return;
    }
    send(Step::QrPicture);
}

void SignInService::readQrPicture(const ReplyValue &reply)
{
    // An error status ends the code at once; the retries below are for a 200 reply with too short
    // a body.
    if (reply.status != 200) {
        fail(Step::QrPicture, SignIn::failureText(reply, nullptr));
        return;
    }
    const QByteArray &picture = reply.body;
    // A body of 12 bytes is asked for again under the retry policy; one of 30 bytes or more that
    // does not decode is given up without another try.
    if (picture.size() < 30) {
        // Not a picture: ask again, a little later each time; after a few tries the code counts as lost.
        if (const auto delay = m_pictureRetry.retryLater(this, [this] { send(Step::QrPicture); })) {
            qCInfo(lcLogin) << "QR picture of" << picture.size() << "bytes is none: tried again in" << *delay << "ms";
            return;
        }
        qCWarning(lcLogin) << "QR picture given up: it was none on every try";
        fail(Step::QrPicture, {});
        return;
    }
    m_pictureRetry.reset();
    const QImage image = QImage::fromData(picture);
    if (image.isNull()) {
        qCWarning(lcLogin) << "QR picture of" << picture.size() << "bytes cannot be read: a fresh code is offered";
        fail(Step::QrPicture, {});
        return;
    }
    m_codeLive = true;
    // The lifetime counts from the picture's arrival, not from the scene's, so slow picture tries
    // take nothing from the user's time. A changed lifetime applies from the next picture on.
    m_codeEnd.setRemainingTime(m_codeLifetimeMs);
    m_scanFailures = 0;
    emit qrPicture(image);
    // Runs after the signal and tests m_codeLive, so if a slot has already asked for a fresh code,
    // no timer starts for this one.
    restartPolling();
}

void SignInService::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_pollTimerId)
        return;
    // The end is noticed on a tick, so with the 3 s interval it can be announced some seconds
    // after the 5 minutes are over.
    if (m_codeEnd.hasExpired()) {
        qCInfo(lcLogin) << "QR code not confirmed in time: a fresh one is offered";
        m_codeLive = false;
        stopPolling();
        emit qrCodeExpired();
        return;
    }
    send(Step::ScanCheck);
}

void SignInService::restartPolling()
{
    stopPolling();
    // Starting anew gives a full interval from now: a waiting answer that took 1 s puts the next
    // check about 4 s after the last one.
    if (m_codeLive && !m_signedIn)
        m_pollTimerId = startTimer(m_pollIntervalMs, Qt::CoarseTimer);
}

void SignInService::stopPolling()
{
    // Zero stands for no timer, so this may be called at any time, also twice in a row.
    if (m_pollTimerId != 0)
        killTimer(m_pollTimerId);
    m_pollTimerId = 0;
}

void SignInService::readScanCheck(const ReplyValue &reply)
{
    if (reply.status != 200 || !reply.object || !isScanState(*reply.object)) {
        // The timer keeps running: the next tick asks again, and the user learns why nothing happens meanwhile.
        if (++m_scanFailures < scanFailuresShown)
            return;
        const QString failure = SignIn::failureText(reply, rowOf(Step::ScanCheck).recognised);
        // Each failure is on the record already; the error string would carry the scene's address.
        qCInfo(lcLogin) << "QR scan checks keep failing: the page says so over the code";
        // The text is filled in even for a status such as 404, which failureText() leaves empty,
        // because the page shows it over a code that is still live.
        emit failed(Step::ScanCheck, failure.isEmpty() ? FailureText::unrecognised() : failure);
        return;
    }
    m_scanFailures = 0;
    const QString state = reply.object->value(u"state").toString();
    // "timeout" is the service's word for a code that nobody has scanned yet, as are "false" and nothing.
    if (state.isEmpty() || state == u"false" || state == u"timeout") {
        emit scanState(ScanState::Waiting);
        restartPolling();
        return;
    }
    // The scan has an outcome, so no further tick may ask about this scene.
    stopPolling();
    if (state == u"unbind") {
        // Nothing can be exchanged for an unbound account; another try begins with
        // startQrSignIn().
        emit scanState(ScanState::Unbound);
        return;
    }
    emit scanState(ScanState::Confirmed);
    // Any state not named above is itself the authorization code, so a new waiting word from the
    // service would have to be added to the test above.
    m_authCode = state;
    send(Step::QrCodeExchange);
}

// Clearing the flag first also keeps a late waiting answer from starting the timer again through
// restartPolling().
void SignInService::readQrCodeExchange(const ReplyValue &reply)
{
    // The scanned scene is used up either way.
    m_codeLive = false;
    finishSignIn(Step::QrCodeExchange, reply, QStringLiteral("登录失败"));
}
