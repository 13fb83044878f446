#include "smsloginwidget.h"
#include "ui_smsloginwidget.h"

#include "pastedfieldvalidator.h"
#include "endpoints.h"
#include "failuretexts.h"
#include "globaldata.h"
#include "replyvalue.h"
#include "signinconventions.h"
#include "signininput.h"
#include "startupwindow.h"
#include "tokenreply.h"

#include "buildconfig.h"

#include <QJsonObject>
#include <QNetworkReply>
#include <QTimerEvent>

SmsLoginWidget::SmsLoginWidget(StartUpWindow *parent)
    : QWidget(parent)
    , ui(new Ui::SmsLoginWidget)
    , m_pGlobalData(parent->m_pGlobalData)
    , m_pendingRequests(this, &SmsLoginWidget::RequestFinished)
{
    ui->setupUi(this);
    ui->labelLoginError->clear();
    ui->labelLoginError->hide();
    ui->editPhone->setValidator(new PastedFieldValidator(SignInInput::maxPhoneDigits,
                                                         PastedFieldValidator::Characters::Digits, ui->editPhone));
    ui->editSmsNo->setValidator(new PastedFieldValidator(SignInInput::maxCodeLength,
                                                         PastedFieldValidator::Characters::Any, ui->editSmsNo));
    // A placeholder is no name: a screen reader says what the field is for.
    ui->editPhone->setAccessibleName(QStringLiteral("手机号"));
    ui->editSmsNo->setAccessibleName(QStringLiteral("验证码"));

    connect(this, &SmsLoginWidget::tologin, this, &SmsLoginWidget::on_btnSmsLogin_clicked);
    connect(this, &SmsLoginWidget::login_success, parent, &StartUpWindow::on_login_success);
    connect(this, &SmsLoginWidget::AuthCodeSign, this, &SmsLoginWidget::on_AuthCodeSign_Reveive);
}

SmsLoginWidget::~SmsLoginWidget()
{
    delete ui;
}

void SmsLoginWidget::showError(const QString &text)
{
    ui->labelLoginError->setText(text);
    ui->labelLoginError->show();
}

bool SmsLoginWidget::post(const QString &endpointKey, const FormFields &fields, RequestKind kind)
{
    const QString address = SignIn::addressOrReport(endpointKey);
    if (address.isEmpty())
        return false;
    if (kind != SendCode && !SignIn::maySendSecretsTo(address)) {
        showError(FailureText::insecureService());
        return false;
    }
    const QNetworkRequest request = buildFormRequest(address, SignIn::headers(QStringLiteral("false")));
    m_pendingRequests.post(request, encodeForm(fields), kind);
    return true;
}

void SmsLoginWidget::on_btnSendSms_clicked()
{
    if (ui->editPhone->text().isEmpty()) {
        showError(QStringLiteral("手机号不能为空"));
        return;
    }
    const bool sent = post(QStringLiteral("Account.registerVerifyCodeUrl"),
                           {{QStringLiteral("ClientId"), QLatin1String(BuildConfig::clientId)},
                            {QStringLiteral("ClientType"), QStringLiteral("1017")},
                            {QStringLiteral("IsVms"), QStringLiteral("false")},
                            {QStringLiteral("Mobile"), ui->editPhone->text()}},
                           SendCode);
    // The button waits for the answer; the countdown starts only once the server confirms a code was sent.
    if (sent)
        ui->btnSendSms->setEnabled(false);
}

void SmsLoginWidget::startCountdown()
{
    m_countdown = 59;
    if (m_countdownTimerId != 0)
        killTimer(m_countdownTimerId);
    m_countdownTimerId = startTimer(m_countdownIntervalMs, Qt::CoarseTimer);
    ui->btnSendSms->setEnabled(false);
}

void SmsLoginWidget::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_countdownTimerId)
        return;
    --m_countdown;
    if (m_countdown <= 0) {
        killTimer(m_countdownTimerId);
        m_countdownTimerId = 0;
        ui->btnSendSms->setText(QStringLiteral("发送验证码"));
        ui->btnSendSms->setEnabled(true);
        return;
    }
    ui->btnSendSms->setText(QStringLiteral("重新发送(%1)").arg(m_countdown));
}

void SmsLoginWidget::on_btnSmsLogin_clicked()
{
    if (ui->editPhone->text().isEmpty()) {
        showError(QStringLiteral("手机号不能为空"));
        return;
    }
    if (ui->editSmsNo->text().isEmpty()) {
        showError(QStringLiteral("验证码不能为空"));
        return;
    }
    if (m_stamp.isEmpty() || m_timeStamp.isEmpty()) {
        showError(QStringLiteral("验证码发送失败，请稍后重试"));
        return;
    }
    post(QStringLiteral("Account.verifyCodeSignInUrl"),
         {{QStringLiteral("ClientId"), QLatin1String(BuildConfig::clientId)},
          {QStringLiteral("ClientSecret"), QLatin1String(BuildConfig::smsClientSecret)},
          {QStringLiteral("Mobile"), ui->editPhone->text()},
          {QStringLiteral("RedirectUrl"), getEndpointUrl(QStringLiteral("Site.webSiteUrl"))},
          {QStringLiteral("Stamp"), m_stamp},
          {QStringLiteral("TimeStamp"), m_timeStamp},
          {QStringLiteral("VerifyCode"), ui->editSmsNo->text()}},
         CodeSignIn);
}

void SmsLoginWidget::on_AuthCodeSign_Reveive(const QString &authCode)
{
    ui->labelLoginError->clear();
    ui->labelLoginError->hide();
    if (authCode.isEmpty()) {
        showError(QStringLiteral("验证码错误"));
        return;
    }
    post(QStringLiteral("Account.signInUrl"),
         {{QStringLiteral("client_id"), QLatin1String(BuildConfig::clientId)},
          {QStringLiteral("client_secret"), QLatin1String(BuildConfig::oauthClientSecret)},
          {QStringLiteral("code"), authCode},
          {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
          {QStringLiteral("redirect_uri"), QString()}},
         TokenExchange);
}

bool SmsLoginWidget::isSendCodeReply(const QJsonObject &reply)
{
    return reply.value(u"Result").isBool();
}

void SmsLoginWidget::readSendCodeReply(const ReplyValue &result)
{
    const bool confirmed = result.status == 200 && result.object && result.object->value(u"Result").toBool();
    if (!confirmed) {
        const QString failure = SignIn::failureText(result, isSendCodeReply);
        showError(failure.isEmpty() ? QStringLiteral("验证码发送失败，请稍后重试") : failure);
        ui->btnSendSms->setEnabled(true);
        return;
    }
    ui->labelLoginError->clear();
    ui->labelLoginError->hide();
    startCountdown();
    const QJsonObject &reply = *result.object;
    const QJsonObject data = reply.value(u"Data").toObject();
    if (data.contains(u"Stamp"))
        m_stamp = data.value(u"Stamp").toString();
    if (data.contains(u"TimeStamp"))
        m_timeStamp = data.value(u"TimeStamp").toString();
    if (reply.contains(u"AuthCode")) {
        m_authCode = reply.value(u"AuthCode").toString();
        emit AuthCodeSign(m_authCode);
    }
}

void SmsLoginWidget::RequestFinished(QNetworkReply *reply)
{
    const ReplyRelease release(reply);
    const std::optional<RequestKind> kind = m_pendingRequests.take(reply);
    const ReplyValue result = SignIn::readReply(reply);
    SignIn::logReply(result, QStringLiteral("短信登录失败。"), QStringLiteral("短信登陆 "), true);
    if (!kind)
        return;
    if (*kind == SendCode) {
        readSendCodeReply(result);
        return;
    }
    const QString failure = *kind == TokenExchange
                                ? SignIn::tokenReplyFailureText(result)
                                : SignIn::failureText(result, [](const QJsonObject &) { return true; });
    if (!failure.isEmpty()) {
        showError(failure);
        return;
    }
    // Judged by the service and refused (a 400, a redirect): the user reads that the sign-in failed.
    const bool answered = result.status == 200 && result.object;
    if (*kind == CodeSignIn) {
        if (!answered) {
            showError(QStringLiteral("登录失败"));
            return;
        }
        m_authCode = result.object->value(u"AuthCode").toString();
        emit AuthCodeSign(m_authCode);
        return;
    }
    if (answered)
        applyTokenReply(*result.object, *m_pGlobalData);
    if (m_pGlobalData->m_bIsLogin)
        emit login_success();
    else
        showError(QStringLiteral("登录失败"));
}
