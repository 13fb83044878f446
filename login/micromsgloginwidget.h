#pragma once

#include <QWidget>

class SignInService;

namespace Ui {
class MicroMsgLoginWidget;
}

// The login dialog's default page: the QR code to scan with the messaging app, as the sign-in service brings
// it, with a notice over it while something is wrong and a panel that offers a fresh one once it is gone.
class MicroMsgLoginWidget final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MicroMsgLoginWidget)
public:
    // Asks for a code at once.
    MicroMsgLoginWidget(SignInService &signIn, QWidget *parent = nullptr);
    ~MicroMsgLoginWidget() override;

private slots:
    // The panel over a lost code: a fresh one.
    void on_btnRefreshQr_clicked();

private:
    // Covers the code with a panel that offers a new one.
    void showRefreshPanel(const QString &text);
    // A notice over the code that leaves it in place.
    void showNotice(const QString &text);

    Ui::MicroMsgLoginWidget *ui;
    SignInService &m_signIn;
};
