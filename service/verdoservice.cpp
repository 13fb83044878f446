#include "verdoservice.h"

#include "endpoints.h"
#include "formrequest.h"
#include "globaldata.h"
#include "logging.h"
#include "replyvalue.h"
#include "sessionreaders.h"
#include "sessionview.h"
#include "siterules.h"
#include "tokenreply.h"

#include "buildconfig.h"

#include <QNetworkReply>
#include <QTimerEvent>

#include <algorithm>
#include <limits>
#include <utility>

static const char *kindName(VerdoService::ServiceRequestKind kind)
{
    switch (kind) {
    case VerdoService::RequestUserInfo:
        return "RequestUserInfo";
    case VerdoService::RequestAccountsetList:
        return "RequestAccountsetList";
    case VerdoService::RequestMenu:
        return "RequestMenu";
    case VerdoService::RequestAccountSetSwitching:
        return "RequestAccountSetSwitching";
    case VerdoService::RequestInitUserAccountSet:
        return "RequestInitUserAccountSet";
    case VerdoService::ReqRefreshToken:
        return "ReqRefreshToken";
    default:
        return nullptr;
    }
}

static QString pictureTitle(VerdoService::ServiceRequestKind kind)
{
    switch (kind) {
    case VerdoService::RequestServiceQrImage:
        return QStringLiteral("客服二维码");
    case VerdoService::RequestWeChatImage:
        return QStringLiteral("微信扫码1");
    default:
        return QStringLiteral("BQL下载APP二维码ForClient");
    }
}

VerdoService::VerdoService(GlobalData *globalData, QObject *parent)
    : QObject(parent)
    , pendingReplies(this, &VerdoService::RequestFinished)
    , globalData(globalData)
{
    setMinimumRefreshInterval(minimumRefreshIntervalMs);
    m_tokenEndTimer.setSingleShot(true);
    m_tokenEndTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_tokenEndTimer, &QTimer::timeout, this, &VerdoService::tokenEnded);
    for (const ServiceRequestKind picture : {RequestServiceQrImage, RequestWeChatImage, RequestAppQrImage})
        pendingReplies.setSizeCap(picture, pictureSizeCap);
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

void VerdoService::setMinimumRefreshInterval(int milliseconds)
{
    m_minRefreshIntervalMs = milliseconds;
    m_goodRefreshIntervalMs = nextRefreshInterval(globalData->m_userToken.m_expiresIn, 0, milliseconds);
    refreshIntervalMs = m_goodRefreshIntervalMs;
}

SessionView *VerdoService::view() const
{
    return globalData->m_pMainWindow;
}

void VerdoService::requestUserInfo()
{
    sendRequest(RequestUserInfo, {});
}

void VerdoService::requestAccountSetList()
{
    sendRequest(RequestAccountsetList, {});
}

void VerdoService::requestMenu()
{
    sendRequest(RequestMenu, {});
}

void VerdoService::requestAccountSetSwitching(int asid)
{
    m_lastSwitchAsid = asid;
    sendRequest(RequestAccountSetSwitching, {{QStringLiteral("asid"), QString::number(asid)}});
}

void VerdoService::requestInitUserAccountSet()
{
    sendRequest(RequestInitUserAccountSet, {});
}

void VerdoService::requestServiceQrImage()
{
    requestPicture(RequestServiceQrImage);
}

void VerdoService::requestWeChatImage()
{
    requestPicture(RequestWeChatImage);
}

void VerdoService::requestAppQrImage()
{
    requestPicture(RequestAppQrImage);
}

void VerdoService::requestPicture(ServiceRequestKind kind)
{
    const QString address = getEndpointUrl(QStringLiteral("Site.pictureSiteUrl")) + QStringLiteral("/Img/newicon/")
                            + QString::fromLatin1(percentEncoded(pictureTitle(kind))) + QStringLiteral(".png");
    pendingReplies.get(buildFormRequest(address, {}), kind);
}

void VerdoService::requestNewsCheck()
{
    const QString address = getEndpointUrl(QStringLiteral("Site.newsSiteUrl"))
                            + QStringLiteral("/masterPages/services/GetToutiaoDialog.ashx");
    pendingReplies.get(buildFormRequest(address, {}), RequestNewsCheck);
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
    if (globalData->m_userToken.m_refreshToken.isEmpty()) {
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
    m_refreshInFlight = sendRequest(ReqRefreshToken,
                                    {{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                                     {QStringLiteral("refresh_token"), globalData->m_userToken.m_refreshToken},
                                     {QStringLiteral("client_id"), QLatin1String(BuildConfig::clientId)}});
}

void VerdoService::refreshAfterRefusal()
{
    if (globalData->m_userToken.m_refreshToken.isEmpty()) {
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
    const QDeadlineTimer end = globalData->m_userToken.m_accessTokenEnd;
    if (end.isForever()) {
        m_tokenEndTimer.stop();
        return;
    }
    m_tokenEndTimer.start(int(std::clamp<qint64>(end.remainingTime(), 0, std::numeric_limits<int>::max())));
}

void VerdoService::tokenEnded()
{
    // A coarse timer may fire a little early.
    if (!globalData->m_userToken.m_accessTokenEnd.hasExpired()) {
        armTokenEnd();
        return;
    }
    if (globalData->m_userToken.m_refreshToken.isEmpty()) {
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
    if (view())
        view()->endSession();
}

bool VerdoService::sendRequest(ServiceRequestKind kind, QMap<QString, QString> parameters)
{
    const HeaderMap headers{{QStringLiteral("WithCredentials"), QStringLiteral("true")},
                            {QStringLiteral("user-agent"), QStringLiteral("verdoClient/verdoQT")},
                            {QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded")}};
    QString address;
    QString query;
    bool get = false;
    switch (kind) {
    case RequestUserInfo:
        address = getEndpointUrl(QStringLiteral("Account.userInfoUrl"));
        get = true;
        break;
    case RequestAccountsetList:
        address = getEndpointUrl(QStringLiteral("Acc.accountSetsUrl"));
        break;
    case RequestMenu:
        address = getEndpointUrl(QStringLiteral("Acc.menuUrl"));
        if (isEncryptedIdPresent(globalData->m_encryptASID))
            query = QStringLiteral("appasid=%1").arg(globalData->m_encryptASID);
        get = true;
        break;
    case RequestAccountSetSwitching:
        address = getEndpointUrl(QStringLiteral("Acc.accountSetSwitchUrl"));
        if (parameters.contains(QStringLiteral("asid"))) {
            qCDebug(lcService).noquote() << "RequestAccountSetSwitching url: " << address;
            parameters.insert(QStringLiteral("AS_ID"), parameters.take(QStringLiteral("asid")));
            qCDebug(lcService).noquote() << "AS_ID: " << parameters.value(QStringLiteral("AS_ID"));
        }
        break;
    case RequestInitUserAccountSet:
        address = getEndpointUrl(QStringLiteral("Acc.accountSetInitUrl"));
        get = true;
        break;
    case ReqRefreshToken:
        address = getEndpointUrl(QStringLiteral("Account.signInUrl"));
        break;
    default:
        break;
    }
    if (address.isEmpty()) {
        qCDebug(lcService) << "请求地址为空";
        return false;
    }
    // This request takes the place of a try that was waiting.
    if (const auto retry = m_sessionRetries.find(kind); retry != m_sessionRetries.end())
        retry->timer->stop();

    QNetworkRequest request = buildFormRequest(address, headers, globalData->m_userToken.m_accessToken);
    if (kind == ReqRefreshToken && !isSecureOrLoopback(request.url())) {
        // The refresh token never crosses a network in the clear, whatever the endpoint tables say.
        endSession("the token endpoint is not served over https");
        return false;
    }
    if (!get) {
        pendingReplies.post(request, encodeForm(parameters), kind);
        return true;
    }
    if (!query.isEmpty()) {
        QUrl url = request.url();
        url.setQuery(query);
        request.setUrl(url);
    }
    pendingReplies.get(request, kind);
    return true;
}

void VerdoService::RequestFinished(QNetworkReply *reply)
{
    const ReplyRelease release(reply);
    const std::optional<ServiceRequestKind> kind = pendingReplies.take(reply);
    const ReplyValue result = readReply(reply, lcService, QStringLiteral("service request"));

    qCDebug(lcService).noquote() << result.errorText;
    if (!result.hasResponse()) {
        handleFailure(kind, result);
        return;
    }
    qCDebug(lcService) << result.status;
    if (kind && retriesAfterRefusal(*kind, result))
        return;
    switch (result.status) {
    case 200:
        if (kind) {
            m_refusedKinds.remove(*kind);
            handleSuccess(*kind, result);
        }
        return;
    case 400:
        qCDebug(lcService) << "resolve Json failed";
        break;
    case 302:
        qCDebug(lcService).noquote() << result.redirectTarget.toString();
        break;
    default:
        break;
    }
    handleFailure(kind, result);
}

void VerdoService::handleSuccess(ServiceRequestKind kind, const ReplyValue &reply)
{
    const QByteArray &body = reply.body;
    switch (kind) {
    case RequestUserInfo:
        qCDebug(lcService) << "RequestUserInfo";
        settle(kind, parseUserInfo(body));
        break;
    case RequestAccountsetList:
        qCDebug(lcService).noquote() << logExcerpt(body);
        settle(kind, parseAccountSetList(body));
        break;
    case RequestMenu:
        qCDebug(lcService).noquote() << logExcerpt(body);
        settle(kind, parseMenu(body));
        break;
    case RequestAccountSetSwitching:
        qCDebug(lcService) << "RequestAccountSetSwitching";
        settle(kind, doAccountSwitch(body));
        break;
    case RequestInitUserAccountSet:
        qCDebug(lcService) << "RequestInitUserAccountSet";
        parseInitUserAccountSet(body);
        break;
    case ReqRefreshToken:
        qCDebug(lcService) << "ReqRefreshToken";
        onRefreshTokenReply(reply);
        break;
    case RequestServiceQrImage:
    case RequestWeChatImage:
    case RequestAppQrImage:
        handlePicture(kind, body);
        break;
    case RequestNewsCheck:
        // Kept for the news window; never shown as a picture.
        m_newsCheckReply = body;
        if (SessionReaders::hasNews(body) && globalData->m_pMainWindow)
            globalData->m_pMainWindow->showNews();
        break;
    }
}

void VerdoService::handleFailure(std::optional<ServiceRequestKind> kind, const ReplyValue &reply)
{
    qCDebug(lcService) << "其他网络服务异常";
    if (!kind)
        return;
    if (const char *name = kindName(*kind))
        qCDebug(lcService) << name;
    if (*kind == ReqRefreshToken)
        refreshFailed(reply);
    else
        settle(*kind, false);
}

bool VerdoService::retriesAfterRefusal(ServiceRequestKind kind, const ReplyValue &reply)
{
    const bool sentWithBearer = kind <= RequestInitUserAccountSet;
    if (reply.status != 401 || !sentWithBearer)
        return false;
    if (m_waitingForToken.contains(kind))
        return true;
    // Refused again with a token that was new: a refresh cannot help, this is a failure like any other.
    if (m_refusedKinds.contains(kind))
        return false;
    m_refusedKinds.insert(kind);
    m_waitingForToken.insert(kind);
    refreshAfterRefusal();
    return true;
}

void VerdoService::settle(ServiceRequestKind kind, bool succeeded)
{
    if (kind != RequestUserInfo && kind != RequestAccountsetList && kind != RequestMenu
        && kind != RequestAccountSetSwitching)
        return;
    if (succeeded) {
        if (const auto retry = m_sessionRetries.find(kind); retry != m_sessionRetries.end()) {
            delete retry->timer;
            m_sessionRetries.erase(retry);
        }
        updateConnecting();
        return;
    }
    auto retry = m_sessionRetries.find(kind);
    if (retry == m_sessionRetries.end()) {
        auto *timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, kind] { resend(kind); });
        retry = m_sessionRetries.insert(kind, {m_sessionRetry, timer});
    }
    retry->timer->start(retry->backoff.nextDelay());
    if (kind == RequestAccountSetSwitching && view())
        view()->accountSwitchFailed();
    updateConnecting();
}

void VerdoService::updateConnecting()
{
    const bool connecting = !m_sessionRetries.isEmpty() || m_tokenExpired;
    if (!view() || connecting == m_connectingShown)
        return;
    m_connectingShown = connecting;
    view()->showConnecting(connecting);
}

void VerdoService::viewAttached()
{
    m_connectingShown = false;
    updateConnecting();
}

void VerdoService::resend(ServiceRequestKind kind)
{
    switch (kind) {
    case RequestUserInfo:
        requestUserInfo();
        break;
    case RequestAccountsetList:
        requestAccountSetList();
        break;
    case RequestMenu:
        requestMenu();
        break;
    case RequestAccountSetSwitching:
        requestAccountSetSwitching(m_lastSwitchAsid);
        break;
    case RequestInitUserAccountSet:
        requestInitUserAccountSet();
        break;
    default:
        break;
    }
}

void VerdoService::retryNow()
{
    for (const ServiceRequestKind kind : m_sessionRetries.keys())
        resend(kind);
}

void VerdoService::refreshFailed(const ReplyValue &reply)
{
    m_refreshInFlight = false;
    const bool refused =
        reply.status == 400 && reply.object && reply.object->value(u"error").toString() == u"invalid_grant";
    if (refused) {
        // Counted per refresh token: other failures in between (a 503, a time-out) do not make it good again.
        const QString &token = globalData->m_userToken.m_refreshToken;
        m_refusedRefreshes = token == m_refusedRefreshToken ? m_refusedRefreshes + 1 : 1;
        m_refusedRefreshToken = token;
        qCInfo(lcService) << "refresh token refused" << m_refusedRefreshes << "time(s)";
        if (m_refusedRefreshes >= refusalsEndingSession) {
            endSession("the server keeps refusing the refresh token");
            return;
        }
    }
    // Requests the server refused the old token for wait for the next refresh, and the window says so.
    for (const ServiceRequestKind kind : std::as_const(m_waitingForToken))
        settle(kind, false);
    refreshIntervalMs = m_refreshRetry.nextDelay();
    startRefreshTimer();
}

void VerdoService::handlePicture(ServiceRequestKind kind, const QByteArray &body)
{
    if (body.size() < 30) {
        // Not a picture: ask again, a little later each time, and give up after a few tries.
        auto retry = m_pictureRetries.find(kind);
        if (retry == m_pictureRetries.end())
            retry = m_pictureRetries.insert(kind, m_pictureRetry);
        retry->retryLater(this, [this, kind] { requestPicture(kind); });
        return;
    }
    m_pictureRetries.remove(kind);
    if (!globalData->m_pMainWindow)
        return;
    const auto slot = kind == RequestServiceQrImage ? SessionView::TipPicture::ServiceQr
                      : kind == RequestWeChatImage  ? SessionView::TipPicture::WeChat
                                                    : SessionView::TipPicture::AppQr;
    globalData->m_pMainWindow->setTipPicture(slot, body);
}

void VerdoService::onRefreshTokenReply(const ReplyValue &reply)
{
    // Anything but a token reply with an access token (not JSON, an error object, an empty token) is a failed
    // refresh, tried again like one that failed on the way.
    if (!reply.object || !applyTokenReply(*reply.object, *globalData)) {
        qCDebug(lcService) << " token刷新失败";
        refreshFailed(reply);
        return;
    }
    m_refreshInFlight = false;
    m_refreshRetry.reset();
    m_refusedRefreshes = 0;
    m_refusedRefreshToken.clear();
    m_goodRefreshIntervalMs =
        nextRefreshInterval(globalData->m_userToken.m_expiresIn, m_goodRefreshIntervalMs, m_minRefreshIntervalMs);
    refreshIntervalMs = m_goodRefreshIntervalMs;
    startRefreshTimer();
    armTokenEnd();
    m_tokenExpired = false;
    updateConnecting();
    for (const ServiceRequestKind kind : std::exchange(m_waitingForToken, {}))
        resend(kind);
    emit tokenRefreshed();
}

bool VerdoService::parseUserInfo(const QByteArray &body)
{
    if (!SessionReaders::readUserInfo(body, *globalData))
        return false;
    if (view())
        view()->showUserInfo();
    return true;
}

bool VerdoService::parseAccountSetList(const QByteArray &body)
{
    if (!SessionReaders::readAccountSetList(body, *globalData))
        return false;
    if (view())
        view()->fillAccountSetCombo();
    return true;
}

bool VerdoService::parseMenu(const QByteArray &body)
{
    // A menu reply that arrives while another is being applied (the window's menu build included) is dropped,
    // so the tree is never replaced while it is read.
    if (menuBusy)
        return true;
    menuBusy = true;
    const bool read = SessionReaders::readMenu(body, *globalData);
    if (read && view())
        view()->buildLeftMenu();
    menuBusy = false;
    return read;
}

bool VerdoService::doAccountSwitch(const QByteArray &body)
{
    const SessionReaders::SwitchOutcome outcome = SessionReaders::readAccountSwitch(body, *globalData);
    if (outcome == SessionReaders::SwitchOutcome::NotJson)
        return false;
    if (outcome == SessionReaders::SwitchOutcome::NotObject)
        requestAccountSetList();
    if (view())
        view()->refreshAfterAccountSwitch();
    return true;
}

void VerdoService::parseInitUserAccountSet(const QByteArray &body)
{
    SessionReaders::readInitUserAccountSet(body, *globalData);
}
