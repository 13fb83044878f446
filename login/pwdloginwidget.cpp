#include "pwdloginwidget.h"
#include "ui_pwdloginwidget.h"

#include "pastedfieldvalidator.h"
#include "endpoints.h"
#include "failuretexts.h"
#include "globaldata.h"
#include "logging.h"
#include "replyvalue.h"
#include "signinconventions.h"
#include "signininput.h"
#include "siteaddresses.h"
#include "startupwindow.h"
#include "tokenreply.h"

#include "buildconfig.h"

#include <QDesktopServices>
#include <QNetworkReply>

#include <utility>

static QString failedText()
{
    return QStringLiteral("登录失败，请检查用户名密码");
}

PwdLoginWidget::PwdLoginWidget(StartUpWindow *parent)
    : QWidget(parent)
    , ui(new Ui::PwdLoginWidget)
    , m_pGlobalData(parent->m_pGlobalData)
    , m_requests(this, &PwdLoginWidget::RequestFinished)
{
    ui->setupUi(this);
    ui->labelPwdError->hide();
    ui->editUserName->setValidator(new PastedFieldValidator(SignInInput::maxPhoneDigits,
                                                            PastedFieldValidator::Characters::Digits, ui->editUserName));
    ui->editPwd->setMaxLength(SignInInput::maxPasswordLength);
    // A placeholder is no name: a screen reader says what the field is for.
    ui->editUserName->setAccessibleName(QStringLiteral("手机号"));
    ui->editPwd->setAccessibleName(QStringLiteral("密码"));

    connect(this, &PwdLoginWidget::tologin, this, &PwdLoginWidget::on_btnPwdLogin_clicked);
    connect(this, &PwdLoginWidget::login_success, parent, &StartUpWindow::on_login_success);

    if (m_pGlobalData->m_bRememberPwd) {
        ui->editUserName->setText(m_pGlobalData->m_userName);
        ui->editPwd->setText(m_pGlobalData->m_password);
        ui->checkBtnAutoPwd->setChecked(true);
    } else if (m_pGlobalData->m_bSignedOut) {
        ui->editUserName->setText(m_pGlobalData->m_userName);
    }
    // A remembered password that could not be read back is empty: the user types it, nothing is sent. After the
    // server ended the session it is tried once more by itself; if that is refused, the user signs in by hand.
    const bool automatic = m_pGlobalData->m_bSettingsLoaded && m_pGlobalData->m_bRememberPwd
                           && m_pGlobalData->m_bAutoLogin && !m_pGlobalData->m_password.isEmpty();
    if (automatic && (!m_pGlobalData->m_bSessionEnded || std::exchange(m_pGlobalData->m_bSignInAgainAfterEnd, false)))
        on_btnPwdLogin_clicked();
}

PwdLoginWidget::~PwdLoginWidget()
{
    delete ui;
}

void PwdLoginWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The form starts at its first field, so that the keys go where the user reads first.
    ui->editUserName->setFocus(Qt::OtherFocusReason);
}

void PwdLoginWidget::showError(const QString &text)
{
    ui->labelPwdError->setText(text);
    ui->labelPwdError->show();
}

void PwdLoginWidget::on_btnPwdLogin_clicked()
{
    ui->labelPwdError->clear();
    ui->labelPwdError->hide();

    const QString password = ui->editPwd->text();
    const QString userName = ui->editUserName->text();
    if (userName.isEmpty()) {
        showError(QStringLiteral("手机号不能为空"));
        return;
    }
    if (password.isEmpty()) {
        showError(QStringLiteral("密码不能为空"));
        return;
    }
    // Spaces may belong to a password and are sent as typed; a line break only comes with a paste.
    if (SignInInput::hasLineBreak(password)) {
        showError(QStringLiteral("密码不能包含换行"));
        return;
    }
    const QString address = getEndpointUrl(QStringLiteral("Account.signInUrl"));
    if (address.isEmpty()) {
        showError(QStringLiteral("请求地址不能为空"));
        return;
    }
    if (!SignIn::maySendSecretsTo(address)) {
        showError(FailureText::insecureService());
        return;
    }
    const FormFields fields{{QStringLiteral("client_id"), QLatin1String(BuildConfig::clientId)},
                            {QStringLiteral("client_secret"), QLatin1String(BuildConfig::oauthClientSecret)},
                            {QStringLiteral("grant_type"), QStringLiteral("password")},
                            {QStringLiteral("password"), password},
                            {QStringLiteral("username"), userName}};
    m_requests.post(buildFormRequest(address, SignIn::headers(QStringLiteral("true"))), encodeForm(fields));
}

void PwdLoginWidget::RequestFinished(QNetworkReply *reply)
{
    const ReplyRelease release(reply);
    const ReplyValue result = SignIn::readReply(reply);
    const bool handled =
        SignIn::logReply(result, QStringLiteral("账号密码登录失败。"), QStringLiteral("账号密码登录 "));
    if (const QString failure = SignIn::tokenReplyFailureText(result); !failure.isEmpty()) {
        showError(failure);
        return;
    }
    if (result.status == 400) {
        showError(failedText());
        return;
    }
    if (handled)
        return;
    if (result.status == 200 && result.object)
        applyTokenReply(*result.object, *m_pGlobalData);

    if (!m_pGlobalData->m_bIsLogin) {
        showError(failedText());
        return;
    }
    m_pGlobalData->m_userName = ui->editUserName->text().trimmed();
    // Exactly what was sent: a trimmed copy would fail every automatic sign-in after this one.
    m_pGlobalData->m_password = ui->editPwd->text();
    m_pGlobalData->m_bRememberPwd = ui->checkBtnAutoPwd->isChecked();
    m_pGlobalData->saveSettings();
    emit login_success();
}

void PwdLoginWidget::on_btnForgetPwd_clicked()
{
    QDesktopServices::openUrl(
        QUrl(SiteAddresses::forgotPasswordAddress(SiteAddresses::makerSite()), QUrl::TolerantMode));
}
