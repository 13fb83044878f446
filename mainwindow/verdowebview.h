#pragma once

#include "browserview.h"
#include "downloadgate.h"
#include "downloadmanagerwidget.h"
#include "redirectguard.h"
#include "siterules.h"

#include <QIcon>

class GlobalData;
class JsContext;
class PageRecovery;
class SiteHosts;

// The one browser view of the main window. After each completed page load it injects the vdClient bridge and
// announces it with the "verdoClientReady" event; it hands the page's bridge calls to its JsContext, keeps a
// load state shown as an icon, and passes downloads to its download list. It stops the redirects that would
// take the token where it must not go (see RedirectGuard). Its PageRecovery gets the page back when the
// service cannot be reached or the renderer dies; scripts for the page wait until it is back.
class VerdoWebView final : public BrowserView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VerdoWebView)
public:
    // Downloads go to the download folder of globalData's settings.
    VerdoWebView(const GlobalData &globalData, const SiteHosts &hosts, QWidget *parent);
    ~VerdoWebView() override;

    // The bridge calls of the service's pages go to bridge.
    void setBridge(JsContext *bridge) { jsContext = bridge; }
    QIcon favIcon() const;
    int loadState() const { return loadProgress; }
    DownloadManagerWidget &downloads() { return downloadManager; }
    // Fed by the request interceptor with the navigation legs of this view's page.
    RedirectGuard &redirectGuard() { return m_redirects; }

    // Runs a script of the window's in the page, or, while the view has no page, as soon as it has one again.
    void runPageScript(const QString &code, const QString &scriptUrl);

    // Which downloads the page may start without the user's click; tests may lengthen its interval.
    void setDownloadGate(const DownloadGate &gate) { m_downloadGate = gate; }

    // The service has a new token: a page that the server refused the old one for is loaded again, once.
    void reloadWithNewToken();

    // A page load that has not ended after this long is stopped and treated as a service out of reach.
    void setLoadTimeout(int milliseconds);

signals:
    void favIconChanged(const QIcon &icon);
    // The server refused the bearer for the service's page in the top frame (401).
    void bearerRefused();
    // The server refused the bearer for a data call of the service's page (told by the page, at most once in a
    // while): the token needs renewing, the page stays.
    void dataCallRefused();
    // A page of another site, for the desktop's browser.
    void outsidePageRequested(const QString &url);
    void updateDownloadProgress();

protected slots:
    void onLoadStart() override;
    void onLoadEnd(int httpStatusCode) override;
    void onLoadError(int errorCode, const QString &errorText, const QString &failedUrl) override;
    void onRenderProcessTerminated(int exitCode) override;
    void onInvokeMethodNotify(int browserId, int frameId, const QString &method,
                              const QVariantList &arguments) override;
    void onBeforeDownload(DownloadItem *item) override;

protected:
    bool onBeforeBrowse(const QUrl &url, bool isMainFrame, bool userGesture, bool isRedirect) override;
    bool onPermissionRequest(const QUrl &origin, Permission permission) override;
    bool onFullScreenRequest(const QUrl &origin) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void injectBridge();
    void pageCallWasRefused(const QUrl &call);
    // A page's refused calls lead to a refresh at most this often.
    static constexpr qint64 refusalReportIntervalMs = 5000;
    void topPageRefused(const QUrl &page);

    int loadProgress = 0;
    const GlobalData &m_data;
    JsContext *jsContext = nullptr;
    DownloadManagerWidget downloadManager;
    DownloadGate m_downloadGate;
    const SiteHosts &m_hosts;
    RedirectGuard m_redirects;
    Pace m_refusalPace{refusalReportIntervalMs};
    PageRecovery *m_recovery;
    // A top page the server refused the token for: waiting for a new token, or loaded again with it (a second
    // refusal then stays on the screen: no refresh can help).
    enum class Refusal { None, WaitingForToken, Reloaded };
    Refusal m_refusal = Refusal::None;
};
