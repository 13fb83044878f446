#include "pwdloginwidget.h"
#include "ui_pwdloginwidget.h"

#include "pastedfieldvalidator.h"
#include "signininput.h"
#include "signinservice.h"
#include "siteaddresses.h"

#include <QDesktopServices>
#include <QUrl>

PwdLoginWidget::PwdLoginWidget(SignInService &signIn, QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::PwdLoginWidget)
    , m_signIn(signIn)
{
    ui->setupUi(this);
    ui->labelPwdError->hide();
    ui->editUserName->setValidator(new PastedFieldValidator(SignInInput::maxPhoneDigits,
                                                            PastedFieldValidator::Characters::Digits, ui->editUserName));
    ui->editPwd->setMaxLength(SignInInput::maxPasswordLength);
    // A placeholder is no name: a screen reader says what the field is for.
    ui->editUserName->setAccessibleName(QStringLiteral("手机号"));
    ui->editPwd->setAccessibleName(QStringLiteral("密码"));

    connect(ui->btnPwdLogin, &QPushButton::clicked, this, &PwdLoginWidget::signIn);
    connect(&m_signIn, &SignInService::failed, this, [this](SignInService::Step step, const QString &text) {
        if (step == SignInService::Step::PasswordGrant)
            showError(text);
    });
}

PwdLoginWidget::~PwdLoginWidget()
{
    delete ui;
}

void PwdLoginWidget::fill(const QString &userName, const QString &password, bool remember)
{
    ui->editUserName->setText(userName);
    ui->editPwd->setText(password);
    ui->checkBtnAutoPwd->setChecked(remember);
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

void PwdLoginWidget::signIn()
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
    m_signIn.signInWithPassword(userName, password, ui->checkBtnAutoPwd->isChecked());
}

void PwdLoginWidget::on_btnForgetPwd_clicked()
{
    QDesktopServices::openUrl(
        QUrl(SiteAddresses::forgotPasswordAddress(SiteAddresses::makerSite()), QUrl::TolerantMode));
}
