#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "aboutdialog.h"
#include "endpoints.h"
#include "globaldata.h"
#include "jscontext.h"
#include "leftverdmenu.h"
#include "logging.h"
#include "navigation.h"
#include "newsappdialog.h"
#include "qcefsetting.h"
#include "secretmask.h"
#include "settingssecondverdialog.h"
#include "verdoservice.h"
#include "verdowebrequestinterceptor.h"
#include "verdowebview.h"

#include "apppaths.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QScreen>
#include <QSharedMemory>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTimerEvent>
#include <QToolButton>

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

MainWindow::MainWindow(GlobalData *globalData, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::MainWindow)
    , m_pGlobalData(globalData)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowMinMaxButtonsHint);
    // A modal main window would block the download list and the news window, which are windows of their own.
    setModal(false);
    m_pGlobalData->m_pMainWindow = this;
    setAttribute(Qt::WA_MouseTracking);

    const double s = m_pGlobalData->m_scaleFactor;
    ui->leftWidget->setMinimumWidth(int(s * 120));
    ui->leftWidget->setMaximumWidth(int(s * 120));
    ui->widgetTitle->installEventFilter(this);

    auto *settingsMenu = new QMenu(this);
    for (const QString &text : {QStringLiteral("设置"), QStringLiteral("分录大全"), QStringLiteral("查询导航"),
                                QStringLiteral("关于Verdo云财务软件")})
        connect(settingsMenu->addAction(text), &QAction::triggered, this, &MainWindow::SetMenuActionsSlot);
    ui->btnSet->setMenu(settingsMenu);
    m_ownedObjects.append(settingsMenu);

    if (!m_pGlobalData->m_styleSheet.isEmpty())
        setStyleSheet(m_pGlobalData->m_styleSheet);

    m_pComboDelegate = new QStyledItemDelegate(ui->comboBox);
    ui->comboBox->setItemDelegate(m_pComboDelegate);
    ui->comboBox->setCurrentIndex(-1);

    m_mainDomainUrl = getEndpointUrl(QStringLiteral("Acc.mainDomainUrl"));
    applyBrowserSettings(*m_pGlobalData);
    m_pWebView = new VerdoWebView(this);
    m_pInterceptor = new VerdoWebRequestInterceptor(m_pGlobalData);
    m_pWebView->setRequestInterceptor(m_pInterceptor);

    const int viewWidth = ui->leftWidget->minimumWidth();
    const int titleHeight = ui->widgetTitle->minimumHeight();
    m_pWebView->setMinimumSize(int(s * (width() - viewWidth)), int(s * (height() - titleHeight)));
    m_pWebView->setMaximumSize(int(2 * s * (width() - viewWidth)), int(2 * s * (height() - titleHeight)));
    ui->webContain->addWidget(m_pWebView);

    m_tipCustomer.m_pAnchor = ui->toolButtonCustomer;
    m_tipGroup.m_pAnchor = ui->toolButtonGroup;
    m_tipDownApp.m_pAnchor = ui->toolButtonDownApp;
    for (ImgTipForm *tip : {&m_tipCustomer, &m_tipGroup, &m_tipDownApp})
        tip->hide();
    for (QWidget *button : {ui->toolButtonCustomer, ui->toolButtonGroup, ui->toolButtonDownApp})
        button->installEventFilter(this);

    connect(this, &MainWindow::ShowLeftSubMenu, this, &MainWindow::toShowLeftSubMenu);
    connect(this, &MainWindow::notifyShowNews, this, &MainWindow::toShowNewsWindow);

    m_pIconManager = new QNetworkAccessManager(this);
    m_pAccountListRetry = new QTimer(this);
    m_pAccountListRetry->setSingleShot(true);
    connect(m_pAccountListRetry, &QTimer::timeout, this, [this] { m_pService->requestAccountSetList(); });

    createTrayIcon();
}

MainWindow::~MainWindow()
{
    if (m_showPollTimerId != 0)
        killTimer(m_showPollTimerId);
    delete m_pWebView;
    delete m_pInterceptor;
    qDeleteAll(m_ownedObjects);
    delete ui;
    delete m_pTrayIcon;
    if (m_pGlobalData->m_pMainWindow == this)
        m_pGlobalData->m_pMainWindow = nullptr;
}

// ---- User display, tips -------------------------------------------------------------------------------

void MainWindow::showUserInfo()
{
    ui->btnUserName->setText(m_pGlobalData->m_userInfo.NikeName);
    auto *userMenu = new QMenu(this);
    for (const QString &text : {QStringLiteral("个人设置"), QStringLiteral("退出登录")})
        connect(userMenu->addAction(text), &QAction::triggered, this, &MainWindow::SetMenuActionsSlot);
    ui->btnUserName->setMenu(userMenu);
    m_ownedObjects.append(userMenu);

    const QString head = m_pGlobalData->m_userInfo.ExtraData.value(QStringLiteral("HeadImg"));
    if (!head.isEmpty()) {
        QPixmap picture;
        picture.loadFromData(QByteArray::fromBase64(head.toUtf8()));
        ui->labelHead->clear();
        ui->labelHead->setPixmap(picture);
    }
}

void MainWindow::setTipPicture(TipPicture which, const QByteArray &picture)
{
    switch (which) {
    case TipPicture::ServiceQr:
        m_tipCustomer.m_imageData1 = picture;
        break;
    case TipPicture::WeChat:
        m_tipGroup.m_imageData2 = picture;
        break;
    case TipPicture::AppQr:
        m_tipDownApp.m_imageData3 = picture;
        break;
    }
}

ImgTipForm *MainWindow::tipFor(QObject *button)
{
    if (button == ui->toolButtonCustomer)
        return &m_tipCustomer;
    if (button == ui->toolButtonGroup)
        return &m_tipGroup;
    if (button == ui->toolButtonDownApp)
        return &m_tipDownApp;
    return nullptr;
}

void MainWindow::showTip(QObject *button)
{
    ImgTipForm *tip = tipFor(button);
    auto *anchor = static_cast<QWidget *>(button);
    const QPoint inWindow = anchor->mapTo(this, QPoint(0, 0));
    tip->move(inWindow.x() - anchor->width() / 2 + geometry().x() + 5,
              inWindow.y() + anchor->height() + geometry().y() + 3);
    if (tip == &m_tipCustomer)
        tip->showImage1();
    else if (tip == &m_tipGroup)
        tip->showImage2();
    else
        tip->showImage3();
    tip->show();
}

void MainWindow::hideTip(QObject *button)
{
    tipFor(button)->hide();
}

void MainWindow::showNews()
{
    emit notifyShowNews();
}

void MainWindow::toShowNewsWindow()
{
    // A timer, not a wait: the window keeps working meanwhile, and the news opens once per run.
    if (m_bNewsScheduled)
        return;
    m_bNewsScheduled = true;
    QTimer::singleShot(newsDelayMs, this, [] {
        auto *news = new NewsAppDialog();
        news->setAttribute(Qt::WA_DeleteOnClose);
        news->setAttribute(Qt::WA_QuitOnClose, false);
        news->show();
    });
}

// ---- Window: moving, maximising, keys -------------------------------------------------------------------

void MainWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QDialog::mousePressEvent(event);
        return;
    }
    m_bLeftPressed = true;
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    event->accept();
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
    const double s = m_pGlobalData->m_scaleFactor;
    if (m_bMaximized) {
        showNormal();
        m_bMaximized = false;
        const int viewWidth = int(s * (1366 - ui->leftWidget->width()));
        const int viewHeight = int(s * (731 - ui->widgetTitle->height()));
        m_pWebView->setMinimumSize(viewWidth, viewHeight);
        m_pWebView->setMaximumSize(2 * viewWidth, 2 * viewHeight);
        ui->btnMaxW->setStyleSheet(
            QStringLiteral("QPushButton#btnMaxW{border-image:url(:/Resource/Images/maximize.png);}"
                           "QPushButton#btnMaxW:hover{border-image:url(:/Resource/Images/maximize-hover.png);}"));
        ui->horizontalLayout_2->setContentsMargins(1, 1, 1, 1);
        return;
    }
    showMaximized();
    m_bMaximized = true;
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double screenWidth = screen->geometry().width();
    const double availableHeight = screen->availableGeometry().height();
    qCDebug(lcMainWindow) << availableHeight;
    qCDebug(lcMainWindow) << double(screen->geometry().height());
    m_pWebView->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    m_pWebView->setMinimumSize(int(s * (screenWidth - ui->leftWidget->sizeHint().width())),
                               int(s * (availableHeight - ui->widgetTitle->height())));
    ui->btnMaxW->setStyleSheet(
        QStringLiteral("QPushButton#btnMaxW{border-image:url(:/Resource/Images/restore.png);}"
                       "QPushButton#btnMaxW:hover{border-image:url(:/Resource/Images/restore-hover.png);}"));
    ui->horizontalLayout_2->setContentsMargins(0, 0, 0, 0);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->widgetTitle && event->type() == QEvent::MouseButtonDblClick) {
        on_btnMaxW_clicked();
        return true;
    }
    if (tipFor(watched)) {
        if (event->type() == QEvent::Enter)
            showTip(watched);
        else if (event->type() == QEvent::Leave)
            hideTip(watched);
    }
    if (event->type() == QEvent::Enter) {
        if (auto *button = qobject_cast<QToolButton *>(watched); button && m_menuButtons.contains(button)) {
            const MenuNode *node = topLevelNodeFor(button);
            if (node && !node->children.isEmpty() && button->menu()) {
                const QPoint corner = button->mapToGlobal(QPoint(0, 0));
                const QPoint at(corner.x() + button->width() - 2, corner.y());
                button->menu()->move(at);
                button->menu()->popup(at);
                button->setStyleSheet(QStringLiteral("background:#FF44B449;"));
            }
        }
    }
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
        QCoreApplication::exit(0);
    }
}

void MainWindow::on_btnUserName_clicked()
{
    if (QMenu *menu = ui->btnUserName->menu())
        menu->exec(ui->btnUserName->mapToGlobal(QPoint(0, ui->btnUserName->height())));
}

// ---- Tabs and navigation -------------------------------------------------------------------------------

QString MainWindow::currentAppAsid() const
{
    return Navigation::currentAppAsid(m_pGlobalData->m_encryptASID);
}

void MainWindow::loadDefaultPage()
{
    if (!isEncryptedIdPresent(m_pGlobalData->m_encryptASID)) {
        qCDebug(lcMainWindow).noquote() << m_mainDomainUrl;
        m_pWebView->navigateToUrl(m_mainDomainUrl + QStringLiteral("/Settings/AccountSets1.aspx"));
        return;
    }
    qCDebug(lcMainWindow) << "execute load";
    m_pWebView->navigateToUrl(m_mainDomainUrl + QStringLiteral("/App/ClientDefault.aspx"));
}

void MainWindow::runPageFunction(const QString &function, const QStringList &arguments, const QString &scriptUrl)
{
    m_pWebView->runJavascript(Navigation::pageFunctionCall(function, arguments), scriptUrl, 0);
}

void MainWindow::CreateNewTab(const VDMenuItem &item)
{
    qCDebug(lcMainWindow) << "CreateNewTab";
    if (item.url.isEmpty())
        return;
    const QString address = Navigation::withAppAsid(item.url, currentAppAsid());
    if (!isEncryptedIdPresent(m_pGlobalData->m_encryptASID)) {
        runPageFunction(QStringLiteral("global_AppMessage"),
                        {QStringLiteral("提示"), QStringLiteral("请创建账套后使用此功能哦~")}, QString());
        return;
    }
    qCDebug(lcMainWindow).noquote() << "url: " << address;
    qCDebug(lcMainWindow) << "load new tab";
    runPageFunction(QStringLiteral("createNewTab"),
                    {item.functionName, Navigation::tabTarget(address, m_mainDomainUrl)},
                    m_mainDomainUrl + QStringLiteral("/d.js"));
}

void MainWindow::closeTabByUrl(const QString &title, const QString &url)
{
    runPageFunction(QStringLiteral("closeByUrl"), {title, url}, title);
}

void MainWindow::openInSystemBrowser(const QString &url)
{
    qCDebug(lcMainWindow) << "download start";
    const QUrl address(url, QUrl::TolerantMode);
    // Only web addresses leave the client: a page must not start programs through other URL schemes.
    if (address.scheme() != u"http" && address.scheme() != u"https") {
        qCWarning(lcMainWindow).noquote() << "not opened: scheme" << address.scheme();
        return;
    }
    QDesktopServices::openUrl(address);
}

void MainWindow::openToolSite(const QString &siteKey)
{
    QDesktopServices::openUrl(
        QUrl(getEndpointUrl(siteKey) + QStringLiteral("?access_token=") + m_pGlobalData->m_userToken.m_accessToken,
             QUrl::TolerantMode));
    for (QWidget *button : {static_cast<QWidget *>(ui->toolButtonDownApp), static_cast<QWidget *>(ui->toolButtonGroup),
                            static_cast<QWidget *>(ui->toolButtonCustomer)})
        button->clearFocus();
}

void MainWindow::on_toolButtonGuan_clicked()
{
    openToolSite(QStringLiteral("Site.makerSiteUrl"));
}

void MainWindow::on_toolButtonHelp_clicked()
{
    openToolSite(QStringLiteral("Site.helpUrl"));
}

void MainWindow::on_toolButtonSchool_clicked()
{
    openToolSite(QStringLiteral("Site.academyUrl"));
}

// ---- Left menu -----------------------------------------------------------------------------------------

const MenuNode *MainWindow::topLevelNodeFor(const QToolButton *button) const
{
    const QString name = button->text().trimmed();
    for (const MenuNode &node : m_pGlobalData->m_menuRoot.children) {
        if (node.functionName == name)
            return &node;
    }
    return nullptr;
}

void MainWindow::buildLeftMenu()
{
    ui->leftMenuWidget->hide();
    const int itemCount = ui->verticalLayoutMenu->count();
    for (int i = 0; i < itemCount; ++i) {
        QLayoutItem *item = ui->verticalLayoutMenu->takeAt(0);
        if (QWidget *widget = item->widget()) {
            m_ownedObjects.removeOne(widget);
            delete widget;
        }
        delete item;
    }
    m_menuButtons.clear();
    ++m_menuBuild;

    const int buttonWidth = int(m_pGlobalData->m_scaleFactor * 120);
    QList<int> iconIds;
    for (const MenuNode &node : std::as_const(m_pGlobalData->m_menuRoot.children)) {
        auto *button = new QToolButton();
        m_ownedObjects.append(button);
        button->setText(u' ' + node.functionName);
        button->setCheckable(false);
        button->setStyleSheet(QStringLiteral(
            "QToolButton{min-height: 40px;border: none;color: rgb(255, 255, 255);} QToolButton::menu-indicator "
            "{ image: None; } QToolButton:hover{background:#FF44B449;}"));
        QFont font = button->font();
        font.setPixelSize(13);
        button->setFont(font);
        button->setFixedSize(buttonWidth, 40);
        button->setLayout(new QHBoxLayout);
        button->setIconSize(QSize(30, 30));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        if (!node.children.isEmpty()) {
            auto *menu = new LeftVerdMenu(this);
            menu->m_pOwnerButton = button;
            for (const MenuNode &child : node.children) {
                QAction *action = menu->addAction(child.functionName);
                action->setData(QVariant::fromValue(VDMenuItem(child)));
                connect(action, &QAction::triggered, this, &MainWindow::menuActionsSlot);
            }
            // The sub-menu goes with its button when a later build replaces the buttons.
            connect(button, &QObject::destroyed, menu, &QObject::deleteLater);
            button->setMenu(menu);
            button->setPopupMode(QToolButton::DelayedPopup);
        }
        connect(button, &QToolButton::clicked, this, &MainWindow::menuClickedSlot);
        ui->verticalLayoutMenu->addWidget(button);
        button->installEventFilter(this);
        m_menuButtons.append(button);
        iconIds.append(node.functionId);
    }
    ui->verticalLayoutMenu->addStretch();
    ui->leftMenuWidget->show();
    ui->comboBox->setEnabled(true);
    requestMenuIcons(m_menuButtons, iconIds);
}

void MainWindow::requestMenuIcons(const QList<QToolButton *> &buttons, const QList<int> &functionIds)
{
    // All icons are asked for at once; each fills its button when it arrives. Replies to an older build are
    // dropped, and a button deleted meanwhile is never touched.
    const QString domain = getEndpointUrl(QStringLiteral("Acc.mainDomainUrl"));
    const int build = m_menuBuild;
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        QNetworkRequest request(
            QUrl(QStringLiteral("%1/Image/App/Default/menuicon_3%2.png").arg(domain).arg(functionIds[i])));
        request.setTransferTimeout(menuIconTimeoutMs);
        QNetworkReply *reply = m_pIconManager->get(request);
        QPointer<QToolButton> button = buttons[i];
        connect(reply, &QNetworkReply::finished, this, [this, reply, button, build] {
            reply->deleteLater();
            if (build != m_menuBuild || !button)
                return;
            QPixmap icon;
            icon.loadFromData(reply->readAll());
            icon.setDevicePixelRatio(0.8);
            button->setIcon(icon);
        });
    }
}

void MainWindow::menuActionsSlot()
{
    auto *action = qobject_cast<QAction *>(sender());
    const VDMenuItem item = action ? action->data().value<VDMenuItem>() : VDMenuItem();
    qCDebug(lcMainWindow).noquote() << item.functionName + QStringLiteral(" triggerred!");
    CreateNewTab(item);
}

void MainWindow::menuClickedSlot()
{
    auto *button = qobject_cast<QToolButton *>(sender());
    if (!button)
        return;
    const MenuNode *node = topLevelNodeFor(button);
    qCDebug(lcMainWindow).noquote() << button->text() + QStringLiteral(" triggerred!");
    if (!node)
        return;
    if (!node->children.isEmpty()) {
        if (QMenu *menu = button->menu()) {
            const QPoint corner = button->mapToGlobal(QPoint(0, 0));
            menu->move(corner.x() + button->width() - 2, corner.y());
            emit ShowLeftSubMenu(menu);
        }
    } else if (node->isBlank == 0) {
        CreateNewTab(VDMenuItem(*node));
    } else {
        const QString address = Navigation::withAccessToken(node->url, m_pGlobalData->m_userToken.m_accessToken);
        qCDebug(lcMainWindow).noquote() << "menu url:" << SecretMask::url(address);
        m_pWebView->openWindow(address);
    }
}

void MainWindow::toShowLeftSubMenu(QObject *menu)
{
    qCDebug(lcMainWindow) << "toShowLeftSubMenu ";
    if (auto *popup = qobject_cast<QMenu *>(menu))
        popup->show();
}

// ---- Account-set selector ------------------------------------------------------------------------------

void MainWindow::fillAccountSetCombo()
{
    AccountSetList &sets = m_pGlobalData->m_lMAccountSetList;
    if (!isEncryptedIdPresent(m_pGlobalData->m_encryptASID)) {
        ui->leftMenuWidget->hide();
        ui->comboBox->clear();
        m_accSetAllMap.clear();
        m_accSetAllMap.insert(0, 0);
        sets.AccountList.append({0, QStringLiteral("当前没有账套"), 0});
        ui->comboBox->insertItem(ui->comboBox->count(), QStringLiteral("当前没有账套"), 0);
        ui->comboBox->setCurrentIndex(0);
        return;
    }

    ui->comboBox->blockSignals(true);
    ui->comboBox->setCurrentIndex(-1);
    ui->comboBox->clear();
    m_accSetAllMap.clear();
    int selected = 0;
    for (int i = 0; i < sets.AccountList.size(); ++i) {
        const AccountSetInfo &set = sets.AccountList.at(i);
        m_accSetAllMap.insert(i, set.ASID);
        ui->comboBox->insertItem(i, set.ASName, set.ASID);
        if (set.ASID == sets.CurrentASID)
            selected = i;
    }
    ui->comboBox->blockSignals(false);

    if (sets.CurrentASID < 1) {
        ui->leftMenuWidget->hide();
        scheduleAccountListRetry();
        return;
    }
    m_accountListRetryMs = 0;
    ui->labelPeriod->setText(QStringLiteral("%1年%2月").arg(sets.CurrentYear, sets.CurrentMonth));
    ui->comboBox->setCurrentIndex(selected);
    if (m_bFirstAccountListFill) {
        m_pGlobalData->m_switchASID = sets.CurrentASID;
        m_pService->requestAccountSetSwitching(m_pGlobalData->m_switchASID);
        m_bFirstAccountListFill = false;
    }
}

void MainWindow::scheduleAccountListRetry()
{
    // The server has no current set yet: ask again, spaced out, instead of at once without end.
    m_accountListRetryMs =
        m_accountListRetryMs == 0 ? firstAccountListRetryMs : qMin(2 * m_accountListRetryMs, maxAccountListRetryMs);
    m_pAccountListRetry->start(m_accountListRetryMs);
}

void MainWindow::on_comboBox_currentIndexChanged(int index)
{
    if (index == -1)
        return;
    const int id = m_accSetAllMap[index];
    if (id == 0) {
        loadDefaultPage();
        return;
    }
    qCDebug(lcMainWindow).noquote() << QStringLiteral("m_accSetAllMap[%1] :").arg(index) << id;
    qCDebug(lcMainWindow).noquote() << "m_pGlobalData->m_lMAccountSetList.CurrentASID :"
                                    << m_pGlobalData->m_lMAccountSetList.CurrentASID;
    if (m_pGlobalData->m_switchASID != 0 && id == m_pGlobalData->m_lMAccountSetList.CurrentASID)
        return;
    if (m_accSetAllMap.size() < index)
        return;
    m_pGlobalData->m_switchASID = id;
    m_pService->requestAccountSetSwitching(id);
    m_bFirstAccountListFill = false;
    ui->comboBox->setEnabled(false);
}

void MainWindow::refreshAfterAccountSwitch()
{
    loadDefaultPage();
    m_pService->requestMenu();
    m_pService->requestAccountSetList();
}

// ---- Tray and show requests ----------------------------------------------------------------------------

void MainWindow::createTrayIcon()
{
    m_pTrayIcon = new QSystemTrayIcon();
    m_pTrayIcon->setToolTip(QStringLiteral("Verdo云财务软件"));
    m_pTrayIcon->setIcon(QIcon(QStringLiteral(":/Resource/Images/bql.png")));
    auto *trayMenu = new QMenu(this);
    connect(trayMenu->addAction(QStringLiteral("进入财务软件")), &QAction::triggered, this, &MainWindow::on_toShow);
    connect(trayMenu->addAction(QStringLiteral("Verdo会计学院")), &QAction::triggered, this,
            &MainWindow::on_toolButtonSchool_clicked);
    connect(trayMenu->addAction(QStringLiteral("帮助")), &QAction::triggered, this,
            &MainWindow::on_toolButtonHelp_clicked);
    connect(trayMenu->addAction(QStringLiteral("退出")), &QAction::triggered, this, &MainWindow::on_toExitApp);
    m_pTrayIcon->setContextMenu(trayMenu);
    connect(m_pTrayIcon, &QSystemTrayIcon::activated, this, &MainWindow::onSystemTrayIconClicked);
    m_pTrayIcon->setVisible(true);
}

void MainWindow::on_btnExitW_clicked()
{
    hide();
    if (QSharedMemory *segment = m_pGlobalData->m_pSharedMemory) {
        segment->lock();
        static_cast<char *>(segment->data())[0] = '0';
        segment->unlock();
    }
    if (m_showPollTimerId != 0)
        killTimer(m_showPollTimerId);
    m_showPollTimerId = startTimer(1000, Qt::CoarseTimer);
}

void MainWindow::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_showPollTimerId) {
        QDialog::timerEvent(event);
        return;
    }
    killTimer(m_showPollTimerId);
    m_showPollTimerId = 0;
    const QSharedMemory *segment = m_pGlobalData->m_pSharedMemory;
    if (segment && static_cast<const char *>(segment->constData())[0] == '1') {
        showNormal();
        return;
    }
    m_showPollTimerId = startTimer(1000, Qt::CoarseTimer);
}

void MainWindow::onSystemTrayIconClicked(QSystemTrayIcon::ActivationReason reason)
{
    if ((reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger) && isHidden())
        showNormal();
}

void MainWindow::on_toShow()
{
    if (isHidden())
        showNormal();
}

void MainWindow::on_toExitApp()
{
    qCDebug(lcMainWindow) << "on_toExitApp";
    if (m_showPollTimerId != 0) {
        killTimer(m_showPollTimerId);
        m_showPollTimerId = 0;
    }
    close();
    QCoreApplication::exit(0);
}
