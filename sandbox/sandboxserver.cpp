/*
 * Runs the sandbox: it takes each HTTP request, records it, applies a queued fault if there is
 * one, and otherwise lets the first matching handler answer. Requests under the test API prefix
 * take a separate path without recording, faults or delay. The handlers share one SandboxState,
 * which the setters here also change, so a new setting affects later requests at once. listen()
 * has to succeed before the addresses and endpoint files are of use, because they contain the
 * port.
 */
#include "sandboxserver.h"

#include "authserver.h"
#include "httpfront.h"
#include "makersite.h"
#include "sandboxlog.h"
#include "sandboxstate.h"
#include "testapi.h"
#include "tlsidentity.h"
#include "webapp.h"
#include "wechatapi.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace {

const QString testApiPrefix = "/_sandbox/";

// Query values that may hold a secret never reach the log.
QString loggedTarget(const ReceivedRequest &request)
{
    if (request.query.isEmpty())
        return request.path;
    QUrlQuery query(request.query);
    for (const QString &secret : {"access_token", "refresh_token", "code", "password"}) {
        if (query.hasQueryItem(secret)) {
            // The masked item is added back at the end, so "code=5&x=1" is logged as
            // "x=1&code=***", and repeated items of one name shrink to one.
            query.removeAllQueryItems(secret);
            query.addQueryItem(secret, "***");
        }
    }
    return request.path + "?" + query.toString();
}

bool writeJson(const QString &fileName, const QJsonObject &object)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write(QJsonDocument(object).toJson(QJsonDocument::Indented)) > 0;
}

} // namespace

struct SandboxServer::Private
{
    // The server's own pointer to this object is not set yet while this runs. TestApi merely
    // stores the reference, and nothing here may call back into the server.
    explicit Private(SandboxServer &server, const SandboxOptions &options)
        : initialOptions(options)
        , auth(state)
        , weChat(state)
        , maker(state)
        , webApp(state)
        , testApi(server)
    {
        state.options = options;
    }

    // Takes the next fault queued for the path, if any.
    std::optional<Fault> takeFault(const QString &routePath)
    {
        // Faults for one path are used in the order queued, and only the first is looked at. With
        // times = 3 it serves three requests, counting down to 2 and 1 before it is removed. With
        // times = 0 it is neither counted nor removed, so it hides those queued behind it until
        // the faults are cleared. A used-up list stays in the hash, hence the check for an empty
        // one.
        const auto it = faults.find(routePath);
        if (it == faults.end() || it->isEmpty())
            return std::nullopt;
        Fault &next = it->first();
        // Copied before the count changes, since removeFirst() destroys the queued entry.
        const Fault fault = next;
        if (next.times > 1)
            --next.times;
        else if (next.times == 1)
            it->removeFirst();
        return fault;
    }

    Reply route(const ReceivedRequest &request)
    {
        // A dynamic page that sends the browser on to any address, as a server's redirect can.
        if (request.routePath() == "/tools/redirect.aspx")
            return Reply::data("text/plain", {}, 302).addHeader("Location", request.queryValue("to").toUtf8());
        // The first handler that returns a reply wins and the later ones are not asked, so this
        // order decides who answers a path that two of them accept.
        if (std::optional<Reply> reply = auth.handle(request))
            return *reply;
        if (std::optional<Reply> reply = weChat.handle(request))
            return *reply;
        if (std::optional<Reply> reply = maker.handle(request))
            return *reply;
        if (std::optional<Reply> reply = webApp.handle(request))
            return *reply;
        return Reply::notFound();
    }

    // Kept apart from state.options, which the setters change, so that reset() has something to
    // return to.
    SandboxOptions initialOptions;
    // Has to stay above the servers: members are built in declaration order, and these are
    // constructed with the state.
    SandboxState state;
    AuthServer auth;
    WeChatApi weChat;
    MakerSite maker;
    WebApp webApp;
    TestApi testApi;
    HttpFront *http = nullptr;
    ForeignSite *foreign = nullptr;
    QList<ReceivedRequest> requests;
    QHash<QString, QList<Fault>> faults; // by lower-case path
    QStringList beacons;
};

SandboxServer::SandboxServer(const SandboxOptions &options, QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>(*this, options))
{
    d->http = new HttpFront([this](const QHttpServerRequest &request,
                                   HttpExchange *exchange) { handle(request, exchange); },
                            this);
    d->foreign = new ForeignSite(this);
}

// Defined here because unique_ptr needs the complete Private type to delete it.
SandboxServer::~SandboxServer() = default;

bool SandboxServer::listen(quint16 port)
{
    // The certificate is set before listening starts; if none can be made, no port is opened.
    if (d->state.options.tls) {
        const std::optional<TlsIdentity> identity = TlsIdentity::create();
        if (!identity)
            return false;
        d->http->setTlsIdentity(identity->certificate, identity->key);
    }
    // The port actually obtained is stored, not the requested one, because port 0 asks for a free
    // one and the addresses are built from this value. If it is 0, listening failed and the
    // foreign site is not started.
    d->state.port = d->http->listen(QHostAddress::LocalHost, port);
    return d->state.port != 0 && d->foreign->listen();
}

ForeignSite &SandboxServer::foreignSite() const
{
    return *d->foreign;
}

void SandboxServer::addBlankMenuEntry(const QString &name, const QString &url)
{
    // Goes into the current options only, so reset() removes it again.
    d->state.options.blankMenuEntries.append({name, url});
}

quint16 SandboxServer::port() const
{
    return d->state.port;
}

QUrl SandboxServer::baseUrl() const
{
    return QUrl(d->state.serviceBase());
}

QUrl SandboxServer::makerSiteUrl() const
{
    return QUrl(d->state.makerBase());
}

// Call this after listen(), or the files would point at port 0. It stops at the first file that
// fails, so earlier ones may already be replaced.
bool SandboxServer::writeEndpoints(const QString &dir) const
{
    const QString service = d->state.serviceBase();
    const QString maker = d->state.makerBase();
    const QJsonObject account{{"signInUrl", service + "/v2/oauth/token"},
                              {"userInfoUrl", service + "/v2/api/userInfo"},
                              {"registerVerifyCodeUrl", service + "/v2/api/register"},
                              {"verifyCodeSignInUrl", service + "/v2/unionregister/register"},
                              {"wxQrTokenUrl", service + "/api/wxqrtoken.ashx"},
                              {"wxQrCodeUrl", service + "/api/qrcodeproxy.ashx"},
                              {"wxLoginScanedUrl", service + "/api/wxLoginScanedForClient.ashx"}};
    const QJsonObject acc{{"menuUrl", service + "/app/services/GetAccountSetMenu.ashx"},
                          {"accountSetsUrl", service + "/masterpages/services/GetAccountList.ashx"},
                          {"accountSetInitUrl", service + "/app/services/InitUserAccountSet.ashx"},
                          {"accountSetSwitchUrl", service + "/masterpages/services/AccountSetSwitching.ashx"},
                          {"mainDomainUrl", service},
                          {"verdoDiskUrl", service}};
    const QJsonObject site{
        {"makerSiteUrl", maker},       {"helpUrl", maker + "/help1.aspx"}, {"academyUrl", maker + "/academy/"},
        {"pictureSiteUrl", maker},     {"newsSiteUrl", service},           {"webSiteUrl", service},
        {"serviceDomain", "127.0.0.1"}};
    const QDir target(dir);
    return target.mkpath(".") && writeJson(target.filePath("Account.json"), account)
           && writeJson(target.filePath("Acc.json"), acc) && writeJson(target.filePath("Site.json"), site);
}

QList<ReceivedRequest> SandboxServer::requests() const
{
    return d->requests;
}

QList<ReceivedRequest> SandboxServer::requestsTo(const QString &path) const
{
    // Recorded paths are decoded, so the argument is decoded as well: "/a%20b" finds a request to
    // "/a b".
    const QString decoded = QUrl::fromPercentEncoding(path.toUtf8());
    QList<ReceivedRequest> matching;
    for (const ReceivedRequest &request : d->requests) {
        if (request.path.compare(decoded, Qt::CaseInsensitive) == 0)
            matching.append(request);
    }
    return matching;
}

void SandboxServer::clearRequests()
{
    d->requests.clear();
}

void SandboxServer::queueFault(const QString &path, const Fault &fault)
{
    // The key must have the form that routePath() gives, decoded and in lower case, or takeFault()
    // would not find it.
    d->faults[QUrl::fromPercentEncoding(path.toUtf8()).toLower()].append(fault);
}

void SandboxServer::setTokenLifetime(std::optional<int> seconds)
{
    // The lifetime is read when tokens are issued, so it applies to pairs issued from now on.
    d->state.options.tokenLifetime = seconds;
}

void SandboxServer::setReplyDelay(int ms)
{
    d->state.options.replyDelayMs = ms;
}

void SandboxServer::setMenuSize(int entries)
{
    d->state.options.menuSize = entries;
}

void SandboxServer::setNewsAvailable(bool available)
{
    d->state.options.newsAvailable = available;
}

void SandboxServer::revokeAccessTokens()
{
    d->state.tokens.revokeAccessTokens();
}

bool SandboxServer::confirmScene(const QString &sceneId, const QString &mobile)
{
    // Checked first, so that no authorization code is issued for an unknown user.
    if (!d->state.accounts.find(mobile))
        return false;
    const QString code = d->state.tokens.issueAuthCode(mobile);
    if (d->state.challenges.confirmScene(sceneId, code))
        return true;
    // The scene did not accept the code, so it is taken back out of the store and cannot be
    // redeemed later.
    d->state.tokens.takeAuthCode(code);
    return false;
}

bool SandboxServer::unbindScene(const QString &sceneId)
{
    return d->state.challenges.unbindScene(sceneId);
}

bool SandboxServer::expireScene(const QString &sceneId)
{
    return d->state.challenges.expireScene(sceneId);
}

void SandboxServer::setSceneWaitingAnswer(const QString &answer)
{
    d->state.challenges.setWaitingAnswer(answer);
}

int SandboxServer::connectionsAccepted() const
{
    return d->http->connectionsAccepted();
}

QString SandboxServer::lastSmsCode() const
{
    const std::optional<SmsChallenge> sms = d->state.challenges.lastSms();
    return sms ? sms->code : QString();
}

bool SandboxServer::setPassword(const QString &mobile, const QString &password)
{
    SandboxUser *user = d->state.accounts.find(mobile);
    if (user)
        user->password = password;
    return user;
}

std::optional<TokenPair> SandboxServer::issueTokens(const QString &mobile)
{
    if (!d->state.accounts.find(mobile))
        return std::nullopt;
    // Uses the same state method and current lifetime setting as the rest of the sandbox's state,
    // and no request is recorded.
    return d->state.issueTokens(mobile);
}

QStringList SandboxServer::beacons() const
{
    return d->beacons;
}

void SandboxServer::clearFaults()
{
    d->faults.clear();
}

void SandboxServer::reset()
{
    // Restores every option at once, including the menu entries, delay and lifetime changed since
    // start. The port lies outside the options and is left alone, so addresses already handed out
    // keep working.
    d->state.options = d->initialOptions;
    d->state.accounts = AccountStore();
    d->state.tokens.clear();
    d->state.challenges.clear();
    d->requests.clear();
    d->faults.clear();
    d->beacons.clear();
}

void SandboxServer::handle(const QHttpServerRequest &httpRequest, HttpExchange *exchange)
{
    const ReceivedRequest request(httpRequest);
    if (request.path.startsWith(testApiPrefix)) {
        // Handled here and not in TestApi because it appends to the server's list and emits its
        // signal; the request method does not matter.
        if (request.routePath() == "/_sandbox/beacon") {
            const QString name = request.queryValue("name");
            d->beacons.append(name);
            emit beaconReceived(name);
            Reply::json({{"ok", true}}).send(exchange, 0);
            return;
        }
        d->testApi.handle(request).send(exchange, 0);
        return;
    }

    // Recorded before the fault lookup, so requests that are dropped or get a replacement reply
    // are listed too.
    d->requests.append(request);
    // Directly connected slots run before the lines below, so a fault or delay they set still
    // applies to this same request.
    emit requestReceived(request);

    int delayMs = d->state.options.replyDelayMs;
    qsizetype cutAfterBytes = -1;
    std::optional<Reply> reply;
    if (const std::optional<Fault> fault = d->takeFault(request.routePath())) {
        // The delays add up: a reply delay of 200 and a fault delay of 300 give 500 ms.
        delayMs += fault->delayMs;
        cutAfterBytes = fault->cutAfterBytes;
        // Dropping wins over a replacement status. In both cases route() is skipped, so the
        // handlers do not see the request and change no state. A fault with neither only affects
        // delay and cut, and the real answer follows.
        if (fault->dropConnection) {
            reply = Reply();
            reply->dropConnection = true;
        } else if (fault->status) {
            reply = Reply::data(fault->contentType, fault->body, *fault->status);
            for (const auto &[name, value] : fault->headers)
                reply->addHeader(name, value);
        }
    }
    if (!reply)
        reply = d->route(request);
    // Overwrites whatever the handler set. The cut takes effect just for streamed or paced
    // replies; a replacement built from a fault is written whole.
    reply->cutAfterBytes = cutAfterBytes;
    // Logged before sending, so with a delay this line appears ahead of the answer.
    qCInfo(lcSandbox).noquote() << request.method << loggedTarget(request) << "->"
                                << (reply->dropConnection ? QString("dropped") : QString::number(reply->status));
    reply->send(exchange, delayMs);
}
