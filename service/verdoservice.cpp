#include "verdoservice.h"

#include "endpoints.h"
#include "formrequest.h"
#include "logging.h"
#include "replyvalue.h"
#include "requesttable.h"
#include "secretmask.h"
#include "sessionreaders.h"
#include "siterules.h"
#include "tokenform.h"
#include "tokenreply.h"
#include "useragents.h"

#include <QNetworkInformation>
#include <QNetworkReply>
#include <QTimerEvent>

#include <algorithm>
#include <iterator>
#include <limits>
#include <utility>

// One kind of request: how it goes out, how its reply is read and what follows a failure.
struct VerdoService::Request
{
    ServiceRequestKind kind;
    const char *name;      // in log lines
    const char *endpoint;  // the key of its address in the endpoint tables
    const char *path = ""; // after that address; UTF-8, percent-encoded when sent
    Method method;
    Carries carries;
    // The query of a GET or the form of a POST, made from the session's state each time it is sent.
    FormFields (*fields)(const VerdoService &) = nullptr;
    bool (VerdoService::*read)(const ReplyValue &);
    Retry retry;
    qint64 sizeCap = 0; // 0: the sender's default
    int transferTimeoutMs = 0; // 0: the sender's; else the shorter of the two
    // Said when the request failed.
    void (VerdoService::*failureSignal)() = nullptr;
};

template <TipPicture slot> bool VerdoService::readPicture(const ReplyValue &reply)
{
    // Shorter than any picture: an error page or an empty reply.
    if (reply.body.size() < 30)
        return false;
    emit tipPictureArrived(slot, reply.body);
    return true;
}

// In the order of ServiceRequestKind.
constexpr VerdoService::Request VerdoService::requests[] = {
    {.kind = RequestUserInfo, .name = "user details", .endpoint = "Account.userInfoUrl",
     .method = Method::Get, .carries = Carries::AccessToken,
     .read = &VerdoService::readUserInfo, .retry = Retry::SessionData},
    {.kind = RequestAccountsetList, .name = "account sets", .endpoint = "Acc.accountSetsUrl",
     .method = Method::Post, .carries = Carries::AccessToken,
     .read = &VerdoService::readAccountSets, .retry = Retry::SessionData},
    {.kind = RequestMenu, .name = "menu", .endpoint = "Acc.menuUrl",
     .method = Method::Get, .carries = Carries::AccessToken,
     .fields = [](const VerdoService &service) {
         // The menu of the current account set, once the service has named one.
         const QString &id = service.m_state.encryptedSetId;
         return isEncryptedIdPresent(id) ? FormFields{{QStringLiteral("appasid"), id}} : FormFields();
     },
     .read = &VerdoService::readMenu, .retry = Retry::SessionData},
    {.kind = RequestAccountSetSwitching, .name = "account-set switch", .endpoint = "Acc.accountSetSwitchUrl",
     .method = Method::Post, .carries = Carries::AccessToken,
     .fields = [](const VerdoService &service) {
         return FormFields{{QStringLiteral("AS_ID"), QString::number(service.m_switchingSetId)}};
     },
     .read = &VerdoService::readAccountSwitch, .retry = Retry::SessionData,
     .failureSignal = &VerdoService::accountSwitchFailed},
    {.kind = RequestInitUserAccountSet, .name = "account-set initialisation", .endpoint = "Acc.accountSetInitUrl",
     .method = Method::Get, .carries = Carries::AccessToken,
     .read = &VerdoService::readAccountSetInit, .retry = Retry::None},
    {.kind = RequestServiceQrImage, .name = "service QR picture", .endpoint = "Site.pictureSiteUrl",
     .path = "/Img/newicon/客服二维码.png", .method = Method::Get, .carries = Carries::Nothing,
     .read = &VerdoService::readPicture<TipPicture::ServiceQr>, .retry = Retry::Picture,
     .sizeCap = pictureSizeCap},
    {.kind = RequestWeChatImage, .name = "WeChat picture", .endpoint = "Site.pictureSiteUrl",
     .path = "/Img/newicon/微信扫码1.png", .method = Method::Get, .carries = Carries::Nothing,
     .read = &VerdoService::readPicture<TipPicture::WeChat>, .retry = Retry::Picture,
     .sizeCap = pictureSizeCap},
    {.kind = RequestAppQrImage, .name = "app QR picture", .endpoint = "Site.pictureSiteUrl",
     .path = "/Img/newicon/BQL下载APP二维码ForClient.png", .method = Method::Get, .carries = Carries::Nothing,
     .read = &VerdoService::readPicture<TipPicture::AppQr>, .retry = Retry::Picture,
     .sizeCap = pictureSizeCap},
    {.kind = ReqRefreshToken, .name = "token refresh", .endpoint = "Account.signInUrl",
     .method = Method::Post, .carries = Carries::RefreshToken,
     .fields = [](const VerdoService &service) {
         return TokenForm{.grantType = QStringLiteral("refresh_token"),
                          .grant = {{QStringLiteral("refresh_token"), service.m_state.token.m_refreshToken}},
                          .withClientSecret = false}
             .fields();
     },
     .read = &VerdoService::readToken, .retry = Retry::TokenRefresh,
     // The token endpoint answers at once or not at all: a refresh that hangs is given up sooner than a page.
     .transferTimeoutMs = 10000},
    {.kind = RequestNewsCheck, .name = "news check", .endpoint = "Site.newsSiteUrl",
     .path = "/masterPages/services/GetToutiaoDialog.ashx", .method = Method::Get, .carries = Carries::Nothing,
     .read = &VerdoService::readNews, .retry = Retry::AfterAWhile},
};

const VerdoService::Request &VerdoService::rowOf(ServiceRequestKind kind)
{
    static_assert(rowsFollowTheirKinds(requests, &Request::kind, RequestNewsCheck), "one row per kind, in order");
    return requests[kind];
}

static HeaderMap serviceHeaders()
{
    return {{QStringLiteral("WithCredentials"), QStringLiteral("true")},
            {QStringLiteral("user-agent"), QLatin1String(UserAgents::service)},
            {QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded")}};
}

// Each segment as the service's file names need it: UTF-8, percent-encoded.
static QString encodedPath(const char *path)
{
    QStringList segments = QString::fromUtf8(path).split(u'/');
    for (QString &segment : segments)
        segment = QString::fromLatin1(percentEncoded(segment));
    return segments.join(u'/');
}

// The fields of a GET go into its query as they are: the service reads the account set's id unencoded.
static QString plainQuery(const FormFields &fields)
{
    QStringList pairs;
    for (auto field = fields.cbegin(); field != fields.cend(); ++field)
        pairs << field.key() + u'=' + field.value();
    return pairs.join(u'&');
}

VerdoService::VerdoService(SessionState state, QNetworkAccessManager *network, QObject *parent)
    : QObject(parent)
    , m_policies(RetryPolicies::current())
    , pendingReplies(this, &VerdoService::RequestFinished, network)
    , m_state(std::move(state))
    , m_refreshRetry(m_policies.tokenRefresh)
{
    m_goodRefreshIntervalMs = nextRefreshInterval(m_state.token.m_expiresIn, 0, m_policies.refreshFloorMs);
    refreshIntervalMs = m_goodRefreshIntervalMs;
    m_tokenEndTimer.setSingleShot(true);
    m_tokenEndTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_tokenEndTimer, &QTimer::timeout, this, &VerdoService::tokenEnded);
    for (const Request &row : requests) {
        if (row.sizeCap > 0)
            pendingReplies.setSizeCap(row.kind, row.sizeCap);
    }
    // A network that comes back is tried at once rather than at the next try's time. A server that was down
    // changes no reachability: its requests keep their own tries.
    if (QNetworkInformation::loadDefaultBackend()) {
        connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
                [this](QNetworkInformation::Reachability reachability) {
                    if (reachability == QNetworkInformation::Reachability::Online)
                        tryWaitingRequestsNow();
                });
    }
}

void VerdoService::tryWaitingRequestsNow()
{
    for (const PendingRetry &retry : std::as_const(m_retries)) {
        if (retry.timer->isActive())
            retry.timer->start(0);
    }
    if (m_refreshRetrying && refreshTimerId != 0 && !m_refreshInFlight) {
        qCInfo(lcService) << "the network is back: refreshing the token now";
        sendRefresh();
    }
}

VerdoService::~VerdoService() = default;

int VerdoService::halfLifetimeMs(int expiresIn)
{
    // Halved before the multiplication; a lifetime too long for a timer gets the longest one.
    const qint64 interval = qint64(expiresIn / 2) * 1000;
    return int(std::clamp<qint64>(interval, 0, std::numeric_limits<int>::max()));
}

int VerdoService::nextRefreshInterval(int expiresIn, int lastGoodMs, int floorMs)
{
    if (expiresIn <= 0)
        return lastGoodMs > 0 ? lastGoodMs : defaultRefreshIntervalMs;
    return std::max(halfLifetimeMs(expiresIn), floorMs);
}

void VerdoService::requestUserInfo()
{
    send(RequestUserInfo);
}

void VerdoService::requestAccountSetList()
{
    send(RequestAccountsetList);
}

void VerdoService::requestMenu()
{
    send(RequestMenu);
}

void VerdoService::requestAccountSetSwitching(int setId)
{
    m_switchingSetId = setId;
    send(RequestAccountSetSwitching);
}

void VerdoService::requestInitUserAccountSet()
{
    send(RequestInitUserAccountSet);
}

void VerdoService::requestServiceQrImage()
{
    send(RequestServiceQrImage);
}

void VerdoService::requestWeChatImage()
{
    send(RequestWeChatImage);
}

void VerdoService::requestAppQrImage()
{
    send(RequestAppQrImage);
}

void VerdoService::requestNewsCheck()
{
    send(RequestNewsCheck);
}

void VerdoService::start()
{
    requestNewsCheck();
    startRefreshTimer();
    armTokenEnd();
    requestAccountSetList();
    requestUserInfo();
    requestWeChatImage();
    requestAppQrImage();
    requestServiceQrImage();
}

void VerdoService::startRefreshTimer()
{
    if (refreshTimerId != 0)
        killTimer(refreshTimerId);
    refreshTimerId = 0;
    // Without a refresh token there is nothing to refresh: the session lasts as long as its access token.
    if (m_state.token.m_refreshToken.isEmpty()) {
        qCInfo(lcService) << "no refresh token: the session ends with its access token";
        return;
    }
    refreshTimerId = startTimer(refreshIntervalMs, Qt::CoarseTimer);
}

void VerdoService::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == refreshTimerId)
        sendRefresh();
}

void VerdoService::sendRefresh()
{
    if (refreshTimerId != 0)
        killTimer(refreshTimerId);
    refreshTimerId = 0;
    // A rotating server refuses the second use of a refresh token: never two refreshes at once.
    m_refreshInFlight = send(ReqRefreshToken);
}

void VerdoService::refreshAfterRefusal()
{
    if (m_state.token.m_refreshToken.isEmpty()) {
        endSession("the server refused the access token and there is no refresh token");
        return;
    }
    if (m_refreshInFlight)
        return;
    qCInfo(lcService) << "the server refused the access token: refreshing it now";
    sendRefresh();
}

void VerdoService::armTokenEnd()
{
    const QDeadlineTimer end = m_state.token.m_accessTokenEnd;
    if (end.isForever()) {
        m_tokenEndTimer.stop();
        return;
    }
    m_tokenEndTimer.start(int(std::clamp<qint64>(end.remainingTime(), 0, std::numeric_limits<int>::max())));
}

void VerdoService::tokenEnded()
{
    // A coarse timer may fire a little early.
    if (!m_state.token.m_accessTokenEnd.hasExpired()) {
        armTokenEnd();
        return;
    }
    if (m_state.token.m_refreshToken.isEmpty()) {
        endSession("the access token ran out and there is no refresh token to renew it");
        return;
    }
    // The service refuses the pages' requests until a refresh goes through: the window says so meanwhile.
    qCInfo(lcService) << "the access token ran out before a refresh went through";
    m_tokenExpired = true;
    updateConnecting();
}

void VerdoService::endSession(const char *why)
{
    qCWarning(lcService) << why << "- session ended";
    if (refreshTimerId != 0)
        killTimer(refreshTimerId);
    refreshTimerId = 0;
    m_tokenEndTimer.stop();
    emit sessionEnded();
}

bool VerdoService::send(ServiceRequestKind kind)
{
    const Request &row = rowOf(kind);
    const QString base = getEndpointUrl(QLatin1String(row.endpoint));
    if (base.isEmpty()) {
        qCWarning(lcService) << row.name << "not sent: the endpoint tables have no" << row.endpoint;
        return false;
    }
    // This request takes the place of a try that was waiting.
    if (const auto retry = m_retries.find(kind); retry != m_retries.end())
        retry->timer->stop();

    const QString address = base + encodedPath(row.path);
    QNetworkRequest outgoing = row.carries == Carries::Nothing
                                   ? buildFormRequest(address, {})
                                   : buildFormRequest(address, serviceHeaders(), m_state.token.m_accessToken);
    if (row.carries == Carries::RefreshToken && !isSecureOrLoopback(outgoing.url())) {
        // The refresh token never crosses a network in the clear, whatever the endpoint tables say.
        endSession("the token endpoint is not served over https");
        return false;
    }
    if (row.transferTimeoutMs > 0)
        outgoing.setTransferTimeout(std::min(row.transferTimeoutMs, pendingReplies.transferTimeout()));
    const FormFields fields = row.fields ? row.fields(*this) : FormFields();
    qCDebug(lcService).noquote() << "sending" << row.name << SecretMask::address(outgoing.url())
                                 << SecretMask::formBody(QString::fromUtf8(encodeForm(fields)));
    if (row.method == Method::Post) {
        pendingReplies.post(outgoing, encodeForm(fields), kind);
        return true;
    }
    if (!fields.isEmpty()) {
        QUrl url = outgoing.url();
        url.setQuery(plainQuery(fields));
        outgoing.setUrl(url);
    }
    pendingReplies.get(outgoing, kind);
    return true;
}

void VerdoService::RequestFinished(QNetworkReply *reply)
{
    const ReplyRelease release(reply);
    const std::optional<ServiceRequestKind> kind = pendingReplies.take(reply);
    if (!kind)
        return;
    const Request &row = rowOf(*kind);
    const QString name = QString::fromUtf8(row.name);
    const ReplyValue result = readReply(reply, lcService, name);
    qCDebug(lcService).noquote() << name << "replied" << result.status << "with" << result.body.size() << "bytes";
    if (sendsAgainWithNewToken(row, result))
        return;
    if (result.status == 200) {
        m_refusedKinds.remove(row.kind);
        // The session's data, traced; never a token or a picture.
        if (row.carries == Carries::AccessToken)
            qCDebug(lcService).noquote() << logExcerpt(result.body);
    }
    if (result.status != 200 || !(this->*row.read)(result)) {
        // readReply() has logged a failed transfer; a reply that came and is of no use is logged here.
        if (result.succeeded())
            logUnusableReply(lcService, name, result);
        retryAfterFailure(row, result);
        return;
    }
    succeeded(row);
}

bool VerdoService::sendsAgainWithNewToken(const Request &row, const ReplyValue &reply)
{
    if (reply.status != 401 || row.carries != Carries::AccessToken)
        return false;
    if (m_waitingForToken.contains(row.kind))
        return true;
    // Refused again with a token that was new: a refresh cannot help, this is a failure like any other.
    if (m_refusedKinds.contains(row.kind))
        return false;
    m_refusedKinds.insert(row.kind);
    m_waitingForToken.insert(row.kind);
    qCDebug(lcService) << row.name << "waits for the next access token";
    refreshAfterRefusal();
    return true;
}

void VerdoService::succeeded(const Request &row)
{
    switch (row.retry) {
    case Retry::None:
        return;
    case Retry::TokenRefresh:
        m_refreshRetry.reset();
        m_refreshRetrying = false;
        return;
    case Retry::SessionData:
    case Retry::Picture:
    case Retry::AfterAWhile:
        if (const auto retry = m_retries.find(row.kind); retry != m_retries.end()) {
            delete retry->timer;
            m_retries.erase(retry);
        }
        updateConnecting();
        return;
    }
}

void VerdoService::retryAfterFailure(const Request &row, const ReplyValue &reply)
{
    switch (row.retry) {
    case Retry::None:
        return;
    case Retry::TokenRefresh:
        refreshFailed(reply);
        return;
    case Retry::Picture:
    case Retry::AfterAWhile:
    case Retry::SessionData:
        break;
    }
    auto retry = m_retries.find(row.kind);
    if (retry == m_retries.end()) {
        auto *timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, kind = row.kind] { send(kind); });
        // A picture reply that came and is none is asked for again soon; a server that failed, after a while,
        // so that a bad minute at start-up does not cost the pictures and the news for the day.
        const bool soon = row.retry == Retry::SessionData || (row.retry == Retry::Picture && reply.status == 200);
        const Backoff &policy = !soon                             ? m_policies.afterAWhile
                                : row.retry == Retry::SessionData ? m_policies.sessionData
                                                                  : m_policies.picture;
        retry = m_retries.insert(row.kind, {policy, timer});
    }
    if (retry->backoff.exhausted()) {
        qCWarning(lcService) << row.name << "given up: it failed on every try";
        return;
    }
    const int delay = retry->backoff.nextDelay();
    retry->timer->start(delay);
    qCInfo(lcService) << row.name << "tried again in" << delay << "ms";
    if (row.failureSignal)
        emit(this->*row.failureSignal)();
    updateConnecting();
}

void VerdoService::updateConnecting()
{
    const bool waiting = std::any_of(m_retries.keyBegin(), m_retries.keyEnd(), [](ServiceRequestKind kind) {
        return rowOf(kind).retry == Retry::SessionData;
    });
    const bool connecting = waiting || m_tokenExpired;
    if (connecting == m_connecting)
        return;
    m_connecting = connecting;
    emit connectingChanged(connecting);
}

void VerdoService::announceConnecting()
{
    if (m_connecting)
        emit connectingChanged(true);
}

void VerdoService::retryNow()
{
    for (const ServiceRequestKind kind : m_retries.keys()) {
        if (rowOf(kind).retry == Retry::SessionData)
            send(kind);
    }
}

void VerdoService::refreshFailed(const ReplyValue &reply)
{
    m_refreshInFlight = false;
    m_refreshRetrying = true;
    const bool refused =
        reply.status == 400 && reply.object && reply.object->value(u"error").toString() == u"invalid_grant";
    if (refused) {
        // Counted per refresh token: other failures in between (a 503, a time-out) do not make it good again.
        const QString &token = m_state.token.m_refreshToken;
        m_refusedRefreshes = token == m_refusedRefreshToken ? m_refusedRefreshes + 1 : 1;
        m_refusedRefreshToken = token;
        qCWarning(lcService) << "refresh token refused" << m_refusedRefreshes << "time(s); after"
                             << refusalsEndingSession << "the session ends";
        if (m_refusedRefreshes >= refusalsEndingSession) {
            endSession("the server keeps refusing the refresh token");
            return;
        }
    }
    // Requests the server refused the old token for wait for the next refresh, and the window says so.
    for (const ServiceRequestKind kind : std::as_const(m_waitingForToken))
        retryAfterFailure(rowOf(kind), reply);
    refreshIntervalMs = m_refreshRetry.nextDelay();
    qCInfo(lcService) << rowOf(ReqRefreshToken).name << "tried again in" << refreshIntervalMs << "ms";
    startRefreshTimer();
}

bool VerdoService::readUserInfo(const ReplyValue &reply)
{
    const SessionReaders::Reading<UserInfo> read = SessionReaders::readUserInfo(reply.body);
    if (!read.understood)
        return false;
    if (read.value)
        m_state.userInfo = *read.value;
    emit userInfoChanged();
    return true;
}

bool VerdoService::readAccountSets(const ReplyValue &reply)
{
    const SessionReaders::Reading<AccountSetList> read = SessionReaders::readAccountSetList(reply.body);
    if (!read.understood)
        return false;
    if (read.value) {
        m_state.accountSets = *read.value;
        m_state.encryptedSetId = read.value->currentEncryptedId;
    }
    emit accountSetsChanged();
    return true;
}

bool VerdoService::readMenu(const ReplyValue &reply)
{
    // A menu reply that arrives while another is being applied (the window's menu build included) is dropped,
    // so the tree is never replaced while it is read.
    if (menuBusy)
        return true;
    const SessionReaders::Reading<MenuNode> read = SessionReaders::readMenu(reply.body);
    if (!read.understood)
        return false;
    menuBusy = true;
    if (read.value)
        m_state.menuRoot = *read.value;
    emit menuChanged();
    menuBusy = false;
    return true;
}

bool VerdoService::readAccountSwitch(const ReplyValue &reply)
{
    const SessionReaders::SwitchReading read = SessionReaders::readAccountSwitch(reply.body);
    if (read.outcome == SessionReaders::SwitchOutcome::NotJson)
        return false;
    if (read.encryptedId)
        m_state.encryptedSetId = *read.encryptedId;
    if (read.outcome == SessionReaders::SwitchOutcome::NotObject)
        requestAccountSetList();
    emit accountSwitched();
    return true;
}

bool VerdoService::readAccountSetInit(const ReplyValue &reply)
{
    const std::optional<QString> encryptedId = SessionReaders::readInitUserAccountSet(reply.body);
    if (!encryptedId)
        return false;
    m_state.encryptedSetId = *encryptedId;
    return true;
}

bool VerdoService::readToken(const ReplyValue &reply)
{
    // Anything but a token reply with an access token (not JSON, an error object, an empty token) is a failed
    // refresh, tried again like one that failed on the way.
    if (!reply.object || !applyTokenReply(*reply.object, m_state.token))
        return false;
    m_refreshInFlight = false;
    m_refusedRefreshes = 0;
    m_refusedRefreshToken.clear();
    m_goodRefreshIntervalMs =
        nextRefreshInterval(m_state.token.m_expiresIn, m_goodRefreshIntervalMs, m_policies.refreshFloorMs);
    refreshIntervalMs = m_goodRefreshIntervalMs;
    startRefreshTimer();
    armTokenEnd();
    m_tokenExpired = false;
    updateConnecting();
    for (const ServiceRequestKind kind : std::exchange(m_waitingForToken, {}))
        send(kind);
    emit tokenRefreshed();
    return true;
}

bool VerdoService::readNews(const ReplyValue &reply)
{
    // Kept for the news window; never shown as a picture.
    m_newsCheckReply = reply.body;
    if (SessionReaders::hasNews(reply.body))
        emit newsAvailable();
    return true;
}
