#pragma once

#include "sessiondata.h"
#include "siterules.h"
#include "tippicture.h"

#include <QDialog>
#include <QPointer>

#include <optional>

class AccountSetSelector;
class ConnectingNotice;
class GlobalData;
class JsContext;
class LeftMenu;
class PageNavigation;
class PictureTips;
class SessionMenus;
struct SessionState;
class TitleStrip;
class VerdoService;
class VerdoWebView;
class VerdoWebRequestInterceptor;
class SavedPlacement;
class WindowTray;

namespace Ui {
class MainWindow;
}

// The frameless window of a signed-in session: the web application in one browser view, with native chrome
// around it. Each concern is a part of its own, which the window builds from its form and wires: the title
// strip, the left menu, the account-set selector, the picture tips, the tray, the page tools, the connecting
// notice, the user's menus, the page navigation and the window's saved placement. What the session service
// reports goes to the parts; they read the session's state, which the service holds and alone changes.
class MainWindow final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)
public:
    // The settings are the program's; the session's state is its service's and outlives the window.
    MainWindow(GlobalData *globalData, const SessionState &session, QWidget *parent = nullptr);
    ~MainWindow() override;

    // Starts the browser engine for the window to come, with the window's browser settings, so that a
    // window built later finds it running. Sends nothing to the server.
    static void prepareBrowser(const GlobalData &globalData);

    // What the session service reports (connectSession() connects its signals here).
    void showUserInfo();
    void fillAccountSetCombo();
    void buildLeftMenu();
    void refreshAfterAccountSwitch();
    void setTipPicture(TipPicture which, const QByteArray &picture);
    void showNews();
    void showConnecting(bool connecting);
    void accountSwitchFailed();
    // The server refused the session: the window goes and sessionEnded() follows.
    void endSession();

    // The session's service: the parts ask it for data, and a page the server refused the token for is
    // loaded again once the service has a new one.
    void attachService(VerdoService *service);

    // The window's first appearance: shown, or kept in the tray when GlobalData::m_bStartInTray says so.
    void showAtStart();

    VerdoWebView *webView() const { return m_view; }

    // How long the window waits for things; tests shorten the waits.
    struct Timings
    {
        int menuIconTimeoutMs = 10000; // each left-menu icon download
        int newsDelayMs = 60000;       // the news window opens this long after the service reported news
        int handOffIntervalMs = 1000;  // the desktop's browser is started at most this often
    };
    void setTimings(const Timings &timings);

signals:
    // The server refused the session; start-up returns to the login dialog.
    void sessionEnded();
    // The user signed out; the browser has forgotten the service's cookies and storage.
    void signedOut();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // The window manager's close (Alt+F4) puts the window away as the title strip's close button does; the
    // tray menu's and the user menu's "退出" end the program.
    void closeEvent(QCloseEvent *event) override;

private:
    void createWebView();
    void createParts();
    void wireToolButtons();
    void fitViewTo(QSize windowSize);
    void maximisedChanged(bool maximised);
    void showDownloads();
    void signOut();
    void closeNews();

    Ui::MainWindow *ui;
    GlobalData *m_data;
    const SessionState &m_session;
    SiteHosts m_siteHosts;
    QString m_mainDomainUrl;
    Timings m_timings;
    bool m_newsScheduled = false;
    // Top-level and deleted when closed; it goes with the session.
    QPointer<QDialog> m_news;
    VerdoService *m_service = nullptr;
    // The encrypted account-set id the page and the menu went out with before the first switch answered.
    std::optional<QString> m_shownBeforeSwitch;
    VerdoWebView *m_view = nullptr;
    JsContext *m_bridge = nullptr;
    VerdoWebRequestInterceptor *m_interceptor = nullptr;
    PageNavigation *m_navigation = nullptr;
    TitleStrip *m_titleStrip = nullptr;
    LeftMenu *m_leftMenu = nullptr;
    AccountSetSelector *m_accountSets = nullptr;
    PictureTips *m_tips = nullptr;
    WindowTray *m_tray = nullptr;
    ConnectingNotice *m_connecting = nullptr;
    SessionMenus *m_menus = nullptr;
    SavedPlacement *m_placement = nullptr;
};
