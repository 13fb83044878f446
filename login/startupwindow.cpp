#include "startupwindow.h"
#include "ui_startupwindow.h"

#include "accessiblerole.h"
#include "apppaths.h"
#include "globaldata.h"
#include "micromsgloginwidget.h"
#include "pwdloginwidget.h"
#include "siteaddresses.h"
#include "smsloginwidget.h"
#include "windowplacement.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QUrl>

#include <algorithm>
#include <utility>

StartUpWindow::StartUpWindow(GlobalData *globalData, QNetworkAccessManager *network, QWidget *parent)
    : QDialog(parent)
    , m_pGlobalData(globalData)
    , m_signIn(*globalData, network)
    , ui(new Ui::StartUpWindow)
{
    // The sign-in mode buttons choose one of three: they read as radio buttons (their form says so).
    AccessibleRole::install();
    ui->setupUi(this);
    checkOnlyModeButton(0);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // At scale 2 a small screen has less room than the form: the dialog and its two columns fit it.
    fitMinimumIntoScreen(this, minimumSize());
    const QMargins margins = layout()->contentsMargins();
    for (QWidget *column : {ui->widgetLeft, ui->widgetRight})
        column->setMinimumHeight(std::min(column->minimumHeight(), minimumHeight() - margins.top() - margins.bottom()));
    ui->widgetTitle->installEventFilter(this);
    if (!m_pGlobalData->m_styleSheet.isEmpty())
        setStyleSheet(m_pGlobalData->m_styleSheet);

    connect(&m_signIn, &SignInService::signedIn, this, [this](const UserToken &token) {
        m_token = token;
        close();
    });

    m_warmUpTimer.setInterval(100 * 1000);
    connect(&m_warmUpTimer, &QTimer::timeout, &m_signIn, &SignInService::warmUp);
    connect(&m_signIn, &SignInService::signedIn, &m_warmUpTimer, &QTimer::stop);

    const GlobalData &data = *m_pGlobalData;
    const bool remembered = data.settingsLoaded() && data.m_bRememberPwd && data.m_bAutoLogin;
    if (data.m_bSessionEnded || data.m_bSignedOut || remembered)
        on_btnPwdMode_clicked();
    else
        on_btnMicroMsgMode_clicked();
    // A remembered password that could not be read back is empty: the user types it, nothing is sent. After the
    // server ended the session it is tried once more by itself; if that is refused, the user signs in by hand.
    if (remembered && !data.m_password.isEmpty()
        && (!data.m_bSessionEnded || std::exchange(m_pGlobalData->m_bSignInAgainAfterEnd, false)))
        m_pPwdLoginWidget->signIn();
    if (data.m_bSessionEnded)
        m_pPwdLoginWidget->showError(QStringLiteral("登录已过期，请重新登录"));
}

StartUpWindow::~StartUpWindow()
{
    delete ui;
    delete m_pMicroMsgLoginWidget;
    delete m_pPwdLoginWidget;
    delete m_pSmsLoginWidget;
}

void StartUpWindow::checkOnlyModeButton(int mode)
{
    ui->btnMicroMsgMode->setChecked(mode == 0);
    ui->btnPwdMode->setChecked(mode == 1);
    ui->btnSmsMode->setChecked(mode == 2);
}

void StartUpWindow::setLoginPage(QWidget *page)
{
    // Pages taken out stay alive (the dialog's pointers own them) with their timers and requests running.
    while (QLayoutItem *item = ui->loginWidget->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->setParent(nullptr);
        delete item;
    }
    ui->loginWidget->addWidget(page);
    page->show();

    // Tab follows what the eye reads: the title strip, the mode buttons, the page's fields, the link under
    // them. The keys go to the page's first field, or to the mode button of a page without one (the QR code).
    QList<QWidget *> fields;
    for (QWidget *widget = page->nextInFocusChain(); widget != page; widget = widget->nextInFocusChain()) {
        if (page->isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus) && !widget->isHidden())
            fields << widget;
    }
    const QList<QWidget *> order =
        QList<QWidget *>{ui->btnMin, ui->btnExit, ui->btnMicroMsgMode, ui->btnPwdMode, ui->btnSmsMode} + fields
        + QList<QWidget *>{ui->btnRegister};
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    (fields.isEmpty() ? ui->btnMicroMsgMode : fields.constFirst())->setFocus(Qt::OtherFocusReason);
}

void StartUpWindow::on_btnMicroMsgMode_clicked()
{
    if (!m_pMicroMsgLoginWidget)
        m_pMicroMsgLoginWidget = new MicroMsgLoginWidget(m_signIn, this);
    setLoginPage(m_pMicroMsgLoginWidget);
    checkOnlyModeButton(0);
    m_loginMode = 0;
}

void StartUpWindow::on_btnPwdMode_clicked()
{
    if (!m_pPwdLoginWidget) {
        m_pPwdLoginWidget = new PwdLoginWidget(m_signIn, this);
        const GlobalData &data = *m_pGlobalData;
        if (data.m_bRememberPwd)
            m_pPwdLoginWidget->fill(data.m_userName, data.m_password, true);
        else if (data.m_bSignedOut)
            m_pPwdLoginWidget->fill(data.m_userName, {}, false);
    }
    setLoginPage(m_pPwdLoginWidget);
    checkOnlyModeButton(1);
    m_loginMode = 1;
}

void StartUpWindow::on_btnSmsMode_clicked()
{
    if (!m_pSmsLoginWidget)
        m_pSmsLoginWidget = new SmsLoginWidget(m_signIn, this);
    setLoginPage(m_pSmsLoginWidget);
    checkOnlyModeButton(2);
    m_loginMode = 2;
}

void StartUpWindow::on_btnMin_clicked()
{
    showMinimized();
}

void StartUpWindow::on_btnExit_clicked()
{
    close();
    QCoreApplication::exit(0);
}

void StartUpWindow::on_btnRegister_clicked()
{
    const QString address = SiteAddresses::registerAddress(AppPaths::settingsIniPath(), SiteAddresses::makerSite());
    QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
}

void StartUpWindow::keyPressEvent(QKeyEvent *event)
{
    // Return and Enter sign in on the password and SMS pages; every other key, Escape included, does nothing.
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return;
    if (m_loginMode == 1 && m_pPwdLoginWidget)
        m_pPwdLoginWidget->signIn();
    else if (m_loginMode == 2 && m_pSmsLoginWidget)
        m_pSmsLoginWidget->signIn();
}

void StartUpWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    keepOnScreen(this);
    // While the user reads the dialog, the connections the sign-in will use open; a network manager keeps
    // idle ones for two minutes, so they are opened again while the dialog waits longer.
    m_signIn.warmUp();
    m_warmUpTimer.start();
}

void StartUpWindow::mousePressEvent(QMouseEvent *event)
{
    m_drag.press(this, event);
}

void StartUpWindow::mouseMoveEvent(QMouseEvent *event)
{
    m_drag.move(this, event);
}

void StartUpWindow::mouseReleaseEvent(QMouseEvent *)
{
    m_drag.release();
}

void StartUpWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
}

bool StartUpWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->widgetTitle && event->type() == QEvent::MouseButtonDblClick)
        return true;
    return QDialog::eventFilter(watched, event);
}
