#pragma once

#include "backoff.h"
#include "imgtipform.h"
#include "requestsender.h"
#include "sessiondata.h"
#include "sessionview.h"
#include "siterules.h"

#include <QDialog>
#include <QMap>
#include <QSystemTrayIcon>

#include <memory>

class FindBar;
class GlobalData;
class QPrinter;
class QStyledItemDelegate;
class QTimer;
class QToolButton;
class VerdoService;
class VerdoWebView;
class VerdoWebRequestInterceptor;

namespace Ui {
class MainWindow;
}

// The frameless window of a signed-in session: the web application in one browser view, with native
// chrome around it (title strip with the account-set selector and tool buttons, the server's left menu,
// settings and user menus, hover pictures) and a tray icon. Closing hides it to the tray, or minimises it where
// the desktop has no tray.
// Each concern has a file of its own: mainwindow.cpp the shell, mainwindow_tips.cpp the hover pictures,
// mainwindow_pages.cpp pages and tabs, mainwindow_leftmenu.cpp the left menu, mainwindow_accountsets.cpp the
// account-set selector, mainwindow_tray.cpp the tray and show requests, mainwindow_downloads.cpp the ways to the
// download list.
class MainWindow final : public QDialog, public SessionView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)
public:
    explicit MainWindow(GlobalData *globalData, QWidget *parent = nullptr);
    ~MainWindow() override;

    // Starts the browser engine for the window to come, with the window's browser settings, so that a
    // window built later finds it running. Sends nothing to the server.
    static void prepareBrowser(const GlobalData &globalData);

    // What the session service reports.
    void showUserInfo() override;
    void fillAccountSetCombo() override;
    void buildLeftMenu() override;
    void refreshAfterAccountSwitch() override;
    void setTipPicture(TipPicture which, const QByteArray &picture) override;
    void showNews() override;
    void showConnecting(bool connecting) override;
    void accountSwitchFailed() override;
    void endSession() override;

    // Navigation inside the web application and out of it.
    QString currentAppAsid() const;
    void loadDefaultPage();
    void CreateNewTab(const VDMenuItem &item);
    void closeTabByUrl(const QString &title, const QString &url);
    void openInSystemBrowser(const QString &url);

    VerdoWebView *webView() const { return m_pWebView; }
    GlobalData *globalData() const { return m_pGlobalData; }
    QString mainDomainUrl() const { return m_mainDomainUrl; }
    const SiteHosts &siteHosts() const { return m_siteHosts; }

    VerdoService *m_pService = nullptr;
    // The session's service: the window asks it for data, and a page the server refused the token for is
    // loaded again once the service has a new one.
    void attachService(VerdoService *service);

    // How long the window waits for things; tests shorten the waits.
    struct Timings
    {
        int menuIconTimeoutMs = 10000; // each left-menu icon download
        // With no current account set the list is asked for again, doubling the wait up to 30 s.
        Backoff accountListRetry{1000, 2, 30000, Backoff::unlimited};
        int newsDelayMs = 60000;      // the news window opens this long after the service reported news
        int showPollMs = 1000;        // while hidden, the show-request byte is read this often
        int handOffIntervalMs = 1000; // the desktop's browser is started at most this often
    };
    void setTimings(const Timings &timings);

    static constexpr qint64 menuIconSizeCap = 1024 * 1024;

signals:
    void ShowLeftSubMenu(QObject *menu);
    void notifyShowNews();
    // The server refused the session; start-up returns to the login dialog.
    void sessionEnded();
    // The user signed out; the browser has forgotten the service's cookies and storage.
    void signedOut();

private slots:
    void toShowLeftSubMenu(QObject *menu);
    void on_toExitApp();
    void on_btnMinW_clicked();
    void on_btnExitW_clicked();
    void on_btnMaxW_clicked();
    void menuActionsSlot();
    void menuClickedSlot();
    void SetMenuActionsSlot();
    void on_toolButtonSchool_clicked();
    void on_toolButtonGuan_clicked();
    void on_toolButtonHelp_clicked();
    void on_btnUserName_clicked();
    void on_comboBox_currentIndexChanged(int index);
    void onSystemTrayIconClicked(QSystemTrayIcon::ActivationReason reason);
    void on_toShow();
    void on_toolButtonDownloads_clicked();
    void toShowNewsWindow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Shell
    void createSettingsMenu();
    void createUserMenu();
    void createWebView();
    void fitViewTo(QSize windowSize);
    // Zoom, find, reload, print
    void setUpBrowserTools();
    void stepZoom(int direction);
    void setZoom(double factor);
    void printPage();
    // Page area while the session's requests fail; the end of the session
    void setUpConnectingPanel();
    void signOut();
    // Hover pictures
    void setUpTips();
    void tipEvent(QObject *watched, QEvent *event);
    void showTip(QObject *button);
    void hideTip(QObject *button);
    ImgTipForm *tipFor(QObject *button);
    // Pages and tabs
    void openToolSite(const QString &siteKey);
    void runPageFunction(const QString &function, const QStringList &arguments, const QString &scriptUrl);
    // Left menu
    void setUpLeftMenu();
    void clearLeftMenu();
    QToolButton *createMenuButton(const MenuNode &node);
    void popUpSubMenuOnEnter(QObject *watched, QEvent *event);
    void requestMenuIcons(const QList<QToolButton *> &buttons, const QList<int> &functionIds);
    const MenuNode *topLevelNodeFor(const QToolButton *button) const;
    // Account-set selector
    void setUpAccountListRetry();
    void scheduleAccountListRetry();
    // Tray and show requests
    void createTrayIcon();
    void watchForShowRequests();
    void startShowPoll();
    void stopShowPoll();
    // Download list
    void setUpDownloads();

    Ui::MainWindow *ui;
    bool m_bMaximized = false;
    bool m_bLeftPressed = false;
    QPoint m_dragOffset;
    VerdoWebView *m_pWebView = nullptr;
    GlobalData *m_pGlobalData;
    QList<QObject *> m_ownedObjects;
    QList<QToolButton *> m_menuButtons;
    QMap<int, int> m_accSetAllMap;
    QString m_mainDomainUrl;
    QStyledItemDelegate *m_pComboDelegate = nullptr;
    ImgTipForm m_tipCustomer;
    ImgTipForm m_tipDownApp;
    ImgTipForm m_tipGroup;
    QSystemTrayIcon *m_pTrayIcon = nullptr;
    int m_showPollTimerId = 0;
    bool m_bFirstAccountListFill = true;

    VerdoWebRequestInterceptor *m_pInterceptor = nullptr;
    RequestSender m_iconRequests;
    int m_menuBuild = 0;
    QTimer *m_pAccountListRetry = nullptr;
    Backoff m_accountListRetry = Timings().accountListRetry;
    QWidget *m_pConnectingPanel = nullptr;
    bool m_bNewsScheduled = false;
    Timings m_timings;
    SiteHosts m_siteHosts;
    FindBar *m_pFindBar = nullptr;
    std::unique_ptr<QPrinter> m_pPrinter;
    HandOffPace m_handOffPace{m_timings.handOffIntervalMs};
};
