#include "micromsgloginwidget.h"
#include "ui_micromsgloginwidget.h"

#include "apppaths.h"
#include "endpoints.h"
#include "failuretexts.h"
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

static QString expiredText()
{
    return QStringLiteral("二维码已失效，点击刷新");
}

// What the refresh panel says when the code could not be had: why, when it is known.
static QString lostCodeText(const QString &failure)
{
    return failure.isEmpty() ? expiredText() : failure + QStringLiteral("\n点击刷新");
}

static bool isSceneReply(const QJsonObject &reply)
{
    return reply.value(u"State").toBool() && reply.contains(u"Data");
}

static bool isScanState(const QJsonObject &reply)
{
    return reply.value(u"state").isString();
}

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
    if (event->timerId() != m_pollTimerId)
        return;
    if (m_codeEnd.hasExpired()) {
        qCInfo(lcLogin) << "QR code not confirmed in time: a fresh one is offered";
        showRefreshPanel(expiredText());
        return;
    }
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
    if (!SignIn::maySendSecretsTo(address)) {
        showRefreshPanel(lostCodeText(FailureText::insecureService()));
        return;
    }
    m_pendingRequests.post(buildFormRequest(address, SignIn::headers()), body, TokenExchange);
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

void MicroMsgLoginWidget::showNotice(const QString &text)
{
    ui->labelError->setText(text);
    ui->labelError->show();
    ui->labelError->raise();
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
        if (const auto delay = m_qrImageRetry.retryLater(this, [this] { emit GetWxQrCodeImage(); })) {
            qCInfo(lcLogin) << "QR picture of" << picture.size() << "bytes is none: tried again in" << *delay << "ms";
            return;
        }
        qCWarning(lcLogin) << "QR picture given up: it was none on every try";
        showRefreshPanel(expiredText());
        return;
    }
    m_qrImageRetry.reset();
    QPixmap pixmap;
    if (!pixmap.loadFromData(picture)) {
        qCWarning(lcLogin) << "QR picture of" << picture.size() << "bytes cannot be read: a fresh code is offered";
        showRefreshPanel(expiredText());
        return;
    }
    ui->labelErWeiMa->setPixmap(pixmap);
    m_codeEnd.setRemainingTime(m_codeLifetimeMs);
    m_scanFailures = 0;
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
    const ReplyRelease release(reply);
    const std::optional<RequestKind> kind = m_pendingRequests.take(reply);
    const ReplyValue result = SignIn::readReply(reply);
    if (result.reportsError())
        qCDebug(lcLogin).noquote() << "请求失败。" << result.errorText;
    if (result.status == 400)
        qCDebug(lcLogin) << "400 failed.";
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
        if (hasObject && isSceneReply(*result.object)) {
            qCDebug(lcLogin) << "获取登录二维码图片地址成功。";
            m_sceneId = result.object->value(u"Data").toObject().value(u"SceneId").toVariant().toString();
            emit GetWxQrCodeImage();
        } else {
            showRefreshPanel(lostCodeText(SignIn::failureText(result, isSceneReply)));
        }
        break;
    case QrImage:
        if (result.status == 200)
            showQrImage(result.body);
        else
            showRefreshPanel(lostCodeText(SignIn::failureText(result, nullptr)));
        break;
    case ScanCheck:
        if (hasObject && isScanState(*result.object))
            readScanState(result.object->value(u"state").toString());
        else
            scanCheckFailed(result);
        break;
    case TokenExchange:
        finishExchange(result);
        break;
    }
}

void MicroMsgLoginWidget::scanCheckFailed(const ReplyValue &result)
{
    // The timer keeps running: the next tick asks again, and the user learns why nothing happens meanwhile.
    if (++m_scanFailures < scanFailuresShown)
        return;
    const QString failure = SignIn::failureText(result, isScanState);
    // Each failure is on the record already; the error string would carry the scene's address.
    qCInfo(lcLogin) << "QR scan checks keep failing: the page says so over the code";
    showNotice(failure.isEmpty() ? FailureText::unrecognised() : failure);
}

void MicroMsgLoginWidget::readScanState(const QString &state)
{
    stopPollTimer();
    m_scanFailures = 0;
    ui->labelError->hide();
    if (state.isEmpty())
        return;
    // "timeout" is the service's word for a code that nobody has scanned yet, as is "false".
    if (state == u"false" || state == u"timeout") {
        restartPollTimer();
    } else if (state == u"unbind") {
        showNotice(QStringLiteral("微信未绑定，请用其他方式登录哦~"));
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
