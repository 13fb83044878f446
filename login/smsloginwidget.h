#pragma once

#include "formrequest.h"
#include "requestsender.h"

#include <QWidget>

class GlobalData;
class QNetworkReply;
struct ReplyValue;
class StartUpWindow;

namespace Ui {
class SmsLoginWidget;
}

// The login dialog's page for signing in (or registering) with a code sent by SMS: send code, code sign-in,
// then the exchange of the authorization code for the token.
class SmsLoginWidget final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SmsLoginWidget)
public:
    explicit SmsLoginWidget(StartUpWindow *parent);
    ~SmsLoginWidget() override;

    // The resend countdown ticks once a second; tests may shorten the tick.
    void setCountdownInterval(int milliseconds) { m_countdownIntervalMs = milliseconds; }
    // Its requests give up after 30 s without an answer; tests may shorten it.
    void setTransferTimeout(int milliseconds) { m_pendingRequests.setTransferTimeout(milliseconds); }

signals:
    void AuthCodeSign(const QString &authCode);
    void login_success();
    void tologin();

private slots:
    void on_btnSendSms_clicked();
    void on_btnSmsLogin_clicked();
    void RequestFinished(QNetworkReply *reply);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    enum RequestKind { SendCode = 0, CodeSignIn = 1, TokenExchange = 2 };

    void on_AuthCodeSign_Reveive(const QString &authCode);
    void showError(const QString &text);
    // Posts the form to the endpoint; false (with the error box shown) when the key resolves to nothing.
    bool post(const QString &endpointKey, const FormFields &fields, RequestKind kind);
    // A send-code answer the page can read: it says whether a code was sent.
    static bool isSendCodeReply(const QJsonObject &reply);
    // Confirmed: the stamps are kept and the resend countdown starts; otherwise the button comes back with why.
    void readSendCodeReply(const ReplyValue &result);
    void startCountdown();

    Ui::SmsLoginWidget *ui;
    GlobalData *m_pGlobalData;
    PendingRequests<RequestKind> m_pendingRequests;
    QString m_stamp;
    QString m_timeStamp;
    QString m_authCode;
    int m_countdown = 59;
    int m_countdownTimerId = 0;
    int m_countdownIntervalMs = 1000;
};
