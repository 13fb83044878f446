#pragma once

#include <QWidget>

class SignInService;

namespace Ui {
class PwdLoginWidget;
}

// The login dialog's page for mobile number and password: what the user types goes to the sign-in service,
// and what fails comes back in words under the fields.
class PwdLoginWidget final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PwdLoginWidget)
public:
    PwdLoginWidget(SignInService &signIn, QWidget *parent = nullptr);
    ~PwdLoginWidget() override;

    // Fills the form with what the settings remember.
    void fill(const QString &userName, const QString &password, bool remember);
    void showError(const QString &text);

public slots:
    // What a click on "登录" does: checks what was typed and sends it.
    void signIn();

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void on_btnForgetPwd_clicked();

private:
    Ui::PwdLoginWidget *ui;
    SignInService &m_signIn;
};
