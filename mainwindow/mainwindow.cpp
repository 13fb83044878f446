#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "aboutdialog.h"
#include "apppaths.h"
#include "endpoints.h"
#include "globaldata.h"
#include "logging.h"
#include "qcefsetting.h"
#include "settingssecondverdialog.h"
#include "verdowebrequestinterceptor.h"
#include "verdowebview.h"

#include <QPrinter>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QWindow>

static void applyBrowserSettings(const GlobalData &data)
{
    const QString programDir = AppPaths::programDir() + u'/';
    QCefSetting::setBrowserSubProcessPath(programDir + QStringLiteral("QCefWing.exe"));
    QCefSetting::setResourceDirectoryPath(programDir + QStringLiteral("resources"));
    QCefSetting::setLocalesDirectoryPath(programDir + QStringLiteral("resources/locales"));
    QCefSetting::setUserAgent(QStringLiteral("VerdoClient(Acc)/%1").arg(data.m_version));
    QCefSetting::setLocale(QStringLiteral("zh-CN"));
    QCefSetting::setAcceptLanguageList(QStringLiteral("zh-CN"));
    QCefSetting::setCachePath(AppPaths::browserCacheDir());
}

void MainWindow::prepareBrowser(const GlobalData &globalData)
{
    applyBrowserSettings(globalData);
    QCefSetting::startEngine();
}

MainWindow::MainWindow(GlobalData *globalData, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::MainWindow)
    , m_pGlobalData(globalData)
    // Pop-ups belong to the window: Wayland places a pop-up only relative to its parent.
    , m_tipCustomer(this)
    , m_tipDownApp(this)
    , m_tipGroup(this)
    , m_iconRequests(this)
    , m_siteHosts(SiteHosts::fromEndpoints())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowMinMaxButtonsHint);
    // A modal main window would block the download list and the news window, which are windows of their own.
    setModal(false);
    m_pGlobalData->m_pMainWindow = this;
    setAttribute(Qt::WA_MouseTracking);

    // Sizes are in logical pixels: Qt scales the whole window by QT_SCALE_FACTOR, so none is multiplied here.
    ui->widgetTitle->installEventFilter(this);

    createSettingsMenu();
    createUserMenu();
    if (!m_pGlobalData->m_styleSheet.isEmpty())
        setStyleSheet(m_pGlobalData->m_styleSheet);

    m_pComboDelegate = new QStyledItemDelegate(ui->comboBox);
    ui->comboBox->setItemDelegate(m_pComboDelegate);
    ui->comboBox->setCurrentIndex(-1);

    m_mainDomainUrl = getEndpointUrl(QStringLiteral("Acc.mainDomainUrl"));
    applyBrowserSettings(*m_pGlobalData);
    createWebView();
    setUpBrowserTools();
    setUpConnectingPanel();
    setUpTips();

    connect(this, &MainWindow::ShowLeftSubMenu, this, &MainWindow::toShowLeftSubMenu);
    connect(this, &MainWindow::notifyShowNews, this, &MainWindow::toShowNewsWindow);

    setUpLeftMenu();
    setUpAccountListRetry();
    createTrayIcon();
    setUpDownloads();
}

MainWindow::~MainWindow()
{
    stopShowPoll();
    // The engine's print thread may still be writing to the printer, and nothing can stop it: a print in
    // flight keeps its printer to the end of the process.
    (void)m_pPrinter.release();
    delete m_pWebView;
    delete m_pInterceptor;
    qDeleteAll(m_ownedObjects);
    delete ui;
    delete m_pTrayIcon;
    if (m_pGlobalData->m_pMainWindow == this)
        m_pGlobalData->m_pMainWindow = nullptr;
}

void MainWindow::createSettingsMenu()
{
    auto *settingsMenu = new QMenu(this);
    for (const QString &text : {QStringLiteral("设置"), QStringLiteral("分录大全"), QStringLiteral("查询导航"),
                                QStringLiteral("关于Verdo云财务软件")})
        connect(settingsMenu->addAction(text), &QAction::triggered, this, &MainWindow::SetMenuActionsSlot);
    ui->btnSet->setMenu(settingsMenu);
    m_ownedObjects.append(settingsMenu);
}

void MainWindow::createUserMenu()
{
    // One menu for the whole run, however often pages ask for the user's details again.
    auto *userMenu = new QMenu(this);
    for (const QString &text : {QStringLiteral("个人设置"), QStringLiteral("退出登录")})
        connect(userMenu->addAction(text), &QAction::triggered, this, &MainWindow::SetMenuActionsSlot);
    ui->btnUserName->setMenu(userMenu);
    m_ownedObjects.append(userMenu);
}

void MainWindow::setTimings(const Timings &timings)
{
    m_timings = timings;
    m_accountListRetry = timings.accountListRetry;
    m_iconRequests.setTransferTimeout(timings.menuIconTimeoutMs);
    m_handOffPace = HandOffPace(timings.handOffIntervalMs);
}

void MainWindow::createWebView()
{
    m_pWebView = new VerdoWebView(this);
    m_pInterceptor = new VerdoWebRequestInterceptor(m_pGlobalData, m_siteHosts, m_pWebView->redirectGuard());
    m_pWebView->setRequestInterceptor(m_pInterceptor);

    fitViewTo(size());
    ui->webContain->addWidget(m_pWebView);
}

// The view takes the space the window leaves beside the left column and under the title strip, frame
// included, and may grow to twice that; a larger minimum would push the page's right side out of the window.
void MainWindow::fitViewTo(QSize windowSize)
{
    const QMargins frame = ui->horizontalLayout_2->contentsMargins();
    const QSize space(windowSize.width() - frame.left() - frame.right() - ui->leftWidget->minimumWidth(),
                      windowSize.height() - frame.top() - frame.bottom() - ui->widgetTitle->minimumHeight()
                          - ui->line->minimumHeight());
    m_pWebView->setMinimumSize(space);
    m_pWebView->setMaximumSize(2 * space);
}

// ---- User display --------------------------------------------------------------------------------------

void MainWindow::showUserInfo()
{
    ui->btnUserName->setText(m_pGlobalData->m_userInfo.NikeName);

    const QString head = m_pGlobalData->m_userInfo.ExtraData.value(QStringLiteral("HeadImg"));
    if (!head.isEmpty()) {
        QPixmap picture;
        picture.loadFromData(QByteArray::fromBase64(head.toUtf8()));
        ui->labelHead->clear();
        ui->labelHead->setPixmap(picture);
    }
}

// ---- Window: moving, maximising, keys -------------------------------------------------------------------

void MainWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QDialog::mousePressEvent(event);
        return;
    }
    event->accept();
    // The window system moves the window where it can (on Wayland a window cannot place itself); a maximised
    // window is first restored by the drag below.
    if (!m_bMaximized && windowHandle() && windowHandle()->startSystemMove())
        return;
    m_bLeftPressed = true;
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void MainWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (m_bLeftPressed) {
        if (m_bMaximized)
            on_btnMaxW_clicked();
        move(event->globalPosition().toPoint() - m_dragOffset);
        event->accept();
    }
    QDialog::mouseMoveEvent(event);
}

void MainWindow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_bLeftPressed = false;
    QDialog::mouseReleaseEvent(event);
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape would reject the dialog and, with no other window open, end the program and lose the page's
    // unsaved work; closing only ever hides this window. The page has already had the key.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void MainWindow::on_btnMinW_clicked()
{
    showMinimized();
}

void MainWindow::on_btnMaxW_clicked()
{
    if (m_bMaximized) {
        showNormal();
        m_bMaximized = false;
        ui->horizontalLayout_2->setContentsMargins(1, 1, 1, 1);
        fitViewTo(QSize(1366, 731));
    } else {
        showMaximized();
        m_bMaximized = true;
        const QScreen *screen = QGuiApplication::primaryScreen();
        const double screenWidth = screen->geometry().width();
        const double availableHeight = screen->availableGeometry().height();
        qCDebug(lcMainWindow) << availableHeight;
        qCDebug(lcMainWindow) << double(screen->geometry().height());
        ui->horizontalLayout_2->setContentsMargins(0, 0, 0, 0);
        fitViewTo(QSize(int(screenWidth), int(availableHeight)));
    }
    // The style sheet draws the button as "maximise" or "restore" from this property.
    ui->btnMaxW->setProperty("maximized", m_bMaximized);
    const QString action = m_bMaximized ? QStringLiteral("还原") : QStringLiteral("最大化");
    ui->btnMaxW->setToolTip(action);
    ui->btnMaxW->setAccessibleName(action);
    ui->btnMaxW->style()->unpolish(ui->btnMaxW);
    ui->btnMaxW->style()->polish(ui->btnMaxW);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->widgetTitle && event->type() == QEvent::MouseButtonDblClick) {
        on_btnMaxW_clicked();
        return true;
    }
    tipEvent(watched, event);
    popUpSubMenuOnEnter(watched, event);
    return QDialog::eventFilter(watched, event);
}

// ---- Settings and user menus ---------------------------------------------------------------------------

void MainWindow::SetMenuActionsSlot()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    const QString text = action->text();
    VDMenuItem item;
    if (text == u"设置") {
        SettingsSecondVerDialog dialog(m_pGlobalData, this);
        dialog.exec();
    } else if (text == u"分录大全") {
        item.functionName = text;
        item.url = QStringLiteral("/MasterPages/AccountingEntry.html?1");
        CreateNewTab(item);
    } else if (text == u"查询导航") {
        item.functionName = text;
        item.url = QStringLiteral("/MasterPages/MessageSearch.htm?1");
        CreateNewTab(item);
    } else if (text == u"关于Verdo云财务软件") {
        AboutDialog dialog(m_pGlobalData);
        dialog.exec();
    } else if (text == u"个人设置") {
        item.functionName = text;
        item.url = m_mainDomainUrl + QStringLiteral("/Default/PersonalInfo.aspx");
        CreateNewTab(item);
    } else if (text == u"退出登录") {
        signOut();
    }
}

void MainWindow::on_btnUserName_clicked()
{
    if (QMenu *menu = ui->btnUserName->menu())
        menu->exec(ui->btnUserName->mapToGlobal(QPoint(0, ui->btnUserName->height())));
}
