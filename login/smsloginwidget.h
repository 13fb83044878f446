#pragma once

#include <QWidget>

class SignInService;

namespace Ui {
class SmsLoginWidget;
}

// The login dialog's page for signing in (or registering) with a code sent by SMS: it asks the sign-in service
// for a code, counts down until another may be asked for, and signs in with the code typed.
class SmsLoginWidget final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SmsLoginWidget)
public:
    SmsLoginWidget(SignInService &signIn, QWidget *parent = nullptr);
    ~SmsLoginWidget() override;

    // The resend countdown ticks once a second; tests may shorten the tick.
    void setCountdownInterval(int milliseconds) { m_countdownIntervalMs = milliseconds; }

public slots:
    // What a click on "登录" does: checks what was typed and sends it.
    void signIn();

private slots:
    void on_btnSendSms_clicked();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void showError(const QString &text);
    void hideError();
    void startCountdown();

    Ui::SmsLoginWidget *ui;
    SignInService &m_signIn;
    int m_countdown = 59;
    int m_countdownTimerId = 0;
    int m_countdownIntervalMs = 1000;
};
