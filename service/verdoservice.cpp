#include "verdoservice.h"

#include "endpoints.h"
#include "formrequest.h"
#include "globaldata.h"
#include "logging.h"
#include "replyvalue.h"
#include "sessionreaders.h"
#include "sessionview.h"
#include "tokenreply.h"

#include "buildconfig.h"

#include <QNetworkReply>
#include <QTimerEvent>

#include <algorithm>
#include <limits>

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
    , refreshIntervalMs(halfLifetimeMs(globalData->m_userToken.m_expiresIn))
{
}

VerdoService::~VerdoService() = default;

int VerdoService::halfLifetimeMs(int expiresIn)
{
    // Halved before the multiplication; a lifetime too long for a timer gets the longest one.
    const qint64 interval = qint64(expiresIn / 2) * 1000;
    return int(std::clamp<qint64>(interval, 0, std::numeric_limits<int>::max()));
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
    requestAccountSetList();
    requestUserInfo();
    requestWeChatImage();
    requestAppQrImage();
    requestServiceQrImage();
}

void VerdoService::startRefreshTimer()
{
    refreshTimerId = startTimer(refreshIntervalMs, Qt::CoarseTimer);
}

void VerdoService::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != refreshTimerId)
        return;
    killTimer(refreshTimerId);
    refreshTimerId = 0;
    sendRequest(ReqRefreshToken, {{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                                  {QStringLiteral("refresh_token"), globalData->m_userToken.m_refreshToken},
                                  {QStringLiteral("client_id"), QLatin1String(BuildConfig::clientId)}});
}

void VerdoService::sendRequest(ServiceRequestKind kind, QMap<QString, QString> parameters)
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
        return;
    }

    QNetworkRequest request = buildFormRequest(address, headers, globalData->m_userToken.m_accessToken);
    if (!get) {
        pendingReplies.post(request, encodeForm(parameters), kind);
        return;
    }
    if (!query.isEmpty()) {
        QUrl url = request.url();
        url.setQuery(query);
        request.setUrl(url);
    }
    pendingReplies.get(request, kind);
}

void VerdoService::RequestFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    const std::optional<ServiceRequestKind> kind = pendingReplies.take(reply);
    const ReplyValue result = readReply(reply);

    qCDebug(lcService).noquote() << result.errorText;
    if (!result.hasResponse()) {
        handleFailure(kind);
        return;
    }
    qCDebug(lcService) << result.status;
    switch (result.status) {
    case 200:
        if (kind)
            handleSuccess(*kind, result);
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
    handleFailure(kind);
}

void VerdoService::handleSuccess(ServiceRequestKind kind, const ReplyValue &reply)
{
    const QByteArray &body = reply.body;
    switch (kind) {
    case RequestUserInfo:
        qCDebug(lcService) << "RequestUserInfo";
        parseUserInfo(body);
        break;
    case RequestAccountsetList:
        qCDebug(lcService).noquote() << QString::fromUtf8(body);
        parseAccountSetList(body);
        break;
    case RequestMenu:
        qCDebug(lcService).noquote() << QString::fromUtf8(body);
        parseMenu(body);
        break;
    case RequestAccountSetSwitching:
        qCDebug(lcService) << "RequestAccountSetSwitching";
        doAccountSwitch(body);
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

void VerdoService::handleFailure(std::optional<ServiceRequestKind> kind)
{
    qCDebug(lcService) << "其他网络服务异常";
    if (!kind)
        return;
    if (const char *name = kindName(*kind))
        qCDebug(lcService) << name;
    if (*kind == ReqRefreshToken) {
        refreshIntervalMs = m_refreshRetry.nextDelay();
        startRefreshTimer();
    }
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
    if (!reply.isJson()) {
        qCDebug(lcService) << " token刷新失败";
        return;
    }
    m_refreshRetry.reset();
    if (reply.object && !reply.object->isEmpty()) {
        applyTokenReply(*reply.object, *globalData);
        refreshIntervalMs = halfLifetimeMs(globalData->m_userToken.m_expiresIn);
    }
    startRefreshTimer();
}

void VerdoService::parseUserInfo(const QByteArray &body)
{
    if (SessionReaders::readUserInfo(body, *globalData) && globalData->m_pMainWindow)
        globalData->m_pMainWindow->showUserInfo();
}

void VerdoService::parseAccountSetList(const QByteArray &body)
{
    if (SessionReaders::readAccountSetList(body, *globalData) && globalData->m_pMainWindow)
        globalData->m_pMainWindow->fillAccountSetCombo();
}

void VerdoService::parseMenu(const QByteArray &body)
{
    // A menu reply that arrives while another is being applied (the window's menu build included) is dropped,
    // so the tree is never replaced while it is read.
    if (menuBusy)
        return;
    menuBusy = true;
    if (SessionReaders::readMenu(body, *globalData) && globalData->m_pMainWindow)
        globalData->m_pMainWindow->buildLeftMenu();
    menuBusy = false;
}

void VerdoService::doAccountSwitch(const QByteArray &body)
{
    const SessionReaders::SwitchOutcome outcome = SessionReaders::readAccountSwitch(body, *globalData);
    if (outcome == SessionReaders::SwitchOutcome::NotJson)
        return;
    if (outcome == SessionReaders::SwitchOutcome::NotObject)
        requestAccountSetList();
    if (globalData->m_pMainWindow)
        globalData->m_pMainWindow->refreshAfterAccountSwitch();
}

void VerdoService::parseInitUserAccountSet(const QByteArray &body)
{
    SessionReaders::readInitUserAccountSet(body, *globalData);
}
