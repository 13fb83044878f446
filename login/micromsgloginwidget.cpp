/*
 * Shows the sign-in code and follows the sign-in service's signals. A new picture replaces the
 * code, a lost code is covered by the refresh button, and a click on that button starts the
 * sign-in again. Trouble that leaves the code usable appears only as a notice.
 */
#include "micromsgloginwidget.h"
#include "ui_micromsgloginwidget.h"

#include "signinservice.h"

#include <QImage>
#include <QPixmap>

static QString expiredText()
{
    return QStringLiteral("二维码已失效，点击刷新");
}

// What the refresh panel says when the code is gone: why, when it is known.
static QString lostCodeText(const QString &failure)
{
    // A known reason is put on a line of its own above the prompt to click.
    return failure.isEmpty() ? expiredText() : failure + QStringLiteral("\n点击刷新");
}

MicroMsgLoginWidget::MicroMsgLoginWidget(SignInService &signIn, QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::MicroMsgLoginWidget)
    , m_signIn(signIn)
{
    ui->setupUi(this);
    ui->labelError->hide();
    ui->btnRefreshQr->hide();

    connect(&m_signIn, &SignInService::qrPicture, this, [this](const QImage &picture) {
        ui->labelErWeiMa->setPixmap(QPixmap::fromImage(picture));
    });
    connect(&m_signIn, &SignInService::qrCodeExpired, this, [this] { showRefreshPanel(expiredText()); });
    // Any state other than Unbound takes the notice away, so an old warning does not outlast the
    // next scan.
    connect(&m_signIn, &SignInService::scanState, this, [this](SignInService::ScanState state) {
        if (state == SignInService::ScanState::Unbound)
            showNotice(QStringLiteral("微信未绑定，请用其他方式登录哦~"));
        else
            ui->labelError->hide();
    });
    // The signal reports failures of every sign-in step, the password page's included, so steps
    // foreign to this page are passed over.
    connect(&m_signIn, &SignInService::failed, this, [this](SignInService::Step step, const QString &text) {
        switch (step) {
        case SignInService::Step::QrScene:
        case SignInService::Step::QrPicture:
        case SignInService::Step::QrCodeExchange:
            showRefreshPanel(lostCodeText(text));
            return;
        case SignInService::Step::ScanCheck:
            showNotice(text);
            return;
        default:
            return;
        }
    });
    // Comes after the connections, so that no signal sent during the call is missed.
    m_signIn.startQrSignIn();
}

MicroMsgLoginWidget::~MicroMsgLoginWidget()
{
    delete ui;
}

void MicroMsgLoginWidget::showRefreshPanel(const QString &text)
{
    // The old code is gone from view, so nobody scans a scene that can no longer sign anyone in.
    ui->labelErWeiMa->clear();
    ui->btnRefreshQr->setText(text);
    ui->btnRefreshQr->show();
    // Raised above its siblings, or the code's label could cover it.
    ui->btnRefreshQr->raise();
}

void MicroMsgLoginWidget::showNotice(const QString &text)
{
    ui->labelError->setText(text);
    ui->labelError->show();
    ui->labelError->raise();
}

// setupUi() connects this slot by its name, so renaming the button or the slot silently breaks the
// click.
void MicroMsgLoginWidget::on_btnRefreshQr_clicked()
{
    ui->btnRefreshQr->hide();
    ui->labelError->hide();
    m_signIn.startQrSignIn();
}
