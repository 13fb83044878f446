#pragma once

#include "signinservice.h"
#include "windowdrag.h"

#include <QDialog>
#include <QTimer>

#include <optional>

class GlobalData;
class QNetworkAccessManager;
class MicroMsgLoginWidget;
class PwdLoginWidget;
class SmsLoginWidget;

namespace Ui {
class StartUpWindow;
}

// The frameless login dialog: a promotional panel, three sign-in modes and the page of the chosen mode, over
// one sign-in service that all pages share. It closes once the service has signed in; the caller takes the
// token from signedInToken().
class StartUpWindow final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StartUpWindow)
public:
    // Signing in sends through the given network manager, or one of its own.
    explicit StartUpWindow(GlobalData *globalData, QNetworkAccessManager *network = nullptr, QWidget *parent = nullptr);
    ~StartUpWindow() override;

    void setLoginPage(QWidget *page);
    SignInService &signInService() { return m_signIn; }
    // The token the sign-in brought; none while the user has not signed in (or closed the dialog).
    const std::optional<UserToken> &signedInToken() const { return m_token; }

private slots:
    void on_btnMin_clicked();
    void on_btnExit_clicked();
    void on_btnPwdMode_clicked();
    void on_btnSmsMode_clicked();
    void on_btnMicroMsgMode_clicked();
    void on_btnRegister_clicked();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void checkOnlyModeButton(int mode);

    GlobalData *m_pGlobalData;
    SignInService m_signIn;
    std::optional<UserToken> m_token;
    QTimer m_warmUpTimer;
    Ui::StartUpWindow *ui;
    WindowDrag m_drag;
    MicroMsgLoginWidget *m_pMicroMsgLoginWidget = nullptr;
    PwdLoginWidget *m_pPwdLoginWidget = nullptr;
    SmsLoginWidget *m_pSmsLoginWidget = nullptr;
    int m_loginMode = 0;
};
