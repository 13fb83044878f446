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
#include <QUrlQuery>

MicroMsgLoginWidget::MicroMsgLoginWidget(StartUpWindow *parent)
    : QWidget(parent)
    , ui(new Ui::MicroMsgLoginWidget)
    , m_pGlobalData(parent->m_pGlobalData)
    , m_pendingRequests(this, &MicroMsgLoginWidget::RequestFinished)
{
    ui->setupUi(this);
    ui->labelError->hide();
    ui->btnRefreshQr->hide();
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
    if (!m_pGlobalData->m_bIsLogin && ui->btnRefreshQr->isHidden())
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

static QString expiredText()
{
    return QStringLiteral("二维码已失效，点击刷新");
}

void MicroMsgLoginWidget::showRefreshPanel(const QString &text)
{
    // The old code is gone from view, so nobody scans a scene that can no longer sign anyone in.
    stopPollTimer();
    ui->labelErWeiMa->clear();
    ui->btnRefreshQr->setText(text);
    ui->btnRefreshQr->show();
    ui->btnRefreshQr->raise();
}

void MicroMsgLoginWidget::on_btnRefreshQr_clicked()
{
    ui->btnRefreshQr->hide();
    ui->labelError->hide();
    m_qrImageRetry.reset();
    m_sceneId.clear();
    requestQrToken();
}

void MicroMsgLoginWidget::showQrImage(const QByteArray &picture)
{
    if (picture.size() < 30) {
        // Not a picture: ask again, a little later each time; after a few tries the code counts as lost.
        if (!m_qrImageRetry.retryLater(this, [this] { emit GetWxQrCodeImage(); }))
            showRefreshPanel(expiredText());
        return;
    }
    m_qrImageRetry.reset();
    QPixmap pixmap;
    if (!pixmap.loadFromData(picture)) {
        showRefreshPanel(expiredText());
        return;
    }
    ui->labelErWeiMa->setPixmap(pixmap);
    restartPollTimer();
}

bool MicroMsgLoginWidget::isStale(RequestKind kind, const QNetworkReply *reply) const
{
    // Answers about a scene that was replaced by a fresh code no longer concern the page.
    if (kind != QrImage && kind != ScanCheck)
        return false;
    return QUrlQuery(reply->url()).queryItemValue(QStringLiteral("sceneid"), QUrl::FullyDecoded) != m_sceneId;
}

void MicroMsgLoginWidget::RequestFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    const std::optional<RequestKind> kind = m_pendingRequests.take(reply);
    const ReplyValue result = readReply(reply);
    if (result.reportsError())
        qCDebug(lcLogin).noquote() << "请求失败。" << result.errorText;
    if (result.status == 400)
        qCDebug(lcLogin) << "400 faild.";
    else if (result.status == 302)
        qCDebug(lcLogin).noquote() << result.redirectTarget.toString();
    if (!kind || isStale(*kind, reply))
        return;
    if (result.status == 200 && *kind != QrImage) {
        if (result.isJson()) {
            qCDebug(lcLogin).noquote() << SecretMask::jsonBody(QString::fromUtf8(result.body),
                                                               {"state", "access_token", "refresh_token", "AuthCode"});
        } else {
            qCDebug(lcLogin).noquote() << "解析接口返回值失败。" << result.jsonError;
        }
    }
    const bool hasObject = result.status == 200 && result.object && !result.object->isEmpty();

    switch (*kind) {
    case QrToken:
        if (hasObject && result.object->contains(u"Data") && result.object->value(u"State").toBool()) {
            qCDebug(lcLogin) << "获取登录二维码图片地址成功。";
            m_sceneId = result.object->value(u"Data").toObject().value(u"SceneId").toVariant().toString();
            emit GetWxQrCodeImage();
        } else {
            showRefreshPanel(expiredText());
        }
        break;
    case QrImage:
        if (result.status == 200)
            showQrImage(result.body);
        else
            showRefreshPanel(expiredText());
        break;
    case ScanCheck:
        // An unreadable answer leaves the timer running: the next tick asks again.
        if (hasObject)
            readScanState(result.object->value(u"state").toString());
        break;
    case TokenExchange:
        finishExchange(result);
        break;
    }
}

void MicroMsgLoginWidget::readScanState(const QString &state)
{
    stopPollTimer();
    if (state.isEmpty())
        return;
    if (state == u"false") {
        restartPollTimer();
    } else if (state == u"timeout") {
        showRefreshPanel(expiredText());
    } else if (state == u"unbind") {
        ui->labelError->show();
        ui->labelError->raise();
    } else {
        m_authCode = state;
        emit AuthCodeSign();
    }
}

void MicroMsgLoginWidget::finishExchange(const ReplyValue &result)
{
    if (result.status == 200 && result.object && !result.object->isEmpty())
        applyTokenReply(*result.object, *m_pGlobalData);
    if (m_pGlobalData->m_bIsLogin) {
        emit login_success();
        return;
    }
    // The scanned scene is used up: say why, and offer a fresh code.
    const QString failure = SignIn::tokenReplyFailureText(result);
    showRefreshPanel((failure.isEmpty() ? QStringLiteral("登录失败") : failure) + QStringLiteral("\n点击刷新"));
}
