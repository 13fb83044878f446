#include "micromsgloginwidget.h"
#include "ui_micromsgloginwidget.h"

#include "apppaths.h"
#include "endpoints.h"
#include "globaldata.h"
#include "logging.h"
#include "replyvalue.h"
#include "secretmask.h"
#include "signinconventions.h"
#include "startupwindow.h"
#include "tokenreply.h"
#include "verdomessagebox.h"

#include "buildconfig.h"

#include <QDir>
#include <QJsonObject>
#include <QNetworkReply>
#include <QPixmap>
#include <QTimerEvent>

MicroMsgLoginWidget::MicroMsgLoginWidget(StartUpWindow *parent)
    : QWidget(parent)
    , ui(new Ui::MicroMsgLoginWidget)
    , m_pGlobalData(parent->m_pGlobalData)
    , m_pendingRequests(this, &MicroMsgLoginWidget::RequestFinished)
{
    ui->setupUi(this);
    ui->labelError->hide();
    QDir().mkpath(AppPaths::tmpDir());

    connect(this, &MicroMsgLoginWidget::AuthCodeSign, this, &MicroMsgLoginWidget::on_AuthCodeSign);
    connect(this, &MicroMsgLoginWidget::GetWxQrCodeImage, this, &MicroMsgLoginWidget::on_GetWxQrCodeImage);
    connect(this, &MicroMsgLoginWidget::login_success, parent, &StartUpWindow::on_login_success);
    requestQrToken();
}

MicroMsgLoginWidget::~MicroMsgLoginWidget()
{
    stopPollTimer();
    delete ui;
}

void MicroMsgLoginWidget::get(const QString &address, RequestKind kind)
{
    m_pendingRequests.get(buildFormRequest(address, {}), kind);
}

void MicroMsgLoginWidget::requestQrToken()
{
    if (m_qrTokenUrl.isEmpty())
        m_qrTokenUrl = SignIn::addressOrReport(QStringLiteral("Account.wxQrTokenUrl"));
    if (m_qrTokenUrl.isEmpty())
        return;
    get(m_qrTokenUrl, QrToken);
}

void MicroMsgLoginWidget::on_GetWxQrCodeImage()
{
    if (m_sceneId.isEmpty()) {
        showErrorBox(QStringLiteral("错误"), QStringLiteral("数据为空"));
        return;
    }
    get(getEndpointUrl(QStringLiteral("Account.wxQrCodeUrl")) + QStringLiteral("?sceneid=") + m_sceneId, QrImage);
}

void MicroMsgLoginWidget::on_CheckScaned()
{
    const QString address = SignIn::addressOrReport(QStringLiteral("Account.wxLoginScanedUrl"));
    if (address.isEmpty())
        return;
    const QString url = address + QStringLiteral("?sceneid=") + m_sceneId;
    qCDebug(lcLogin).noquote() << "检查二维码登录: " << url;
    get(url, ScanCheck);
}

void MicroMsgLoginWidget::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_pollTimerId)
        on_CheckScaned();
}

void MicroMsgLoginWidget::restartPollTimer()
{
    stopPollTimer();
    if (!m_pGlobalData->m_bIsLogin)
        m_pollTimerId = startTimer(m_pollIntervalMs, Qt::CoarseTimer);
}

void MicroMsgLoginWidget::stopPollTimer()
{
    if (m_pollTimerId != 0)
        killTimer(m_pollTimerId);
    m_pollTimerId = 0;
}

void MicroMsgLoginWidget::on_AuthCodeSign()
{
    qCDebug(lcLogin) << "开始获取token。";
    qCDebug(lcLogin) << "state:";
    const QString address = SignIn::addressOrReport(QStringLiteral("Account.signInUrl")).trimmed();
    if (address.isEmpty())
        return;
    // The exchange keeps this page's own field order.
    const QByteArray body =
        encodeFormInOrder({{QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                           {QStringLiteral("code"), m_authCode},
                           {QStringLiteral("client_id"), QLatin1String(BuildConfig::clientId)},
                           {QStringLiteral("client_secret"), QLatin1String(BuildConfig::oauthClientSecret)},
                           {QStringLiteral("redirect_uri"), QString()}});
    const QString masked = SecretMask::formBody(QString::fromUtf8(body));
    qCDebug(lcLogin).noquote() << "request::  " << masked;
    qCDebug(lcLogin).noquote() << "request after::  " << masked.toUtf8();
    qCDebug(lcLogin).noquote() << address;
    m_pendingRequests.post(buildFormRequest(address, SignIn::headers()), body, TokenExchange);
}

void MicroMsgLoginWidget::showQrImage(const QByteArray &picture)
{
    if (picture.size() < 30) {
        // Not a picture: ask again, a little later each time, and give up after a few tries. The page stays
        // usable; the user can pick another mode.
        m_qrImageRetry.retryLater(this, [this] { emit GetWxQrCodeImage(); });
        return;
    }
    m_qrImageRetry.reset();
    QPixmap pixmap;
    pixmap.loadFromData(picture);
    ui->labelErWeiMa->setPixmap(pixmap);
    restartPollTimer();
}

void MicroMsgLoginWidget::RequestFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    const std::optional<RequestKind> kind = m_pendingRequests.take(reply);
    const ReplyValue result = readReply(reply);
    if (result.reportsError())
        qCDebug(lcLogin).noquote() << "请求失败。" << result.errorText;

    switch (result.status) {
    case 200:
        break;
    case 400:
        qCDebug(lcLogin) << "400 faild.";
        return;
    case 302:
        qCDebug(lcLogin).noquote() << result.redirectTarget.toString();
        return;
    default:
        return;
    }
    if (!kind)
        return;
    if (*kind == QrImage) {
        showQrImage(result.body);
        return;
    }
    if (!result.isJson()) {
        qCDebug(lcLogin).noquote() << "解析接口返回值失败。" << result.jsonError;
        return;
    }
    qCDebug(lcLogin).noquote() << SecretMask::jsonBody(QString::fromUtf8(result.body),
                                                       {"state", "access_token", "refresh_token", "AuthCode"});
    if (!result.object || result.object->isEmpty())
        return;
    handleJsonReply(*kind, *result.object);
}

void MicroMsgLoginWidget::handleJsonReply(RequestKind kind, const QJsonObject &reply)
{
    switch (kind) {
    case QrToken:
        if (reply.contains(u"Data") && reply.value(u"State").toBool()) {
            qCDebug(lcLogin) << "获取登录二维码图片地址成功。";
            m_sceneId = reply.value(u"Data").toObject().value(u"SceneId").toVariant().toString();
            emit GetWxQrCodeImage();
        }
        break;
    case ScanCheck: {
        stopPollTimer();
        const QString state = reply.value(u"state").toString();
        if (state.isEmpty())
            break;
        if (state == u"timeout" || state == u"false") {
            restartPollTimer();
        } else if (state == u"unbind") {
            ui->labelError->show();
            ui->labelError->raise();
        } else {
            m_authCode = state;
            emit AuthCodeSign();
        }
        break;
    }
    case TokenExchange:
        applyTokenReply(reply, *m_pGlobalData);
        if (m_pGlobalData->m_bIsLogin)
            emit login_success();
        break;
    case QrImage:
        break;
    }
}
