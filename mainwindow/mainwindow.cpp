#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "accountsetselector.h"
#include "apppaths.h"
#include "browsersettings.h"
#include "connectingnotice.h"
#include "endpoints.h"
#include "globaldata.h"
#include "graphicsdevice.h"
#include "jscontext.h"
#include "leftmenu.h"
#include "logging.h"
#include "newsappdialog.h"
#include "pagenavigation.h"
#include "pagenotifications.h"
#include "pagetools.h"
#include "picturetips.h"
#include "savedplacement.h"
#include "sessionmenus.h"
#include "sessionstate.h"
#include "titlestrip.h"
#include "useragents.h"
#include "verdoservice.h"
#include "verdowebrequestinterceptor.h"
#include "verdowebview.h"
#include "windowplacement.h"
#include "windowtray.h"

#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>

#include <utility>

static void applyBrowserSettings(const GlobalData &data)
{
    const QString programDir = AppPaths::programDir() + u'/';
    BrowserSettings::setResourceDirectoryPath(programDir + QStringLiteral("resources"));
    BrowserSettings::setLocalesDirectoryPath(programDir + QStringLiteral("resources/locales"));
    BrowserSettings::setUserAgent(UserAgents::view(data.m_version));
    BrowserSettings::setLocale(QStringLiteral("zh-CN"));
    BrowserSettings::setAcceptLanguageList(QStringLiteral("zh-CN"));
    BrowserSettings::setCachePath(AppPaths::browserCacheDir());
    BrowserSettings::setStoragePath(AppPaths::engineStorageDir());
    BrowserSettings::setSpellCheck(AppPaths::dictionariesDir(), {QStringLiteral("en-US")});
    BrowserSettings::setSoftwareCompositing(GraphicsDevice::softwareDrawing());
}

// The main window is a QDialog for its frameless form; to a screen reader it is the program's window.
static QAccessibleInterface *mainWindowAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("MainWindow") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}

void MainWindow::prepareBrowser(const GlobalData &globalData)
{
    applyBrowserSettings(globalData);
    BrowserSettings::startEngine();
}

MainWindow::MainWindow(GlobalData *globalData, const SessionState &session, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::MainWindow)
    , m_data(globalData)
    , m_session(session)
    , m_siteHosts(SiteHosts::fromEndpoints())
    , m_mainDomainUrl(getEndpointUrl(QStringLiteral("Acc.mainDomainUrl")))
{
    static const bool accessibleAsAWindow = (QAccessible::installFactory(mainWindowAccessible), true);
    Q_UNUSED(accessibleAsAWindow);
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowMinMaxButtonsHint);
    // A modal main window would block the download list and the news window, which are windows of their own.
    setModal(false);
    if (!m_data->m_styleSheet.isEmpty())
        setStyleSheet(m_data->m_styleSheet);
    // Sizes are in logical pixels: Qt scales the whole window by QT_SCALE_FACTOR, so none is multiplied here.
    applyBrowserSettings(*m_data);
    createWebView();
    createParts();
    wireToolButtons();
    // At scale 2 a small screen has less room than the form's minimum: the window and its title strip fit.
    fitMinimumIntoScreen(this, minimumSize());
    m_placement = new SavedPlacement(this, AppPaths::stateDir() + QStringLiteral("/mainwindow.ini"));
    m_placement->restore();
}

MainWindow::~MainWindow()
{
    if (isVisible())
        m_placement->save();
    // The view before the form: its page and its download list go first.
    delete m_view;
    delete m_interceptor;
    delete ui;
}

void MainWindow::createWebView()
{
    m_view = new VerdoWebView(*m_data, m_siteHosts, this);
    m_interceptor = new VerdoWebRequestInterceptor(m_session, m_siteHosts, m_view->redirectGuard());
    m_view->setRequestInterceptor(m_interceptor);
    fitViewTo(size());
    ui->webContain->addWidget(m_view);

    m_navigation = new PageNavigation(m_view, m_session, m_siteHosts, m_mainDomainUrl);
    m_bridge = new JsContext(m_navigation, m_view);
    m_view->setBridge(m_bridge);
    connect(m_view, &VerdoWebView::outsidePageRequested, m_navigation, &PageNavigation::openOutside);
}

void MainWindow::createParts()
{
    m_titleStrip = new TitleStrip(this, ui->widgetTitle, {ui->btnMinW, ui->btnMaxW, ui->btnExitW});
    connect(m_titleStrip, &TitleStrip::maximisedChanged, this, &MainWindow::maximisedChanged);
    connect(m_view, &BrowserView::fullScreenRequested, m_titleStrip, &TitleStrip::setPageFullScreen);

    m_tray = new WindowTray(this, m_data->m_pSingleInstance);
    connect(m_titleStrip, &TitleStrip::closeClicked, m_tray, &WindowTray::putAway);
    connect(m_tray, &WindowTray::academyRequested, ui->toolButtonSchool, &QToolButton::click);
    connect(m_tray, &WindowTray::helpRequested, ui->toolButtonHelp, &QToolButton::click);
    connect(m_tray, &WindowTray::downloadsRequested, this, &MainWindow::showDownloads);
    m_view->downloads().notifier.setTrayIcon(m_tray->icon());

    m_leftMenu = new LeftMenu(ui->leftWidget, ui->leftMenuWidget);
    connect(m_leftMenu, &LeftMenu::pageRequested, m_navigation, &PageNavigation::openTab);
    connect(m_leftMenu, &LeftMenu::windowRequested, m_navigation, &PageNavigation::handOff);

    m_accountSets = new AccountSetSelector(ui->comboBox, ui->labelPeriod, m_session);
    connect(m_accountSets, &AccountSetSelector::noCurrentSet, m_leftMenu, &LeftMenu::hide);
    connect(m_accountSets, &AccountSetSelector::defaultPageRequested, m_navigation, &PageNavigation::loadDefaultPage);

    m_tips = new PictureTips(this, {ui->toolButtonCustomer, ui->toolButtonGroup, ui->toolButtonDownApp});

    m_menus = new SessionMenus(this, {ui->btnUserName, ui->labelHead, ui->btnSet}, m_data, m_mainDomainUrl);
    connect(m_menus, &SessionMenus::pageRequested, m_navigation, &PageNavigation::openTab);
    connect(m_menus, &SessionMenus::signOutRequested, this, &MainWindow::signOut);
    connect(m_menus, &SessionMenus::quitRequested, m_tray, &WindowTray::quit);

    new PageTools(this, m_view, m_data, &m_view->downloads().notifier);
    auto *notifications = new PageNotifications(this, m_siteHosts, &m_view->downloads().notifier);
    connect(notifications, &PageNotifications::windowWanted, m_tray, &WindowTray::bringBack);
    connect(notifications, &PageNotifications::unreadChanged, m_tray, &WindowTray::showUnread);

    // Above the page, under the title strip and its line.
    m_connecting = new ConnectingNotice(this);
    ui->verticalLayoutRight->insertWidget(2, m_connecting);
}

void MainWindow::wireToolButtons()
{
    const auto site = [this](QToolButton *button, const char *siteKey) {
        connect(button, &QToolButton::clicked, m_navigation,
                [this, siteKey] { m_navigation->openToolSite(QString::fromLatin1(siteKey)); });
    };
    site(ui->toolButtonGuan, "Site.makerSiteUrl");
    site(ui->toolButtonHelp, "Site.helpUrl");
    site(ui->toolButtonSchool, "Site.academyUrl");
    connect(ui->toolButtonDownloads, &QToolButton::clicked, this, &MainWindow::showDownloads);
}

void MainWindow::attachService(VerdoService *service)
{
    connect(m_view, &VerdoWebView::bearerRefused, service, &VerdoService::refreshAfterRefusal);
    connect(m_view, &VerdoWebView::dataCallRefused, service, &VerdoService::refreshAfterRefusal);
    connect(service, &VerdoService::tokenRefreshed, m_view, &VerdoWebView::reloadWithNewToken);
    connect(m_connecting, &ConnectingNotice::retryClicked, service, &VerdoService::retryNow);
    connect(m_accountSets, &AccountSetSelector::switchRequested, service, &VerdoService::requestAccountSetSwitching);
    connect(m_accountSets, &AccountSetSelector::listRequested, service, &VerdoService::requestAccountSetList);
    // The first list names the server's current set with its encrypted id: that set's page and menu go out at
    // once, beside the switch to the same set, instead of after it.
    connect(m_accountSets, &AccountSetSelector::firstSetNamed, this, [this, service] {
        m_shownBeforeSwitch = m_session.encryptedSetId;
        m_navigation->loadDefaultPage();
        service->requestMenu();
    });
    m_service = service;
    connect(m_tips, &PictureTips::pictureWanted, service, [service](TipPicture which) {
        switch (which) {
        case TipPicture::ServiceQr:
            return service->requestServiceQrImage();
        case TipPicture::WeChat:
            return service->requestWeChatImage();
        case TipPicture::AppQr:
            return service->requestAppQrImage();
        }
    });

    connect(m_bridge, &JsContext::accountSwitchRequested, service, &VerdoService::requestAccountSetSwitching);
    connect(m_bridge, &JsContext::menuRequested, service, &VerdoService::requestMenu);
    connect(m_bridge, &JsContext::accountListRequested, service, &VerdoService::requestAccountSetList);
    connect(m_bridge, &JsContext::userInfoRequested, service, &VerdoService::requestUserInfo);
    // The page made the user's first set: the session starts over with it. The server's initialisation is
    // asked for twice, as the web application expects.
    connect(m_bridge, &JsContext::initRequested, this, [this, service] {
        service->requestInitUserAccountSet();
        service->requestInitUserAccountSet();
        service->requestAccountSetList();
        m_navigation->loadDefaultPage();
        service->requestMenu();
    });
}

void MainWindow::showAtStart()
{
    m_tray->showAtStart(m_data->m_bStartInTray);
}

void MainWindow::setTimings(const Timings &timings)
{
    m_timings = timings;
    m_leftMenu->setIconTimeout(timings.menuIconTimeoutMs);
    m_navigation->setHandOffInterval(timings.handOffIntervalMs);
}

// The view takes the space the window leaves beside the left column and under the title strip, frame
// included, and may grow to twice that; a larger minimum would push the page's right side out of the window.
// A window larger than the screen's room is never asked of the view.
void MainWindow::fitViewTo(QSize size)
{
    const QSize windowSize = size.boundedTo(screen()->availableGeometry().size());
    const QMargins frame = ui->horizontalLayout_2->contentsMargins();
    const QSize space(windowSize.width() - frame.left() - frame.right() - ui->leftWidget->minimumWidth(),
                      windowSize.height() - frame.top() - frame.bottom() - ui->widgetTitle->minimumHeight()
                          - ui->line->minimumHeight());
    m_view->setMinimumSize(space);
    m_view->setMaximumSize(2 * space);
}

void MainWindow::maximisedChanged(bool maximised)
{
    if (!maximised) {
        ui->horizontalLayout_2->setContentsMargins(1, 1, 1, 1);
        fitViewTo(QSize(1366, 731));
        return;
    }
    ui->horizontalLayout_2->setContentsMargins(0, 0, 0, 0);
    const QScreen *screen = QGuiApplication::primaryScreen();
    fitViewTo(QSize(screen->geometry().width(), screen->availableGeometry().height()));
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

void MainWindow::closeEvent(QCloseEvent *event)
{
    event->ignore();
    m_tray->putAway();
}

void MainWindow::showDownloads()
{
    DownloadManagerWidget &list = m_view->downloads();
    list.showNormal();
    list.raise();
    list.activateWindow();
}

void MainWindow::showUserInfo()
{
    m_menus->showUser(m_session.userInfo);
}

void MainWindow::fillAccountSetCombo()
{
    m_accountSets->fill();
}

void MainWindow::buildLeftMenu()
{
    m_leftMenu->build(m_session.menuRoot);
    m_accountSets->setEnabled(true);
}

void MainWindow::refreshAfterAccountSwitch()
{
    m_accountSets->switchDone();
    // The switch that follows the first list needs nothing more, unless the server named another id.
    if (std::exchange(m_shownBeforeSwitch, std::nullopt) != m_session.encryptedSetId) {
        m_navigation->loadDefaultPage();
        m_service->requestMenu();
    }
    m_service->requestAccountSetList();
}

void MainWindow::accountSwitchFailed()
{
    m_accountSets->switchFailed();
}

void MainWindow::setTipPicture(TipPicture which, const QByteArray &picture)
{
    m_tips->setPicture(which, picture);
}

void MainWindow::showNews()
{
    // A timer, not a wait: the window keeps working meanwhile, and the news opens once per run.
    if (std::exchange(m_newsScheduled, true))
        return;
    QTimer::singleShot(m_timings.newsDelayMs, this, [this] {
        m_news = new NewsAppDialog();
        m_news->setAttribute(Qt::WA_DeleteOnClose);
        m_news->setAttribute(Qt::WA_QuitOnClose, false);
        m_news->show();
    });
}

void MainWindow::closeNews()
{
    if (m_news)
        m_news->close();
}

void MainWindow::showConnecting(bool connecting)
{
    m_connecting->setVisible(connecting);
}

void MainWindow::endSession()
{
    qCInfo(lcMainWindow) << "session ended by the server";
    hide();
    closeNews();
    emit sessionEnded();
}

void MainWindow::signOut()
{
    qCInfo(lcMainWindow) << "signing out";
    hide();
    // The news window shows a page of the service's too: closed first, it holds none of its storage open.
    closeNews();
    // Whoever signs in next on this computer finds nothing of this user's in the browser.
    m_view->clearBrowsingData([this] { emit signedOut(); });
}
