#pragma once

#include "useractivation.h"

#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QWidget>

#include <functional>
#include <optional>

class BrowserPage;
class DownloadItem;
class PageEvent;
class QAction;
class QPageLayout;
class QWebEngineDownloadRequest;
class QWebEngineLoadingInfo;
class QWebChannel;
class QWebEngineUrlRequestInfo;
class QWebEngineUrlRequestInterceptor;
class QWebEngineView;
class RequestGate;

// An embedded browser area: one Qt WebEngine page in a child widget, with the page-side QCefClient bridge
// in every same-origin frame and notifications as virtual slots for subclasses. All notifications arrive
// on the GUI thread; every onLoadStart is followed by one onLoadEnd.
//
// A right-click over the page reaches contextMenuEvent() of this widget (and, if ignored, its parents);
// the page shows no menu of its own.
class BrowserView : public QWidget
{
    Q_OBJECT

public:
    // What a page asks to use of the machine.
    enum class Permission { Notifications, Geolocation, MediaCapture, ScreenCapture, MouseLock, Other };

    // Whether the pages get the page-side QCefClient bridge to the program.
    enum class Bridge { Installed, None };

    explicit BrowserView(QWidget *parent = nullptr, Bridge bridge = Bridge::Installed);
    ~BrowserView() override;

    void navigateToUrl(const QString &url);
    // Runs code in the main frame of the current page, in the page's own script world. url names the
    // script in the page's error messages.
    bool runJavascript(const QString &code, const QString &url);
    // Calls the listeners registered with QCefClient.addEventListener(name, ...) in the main frame and in
    // the frames of the same origin, after any script run before it.
    bool broadcastEvent(const QString &name, const PageEvent &event);
    // Sees every request of the page after the view's own checks, on the GUI thread (Qt WebEngine 6.4 asks
    // synchronously while the request waits). Not owned; nullptr removes it.
    void setRequestInterceptor(QWebEngineUrlRequestInterceptor *interceptor);
    // Forgets what sites left in the browser: cookies and the HTTP cache of every site, and everything the shown
    // page's origin stored (local and session storage, IndexedDB, Cache Storage, service workers, file systems:
    // Qt has no profile-wide call for storage). done runs once that is through, or after a short wait for a
    // page that does not answer.
    void clearBrowsingData(const std::function<void()> &done);
    // Address of the document the top frame shows (it changes when a navigation commits, not when it starts).
    QUrl url() const;
    // Address of the top frame's latest load, asked for or in flight: before a first load commits, url() is
    // still empty.
    QUrl requestedUrl() const { return m_requestedUrl; }

    // Page tools of a desktop browser.
    void reload();
    // Stops the page's load in flight, which then ends as stopped.
    void stopLoad();
    double zoomFactor() const;
    void setZoomFactor(double factor);
    // Highlights the matches of text (empty text clears them) and selects the next, or the previous, one;
    // findFinished reports the outcome.
    void findText(const QString &text, bool backward = false);
    // Puts strip above the page, which makes room for it while the strip is shown (a find bar, say).
    void addStrip(QWidget *strip);
    // Lays the current page out on layout's sheets and hands done the engine's PDF of it (empty where the engine
    // could not make one). done may come after the view is gone: it must hold on to nothing of the view's.
    void printToPdf(const QPageLayout &layout, const std::function<void(const QByteArray &)> &done);
    // Saves the current page as a PDF of the engine's own (its text stays text); pdfSaved follows.
    void printToPdf(const QString &filePath);
    QString title() const;
    enum class EditAction { Cut, Copy, Paste, SelectAll };
    // The engine's own edit command, enabled as the page's current context (focus, selection) allows.
    QAction *editAction(EditAction action) const;
    // The link under the last right-click; empty when there was none.
    QUrl contextLinkUrl() const;
    // The misspelled word under the last right-click in a text field (empty when there was none), the spell
    // checker's suggestions for it, and its replacement in the field.
    QString contextMisspelledWord() const;
    QStringList contextSpellingSuggestions() const;
    void replaceMisspelledWord(const QString &replacement);
    // The process that renders the page; 0 while none runs.
    qint64 renderProcessPid() const;

signals:
    // activeMatch counts from 1; both are 0 when nothing matched.
    void findFinished(int activeMatch, int numberOfMatches);
    // The load in flight, 0 to 100.
    void loadProgressChanged(int percent);
    void pdfSaved(const QString &filePath, bool success);
    // Ctrl and the wheel over the page: steps > 0 asks to zoom in, < 0 to zoom out. The page does not zoom by
    // itself.
    void zoomRequested(int steps);
    // The page entered (on) or left full screen, by a granted requestFullscreen(), exitFullscreen() or Esc.
    void fullScreenRequested(bool on);
    // The top frame's load of url was answered that the bearer token is not valid ("WWW-Authenticate: Bearer
    // ... error="invalid_token""); whether that load carried one is for the request interceptor's owner to
    // know. Qt WebEngine reports a load's response headers from 6.6 on; with an older one this never fires.
    void invalidTokenChallenge(const QUrl &url);
    // A data call (fetch, XMLHttpRequest) of the shown page to the page's own origin was answered 401, with a
    // Bearer "invalid_token" challenge where the page can read it. Told by the page, which may lie.
    void pageCallRefused(const QUrl &url);

protected slots:
    virtual void onLoadingStateChanged(bool isLoading, bool canGoBack, bool canGoForward);
    virtual void onLoadStart();
    // httpStatusCode: the main-frame response's HTTP status, 0 when there was none (network error, download,
    // stopped or blocked navigation). Only main-frame loads are reported.
    virtual void onLoadEnd(int httpStatusCode);
    // Failures other than an HTTP status (errorCode is Chromium's net error, e.g. -102); onLoadEnd follows.
    virtual void onLoadError(int errorCode, const QString &errorText, const QString &failedUrl);
    // The process that rendered the page ended other than by a normal exit (crashed or killed); the view
    // shows nothing until the page is loaded again. exitCode is the process's exit code or signal.
    virtual void onRenderProcessTerminated(int exitCode);
    // A "qcef://" link the user followed; such addresses are never loaded.
    virtual void onClientLinkRequest(const QString &url);
    // A QCefClient.invokeMethod call: frameId 0 for the top frame, another number for each sub-frame.
    virtual void onInvokeMethodNotify(int browserId, int frameId, const QString &method, const QVariantList &arguments);
    // Called while Qt WebEngine waits for a decision: item->SetPath() accepts the download; without it the
    // download is cancelled. The item belongs to this view.
    virtual void onBeforeDownload(DownloadItem *item);

protected:
    // Answers a page's request at once: true grants it to origin. By default everything is denied.
    virtual bool onPermissionRequest(const QUrl &origin, Permission permission);
    // A page of origin asks for full screen; true grants it. Leaving full screen is always granted. By default
    // it is denied.
    virtual bool onFullScreenRequest(const QUrl &origin);
    // Every navigation of the page or its frames asks here first; false blocks it. userGesture is what
    // Qt 6.4 can tell: a link-type navigation, which script-set locations are as well. isRedirect: a server's
    // redirect (or the request interceptor's) sends the navigation on to url; it is asked before that leg is
    // sent, so false stops it with nothing sent.
    virtual bool onBeforeBrowse(const QUrl &url, bool isMainFrame, bool userGesture, bool isRedirect);
    // When the user last pressed a mouse button or a key over the page (milliseconds on the steady clock);
    // pages cannot make these events.
    std::optional<qint64> lastUserInputMs() const { return m_activation.lastInputMs(); }
    // During onInvokeMethodNotify: location.href of the calling frame as the page-side script reports it.
    // Page scripts can forge it; only a check of url() (set by the browser, not the page) is trustworthy.
    QUrl invokingFrameUrl() const;

private:
    bool filterNavigation(const QUrl &url, int type, bool isMainFrame);
    bool refusesTopNavigation(const QWebEngineUrlRequestInfo &info);
    void userInput(QEvent *event);
    void deliverInvocation(int frameId, const QString &frameUrl, const QString &method, const QVariantList &arguments);
    void reportRefusedCall(const QString &frameUrl, const QString &address);
    void reportLoading(const QWebEngineLoadingInfo &info);
    void installBridge();
    void confirmClientScript();
    void announceDownload(QWebEngineDownloadRequest *request);
    void reportLoadingState(bool isLoading);
    void forwardContextMenu(const QPoint &position);
    void connectPageTools();
    void connectPermissions();
    bool answerPermission(const QUrl &origin, Permission permission);
    bool eventFilter(QObject *watched, QEvent *event) override;

    const int m_browserId;
    QWebEngineView *m_view;
    BrowserPage *m_page;
    QWebChannel *m_channel = nullptr;
    RequestGate *m_interceptor = nullptr;
    QUrl m_invokingFrameUrl;
    QUrl m_requestedUrl;
    UserActivation m_activation;
    // Loads still to be checked for the client script after the renderer was restarted.
    static constexpr int clientScriptChecksAfterRestart = 3;
    int m_clientScriptChecks = 0;
};
