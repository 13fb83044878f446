/*
 * Runs the SMS page as a set of reactions to one sign-in service. A click on the send button
 * disables it and asks for a code; the service's answer then either starts the countdown or brings
 * the button back with an error. Signing in checks the two fields and hands them to the service,
 * whose failures come back through the same signal and are told apart by step.
 */
#include "smsloginwidget.h"
#include "ui_smsloginwidget.h"

#include "pastedfieldvalidator.h"
#include "signininput.h"
#include "signinservice.h"

#include <QTimerEvent>

SmsLoginWidget::SmsLoginWidget(SignInService &signIn, QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::SmsLoginWidget)
    , m_signIn(signIn)
{
    // Besides creating the widgets, setupUi() connects on_btnSendSms_clicked() by its name, so
    // renaming the slot or the button breaks that link without a compile error.
    ui->setupUi(this);
    hideError();
    ui->editPhone->setValidator(new PastedFieldValidator(SignInInput::maxPhoneDigits,
                                                         PastedFieldValidator::Characters::Digits, ui->editPhone));
    ui->editSmsNo->setValidator(new PastedFieldValidator(SignInInput::maxCodeLength,
                                                         PastedFieldValidator::Characters::Any, ui->editSmsNo));
    // A placeholder is no name: a screen reader says what the field is for.
    ui->editPhone->setAccessibleName(QStringLiteral("手机号"));
    ui->editSmsNo->setAccessibleName(QStringLiteral("验证码"));

    connect(ui->btnSmsLogin, &QPushButton::clicked, this, &SmsLoginWidget::signIn);
    connect(&m_signIn, &SignInService::smsCodeSent, this, [this] {
        hideError();
        startCountdown();
    });
    connect(&m_signIn, &SignInService::failed, this, [this](SignInService::Step step, const QString &text) {
        switch (step) {
        case SignInService::Step::SmsCode:
            // The button comes back with why no code came.
            ui->btnSendSms->setEnabled(true);
            showError(text);
            return;
        case SignInService::Step::SmsSignIn:
        case SignInService::Step::SmsCodeExchange:
            showError(text);
            return;
        // The login pages share the service, so failures of steps that belong to another page
        // arrive here too and are left alone.
        default:
            return;
        }
    });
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

void SmsLoginWidget::hideError()
{
    ui->labelLoginError->clear();
    ui->labelLoginError->hide();
}

void SmsLoginWidget::on_btnSendSms_clicked()
{
    if (ui->editPhone->text().isEmpty()) {
        showError(QStringLiteral("手机号不能为空"));
        return;
    }
    // The button waits for the answer; the countdown starts only once the server confirms a code was sent.
    ui->btnSendSms->setEnabled(false);
    m_signIn.sendSmsCode(ui->editPhone->text());
}

void SmsLoginWidget::startCountdown()
{
    // The first tick shows 58, the 58th shows 1 and the 59th restores the label, about 59 seconds
    // at the default interval.
    m_countdown = 59;
    // A timer still running must go before its id is overwritten: timerEvent() would no longer
    // recognise it and nothing could stop it.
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
        // Zero marks that no countdown runs, which startCountdown() relies on.
        m_countdownTimerId = 0;
        ui->btnSendSms->setText(QStringLiteral("发送验证码"));
        ui->btnSendSms->setEnabled(true);
        return;
    }
    ui->btnSendSms->setText(QStringLiteral("重新发送(%1)").arg(m_countdown));
}

void SmsLoginWidget::signIn()
{
    if (ui->editPhone->text().isEmpty()) {
        showError(QStringLiteral("手机号不能为空"));
        return;
    }
    if (ui->editSmsNo->text().isEmpty()) {
        showError(QStringLiteral("验证码不能为空"));
        return;
    }
    hideError();
    m_signIn.signInWithSmsCode(ui->editPhone->text(), ui->editSmsNo->text());
}
