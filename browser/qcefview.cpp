/*
 * Hosts one Qt WebEngine page inside a widget and turns the engine's signals into calls of the
 * view's own handlers. The constructor wires page, interceptor, web channel and client script
 * together before the inner view gets the page. Calls from the page arrive through the bridge in
 * deliverInvocation or as qcef: addresses in filterNavigation; scripts and events go the other way
 * through runJavaScript. A main-frame request that refusesTopNavigation turns down is redirected
 * to an address that filterNavigation then stops. reportLoading handles load signals and, while
 * client script checks are pending, leaves the end of a successful load to confirmClientScript.
 */
#include "qcefview.h"

#include "browserlog.h"
#include "browserpage.h"
#include "clientbridge.h"
#include "qcefdownloaditeminfo.h"
#include "qcefevent.h"
#include "qcefsetting.h"
#include "requestinterceptoradapter.h"
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
#include "bearerrefusal.h"
#endif

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineCookieStore>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineView>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>

namespace {

const QString bridgeObjectName = QStringLiteral("qcefBridge");

// A resource that cannot be opened is logged and yields an empty string, so the caller carries on
// without its text.
QString readResource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcBrowserLayer) << "missing resource" << path;
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

// Qt's web channel client is wrapped in the same function as our client, so the page sees no QWebChannel.
QWebEngineScript clientScript()
{
    // Read once per process. The two-argument arg() fills both places in a single pass, so a %1 or
    // %2 inside the first script's text is left alone.
    static const QString source = QStringLiteral("(function () {\n%1\n%2\n})();")
                                      .arg(readResource(QStringLiteral(":/qtwebchannel/qwebchannel.js")),
                                           readResource(QStringLiteral(":/qcefview/qcefclient.js")));
    QWebEngineScript script;
    script.setName(QStringLiteral("QCefClient"));
    script.setSourceCode(source);
    // Runs before the page's own scripts, so they can already count on QCefClient.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    return script;
}

// The first view gets 1, the next 2; ids are not reused while the program runs.
int nextBrowserId()
{
    static int lastId = 0;
    return ++lastId;
}

} // namespace

QCefView::QCefView(QWidget *parent)
    : QWidget(parent)
    , m_browserId(nextBrowserId())
    , m_view(new QWebEngineView(this))
{
    QWebEngineProfile *profile = QCefSetting::sharedProfile();
    // The page is a child of the inner view, and channel and bridge hang below the page, so
    // deleting m_view takes them all down.
    m_page = new BrowserPage(profile, std::bind_front(&QCefView::filterNavigation, this), m_view);
    m_interceptor = new RequestInterceptorAdapter(std::bind_front(&QCefView::refusesTopNavigation, this), this);
    m_page->setUrlRequestInterceptor(m_interceptor);
    m_channel = new QWebChannel(m_page);
    m_channel->registerObject(bridgeObjectName,
                              new ClientBridge(std::bind_front(&QCefView::deliverInvocation, this), m_channel));
    // Needs the channel created above, because it attaches m_channel to the page.
    installBridge();

    m_view->setPage(m_page);
    // Makes the inner view emit a signal instead of showing the engine's menu; forwardContextMenu
    // passes the request on to this widget.
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this, &QCefView::forwardContextMenu);
    connect(m_page, &QWebEnginePage::loadingChanged, this, &QCefView::reportLoading);
    connect(m_page, &QWebEnginePage::loadProgress, this, &QCefView::loadProgressChanged);
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                qCInfo(lcBrowserLayer) << "render process ended" << status << exitCode;
                if (status == QWebEnginePage::NormalTerminationStatus)
                    return;
                // The next successful loads are checked for the client script, see
                // confirmClientScript.
                m_clientScriptChecks = clientScriptChecksAfterRestart;
                onRenderProcessTerminated(exitCode);
            });
    // The profile is shared, so this also fires for downloads of other views; announceDownload
    // sorts them out by page.
    connect(profile, &QWebEngineProfile::downloadRequested, this, &QCefView::announceDownload);
    connectPageTools();
    connectPermissions();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view);
    // Focus given to the view goes to the page.
    setFocusProxy(m_view);
}

QCefView::QCefView(const QString &url, QWidget *parent)
    : QCefView(parent)
{
    navigateToUrl(url);
}

QCefView::~QCefView()
{
    // The page goes with the inner view, and it has to go while the interceptor it uses still exists.
    delete m_view;
}

void QCefView::navigateToUrl(const QString &url)
{
    m_page->load(QUrl(url));
}

bool QCefView::runJavascript(const QString &code, const QString &url, int line)
{
    Q_UNUSED(line)
    if (code.isEmpty())
        return false;
    // simplified() turns line breaks in url into spaces, so the address cannot end the sourceURL
    // comment and run on as code: "a.js\nf()" becomes "a.js f()".
    QString source = code;
    if (!url.isEmpty())
        source += QStringLiteral("\n//# sourceURL=") + url.simplified();
    m_page->runJavaScript(source, QWebEngineScript::MainWorld);
    return true;
}

// Cookies and HTTP cache belong to the shared profile, so they go for every view using it; local
// and session storage are cleared only for the origin of the page now loaded. done is called once,
// after the page has answered or the time limit has passed, and may be empty.
void QCefView::clearBrowsingData(const std::function<void()> &done)
{
    QWebEngineProfile *profile = QCefSetting::sharedProfile();
    profile->cookieStore()->deleteAllCookies();
    profile->clearHttpCache();
    // Timer and script callback hold copies of the same lambda, so the function sits behind a
    // shared pointer: whichever comes first takes it out and the other finds it empty.
    auto finish = std::make_shared<std::function<void()>>(done);
    const auto once = [finish] {
        if (const std::function<void()> callback = std::exchange(*finish, nullptr))
            callback();
    };
    // A page that is busy or has no live renderer may not answer in time, and the caller should
    // not wait on it for longer than this.
    constexpr int pageAnswerMs = 2000;
    QTimer::singleShot(pageAnswerMs, this, once);
    m_page->runJavaScript(
        QStringLiteral("try { localStorage.clear(); sessionStorage.clear(); } catch (e) {}"),
        QWebEngineScript::ApplicationWorld, [once](const QVariant &) { once(); });
}

bool QCefView::broadcastEvent(const QString &name, const QCefEvent &event)
{
    if (name.isEmpty())
        return false;
    // Sent as a script rather than a channel signal: it then runs in order with runJavascript calls and
    // does not depend on the page having connected its channel yet.
    const QJsonArray arguments{name, QJsonObject::fromVariantMap(event.properties())};
    // The JSON array is spread into the call's arguments, and JSON quoting keeps names and values
    // from breaking out of it. An event "ready" with n = 1 gives _broadcast(...["ready",{"n":1}]).
    // In a document without QCefClient the call does nothing.
    const QString call = QStringLiteral("window.QCefClient && window.QCefClient._broadcast(...%1);")
                             .arg(QString::fromUtf8(QJsonDocument(arguments).toJson(QJsonDocument::Compact)));
    m_page->runJavaScript(call, QWebEngineScript::MainWorld);
    return true;
}

void QCefView::setRequestInterceptor(QCefRequestInterceptor *interceptor)
{
    m_interceptor->setTarget(interceptor);
}

bool QCefView::refusesTopNavigation(const QWebEngineUrlRequestInfo &info) const
{
    // Browsers let a frame of another site move the top frame only right after the user's click ("frame
    // busting"); the engine lets it through to an address of the top document's own origin. The engine names
    // the origin that started a navigation: the client's own have none, the top document's own is its origin.
    const QUrl initiator = info.initiator();
    if (initiator.isEmpty() || initiator.scheme().isEmpty())
        return false;
    if (initiator.matches(m_page->url(), QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment
                                             | QUrl::RemoveUserInfo | QUrl::StripTrailingSlash))
        return false;
    const qint64 now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    // The limit itself still counts as recent. With no input recorded yet the navigation falls
    // through to the refusal.
    if (m_lastUserInputMs && now - *m_lastUserInputMs <= userActivationMs)
        return false;
    qCInfo(lcBrowserLayer).noquote() << "top frame navigation refused, a frame of another site asked without a click:"
                                     << initiator.host();
    return true;
}

QUrl QCefView::url() const
{
    return m_page->url();
}

qint64 QCefView::renderProcessPid() const
{
    return m_page->renderProcessPid();
}

void QCefView::onLoadingStateChanged(bool, bool, bool) {}

void QCefView::onLoadStart() {}

void QCefView::onLoadEnd(int, long) {}

void QCefView::onLoadError(int, const QString &, const QString &) {}

void QCefView::onRenderProcessTerminated(int) {}

void QCefView::onQCefUrlRequest(const QString &) {}

void QCefView::onQCefQueryRequest(const QString &) {}

void QCefView::onInvokeMethodNotify(int, int, const QString &, const QVariantList &) {}

void QCefView::onBeforeDownload(QCefDownloadItemInfo *) {}

bool QCefView::onBeforeBrowse(const QUrl &, bool, bool, bool)
{
    // True lets filterNavigation accept the navigation.
    return true;
}

QUrl QCefView::invokingFrameUrl() const
{
    return m_invokingFrameUrl;
}

void QCefView::deliverInvocation(int frameId, const QString &frameUrl, const QString &method,
                                 const QVariantList &arguments)
{
    // The handler may cause another invocation before it returns, for instance from a nested event
    // loop. The outer address is put back afterwards, so invokingFrameUrl() stays right for the
    // rest of the outer call and goes back to its former value after the last one.
    const QUrl outer = std::exchange(m_invokingFrameUrl, QUrl(frameUrl));
    onInvokeMethodNotify(m_browserId, frameId, method, arguments);
    m_invokingFrameUrl = outer;
}

bool QCefView::filterNavigation(const QUrl &url, int type, bool isMainFrame)
{
    // A qcef: address is a message to the client, not a place to go: it is handed over and the
    // page stays where it is.
    if (url.scheme() == QLatin1String("qcef")) {
        onQCefUrlRequest(url.toString());
        return false;
    }
    // This is where a main-frame request redirected by the interceptor ends, before onBeforeBrowse
    // could hear of it.
    if (url == RequestInterceptorAdapter::refusedNavigationUrl())
        return false;
    // The program's own resources are no page: a qrc: document would even get the client script.
    if (url.scheme() == QLatin1String("qrc")) {
        qCInfo(lcBrowserLayer).noquote() << "navigation to the program's resources refused:" << url.toString();
        return false;
    }
    return onBeforeBrowse(url, isMainFrame, type == QWebEnginePage::NavigationTypeLinkClicked,
                          type == QWebEnginePage::NavigationTypeRedirect);
}

void QCefView::reportLoading(const QWebEngineLoadingInfo &info)
{
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
        reportLoadingState(true);
        onLoadStart();
        return;
    }
    // Qt 6.4 reports the response's status in the HTTP status domain for successful loads as well.
    const bool hasHttpStatus = info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain;
    const bool succeeded = info.status() == QWebEngineLoadingInfo::LoadSucceededStatus;
    // An HTTP error such as 404 is a finished load with a status, so it does not count as a load
    // error here.
    if (!hasHttpStatus && !succeeded) {
        qCInfo(lcBrowserLayer) << "load error" << info.errorCode() << info.errorString();
        onLoadError(info.errorCode(), info.errorString(), info.url().toString());
    }
    // A 404 response gives 404, a success without an HTTP status, such as a local document, gives
    // 200, and a failed connection gives 0. In that last case onLoadEnd still follows onLoadError.
    const int status = hasHttpStatus ? info.errorCode() : (succeeded ? 200 : 0);
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    if (refusesBearer(info.responseHeaders())) {
        // Query and user info can carry credentials, so they are kept out of the log; the signal
        // below carries the full address.
        qCInfo(lcBrowserLayer) << "bearer refused by" << info.url().adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
        emit invalidTokenChallenge(info.url());
    }
#endif
    // The check is answered asynchronously and reports the end of the load itself, hence the
    // return; going on would report it twice.
    if (status == 200 && m_clientScriptChecks > 0) {
        confirmClientScript();
        return;
    }
    onLoadEnd(status, 0);
    reportLoadingState(false);
}

void QCefView::installBridge()
{
    // Installed afresh, the script and the channel reach a renderer that was started without them.
    for (const QWebEngineScript &script : m_page->scripts().find(clientScript().name()))
        m_page->scripts().remove(script);
    m_page->scripts().insert(clientScript());
    // Qt takes no action when given the channel it already has, so the channel is detached first
    // to make the next call take effect.
    m_page->setWebChannel(nullptr);
    // Must be the same world the client script runs in, because the channel's transport object is
    // visible only there.
    m_page->setWebChannel(m_channel, QWebEngineScript::MainWorld);
}

void QCefView::confirmClientScript()
{
    // The first pages of a renderer started after a crash sometimes come without the client script; such a
    // page could never reach the client, so it is loaded again.
    m_page->runJavaScript(QStringLiteral("typeof window.QCefClient"), QWebEngineScript::MainWorld,
                          [this](const QVariant &type) {
                              // typeof gives "undefined" when the script is absent; a call that
                              // brings no result gives an empty string and counts as missing too.
                              const bool missing = type.toString() != u"object";
                              // Counted down on every answer, which bounds the reloads: with 2
                              // left, a first miss leaves 1 and reloads, a second leaves 0 and
                              // gives up. One page that has the script ends the checking.
                              --m_clientScriptChecks;
                              if (!missing)
                                  m_clientScriptChecks = 0;
                              // A page without the client script is reported with status 0, like a
                              // failed load, although the server answered 200.
                              onLoadEnd(missing ? 0 : 200, 0);
                              reportLoadingState(false);
                              if (missing && m_clientScriptChecks > 0) {
                                  qCInfo(lcBrowserLayer) << "page came without the client script; loading it again";
                                  installBridge();
                                  m_page->triggerAction(QWebEnginePage::Reload);
                              }
                          });
}

void QCefView::reportLoadingState(bool isLoading)
{
    const QWebEngineHistory *history = m_page->history();
    onLoadingStateChanged(isLoading, history->canGoBack(), history->canGoForward());
}

void QCefView::announceDownload(QWebEngineDownloadRequest *request)
{
    // Asked before the page is compared, so a resumed download that is taken over here is not
    // announced as a new one.
    if (QCefDownloadItemInfo::takeOverResumed(request))
        return;
    if (request->page() != m_page)
        return;
    onBeforeDownload(new QCefDownloadItemInfo(request, this));
}

void QCefView::forwardContextMenu(const QPoint &position)
{
    // The signal's position is relative to the inner view, while handlers of this widget expect
    // its own coordinates.
    const QPoint local = m_view->mapTo(this, position);
    QContextMenuEvent event(QContextMenuEvent::Mouse, local, mapToGlobal(local));
    // sendEvent delivers before it returns, so the event can live on the stack.
    QCoreApplication::sendEvent(this, &event);
}
