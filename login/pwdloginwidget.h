#pragma once

#include "requestsender.h"

#include <QWidget>

class GlobalData;
class QNetworkReply;
class StartUpWindow;

namespace Ui {
class PwdLoginWidget;
}

// The login dialog's page for mobile number and password. It also performs the automatic sign-in at start
// when the stored settings ask for it.
class PwdLoginWidget final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PwdLoginWidget)
public:
    explicit PwdLoginWidget(StartUpWindow *parent);
    ~PwdLoginWidget() override;

    // Sign-in requests give up after 30 s without an answer; tests may shorten it.
    void setTransferTimeout(int milliseconds) { m_requests.setTransferTimeout(milliseconds); }
    void showError(const QString &text);

signals:
    void login_success();
    void tologin();

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void on_btnForgetPwd_clicked();
    void on_btnPwdLogin_clicked();
    void RequestFinished(QNetworkReply *reply);

private:
    Ui::PwdLoginWidget *ui;
    GlobalData *m_pGlobalData;
    RequestSender m_requests;
};
