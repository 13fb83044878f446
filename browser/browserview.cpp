#include "browserview.h"

#include "browserlog.h"
#include "browserpage.h"
#include "browsersettings.h"
#include "clientbridge.h"
#include "downloaditem.h"
#include "pageevent.h"
#include "requestgate.h"
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
#include "bearerrefusal.h"
#endif

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QTouchEvent>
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
    static const QString source = QStringLiteral("(function () {\n%1\n%2\n})();")
                                      .arg(readResource(QStringLiteral(":/qtwebchannel/qwebchannel.js")),
                                           readResource(QStringLiteral(":/browserview/qcefclient.js")));
    QWebEngineScript script;
    script.setName(QStringLiteral("QCefClient"));
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    return script;
}

int nextBrowserId()
{
    static int lastId = 0;
    return ++lastId;
}

} // namespace

BrowserView::BrowserView(QWidget *parent, Bridge bridge)
    : QWidget(parent)
    , m_browserId(nextBrowserId())
    , m_view(new QWebEngineView(this))
{
    QWebEngineProfile *profile = BrowserSettings::sharedProfile();
    m_page = new BrowserPage(profile, std::bind_front(&BrowserView::filterNavigation, this), m_view);
    m_interceptor = new RequestGate(std::bind_front(&BrowserView::refusesTopNavigation, this), this);
    m_page->setUrlRequestInterceptor(m_interceptor);
    if (bridge == Bridge::Installed) {
        m_channel = new QWebChannel(m_page);
        m_channel->registerObject(bridgeObjectName,
                                  new ClientBridge(std::bind_front(&BrowserView::deliverInvocation, this),
                                                   std::bind_front(&BrowserView::reportRefusedCall, this), m_channel));
        installBridge();
    }

    m_view->setPage(m_page);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this, &BrowserView::forwardContextMenu);
    connect(m_page, &QWebEnginePage::loadingChanged, this, &BrowserView::reportLoading);
    connect(m_page, &QWebEnginePage::loadProgress, this, &BrowserView::loadProgressChanged);
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                qCInfo(lcBrowserLayer) << "render process ended" << status << exitCode;
                if (status == QWebEnginePage::NormalTerminationStatus)
                    return;
                if (m_channel)
                    m_clientScriptChecks = clientScriptChecksAfterRestart;
                onRenderProcessTerminated(exitCode);
            });
    connect(profile, &QWebEngineProfile::downloadRequested, this, &BrowserView::announceDownload);
    connectPageTools();
    connectPermissions();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view);
    // Focus given to the view goes to the page.
    setFocusProxy(m_view);
}

BrowserView::~BrowserView()
{
    // The page goes with the inner view, and it has to go while the interceptor it uses still exists.
    delete m_view;
}

void BrowserView::navigateToUrl(const QString &url)
{
    m_requestedUrl = QUrl(url);
    m_page->load(m_requestedUrl);
}

bool BrowserView::runJavascript(const QString &code, const QString &url)
{
    if (code.isEmpty())
        return false;
    QString source = code;
    if (!url.isEmpty())
        source += QStringLiteral("\n//# sourceURL=") + url.simplified();
    m_page->runJavaScript(source, QWebEngineScript::MainWorld);
    return true;
}

void BrowserView::clearBrowsingData(const std::function<void()> &done)
{
    QWebEngineProfile *profile = BrowserSettings::sharedProfile();
    profile->cookieStore()->deleteAllCookies();
    profile->clearHttpCache();
    // The page's origin reports from its own world that its storage is through; a page that does not answer
    // is given up on after a while.
    constexpr int pageAnswerMs = 5000;
    constexpr int askEveryMs = 50;
    auto *asking = new QTimer(this);
    auto finish = std::make_shared<std::function<void()>>(done);
    const auto once = [finish, asking = QPointer<QTimer>(asking)] {
        const std::function<void()> callback = std::exchange(*finish, nullptr);
        if (!callback)
            return;
        if (asking)
            asking->deleteLater();
        callback();
    };
    QTimer::singleShot(pageAnswerMs, asking, once);
    connect(asking, &QTimer::timeout, asking, [this, once] {
        m_page->runJavaScript(QStringLiteral("window.siteDataCleared === true"), QWebEngineScript::ApplicationWorld,
                              [once](const QVariant &cleared) {
                                  if (cleared.toBool())
                                      once();
                              });
    });
    static const QString cleaner = readResource(QStringLiteral(":/browserview/sitedatacleaner.js"));
    m_page->runJavaScript(cleaner, QWebEngineScript::ApplicationWorld);
    asking->start(askEveryMs);
}

bool BrowserView::broadcastEvent(const QString &name, const PageEvent &event)
{
    if (name.isEmpty())
        return false;
    // Sent as a script rather than a channel signal: it then runs in order with runJavascript calls and
    // does not depend on the page having connected its channel yet.
    const QJsonArray arguments{name, QJsonObject::fromVariantMap(event.properties())};
    const QString call = QStringLiteral("window.QCefClient && window.QCefClient._broadcast(...%1);")
                             .arg(QString::fromUtf8(QJsonDocument(arguments).toJson(QJsonDocument::Compact)));
    m_page->runJavaScript(call, QWebEngineScript::MainWorld);
    return true;
}

void BrowserView::setRequestInterceptor(QWebEngineUrlRequestInterceptor *interceptor)
{
    m_interceptor->setNext(interceptor);
}

namespace {

qint64 steadyNowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString originOf(const QUrl &url)
{
    return url.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo
                        | QUrl::StripTrailingSlash);
}

} // namespace

bool BrowserView::refusesTopNavigation(const QWebEngineUrlRequestInfo &info)
{
    // The engine names the origin that started a navigation: the client's own have none, the top document's
    // own is its origin. Any other is a frame of another site, which may move the top frame only right after
    // the user's click in it (the engine lets it through on any earlier click of its own).
    const QUrl initiator = info.initiator();
    if (initiator.isEmpty() || initiator.scheme().isEmpty())
        return false;
    const QString origin = originOf(initiator);
    if (origin == originOf(m_page->url()))
        return false;
    switch (m_activation.judge(origin, steadyNowMs())) {
    case UserActivation::Verdict::Allow:
        return false;
    case UserActivation::Verdict::Hold:
        // Sent again by the client once the page names the clicked frame; only a plain load can be.
        if (info.requestMethod() == "GET")
            m_activation.hold(info.requestUrl(), origin);
        qCDebug(lcBrowserLayer).noquote()
            << "top frame navigation held until the click's frame is known:" << initiator.host();
        return true;
    case UserActivation::Verdict::Refuse:
        break;
    }
    qCInfo(lcBrowserLayer).noquote() << "top frame navigation refused, a frame of another site asked without a click:"
                                     << initiator.host();
    return true;
}

void BrowserView::userInput(QEvent *event)
{
    const quint64 serial = m_activation.inputAt(steadyNowMs());
    // Where the input went, as the top document sees it: the element under the press, or the focused one for
    // a key; a frame there is named by the origin of its address.
    QString where = QStringLiteral("document.activeElement");
    std::optional<QPointF> at;
    if (event->type() == QEvent::MouseButtonPress)
        at = static_cast<QMouseEvent *>(event)->position();
    else if (event->type() == QEvent::TouchBegin && !static_cast<QTouchEvent *>(event)->points().isEmpty())
        at = static_cast<QTouchEvent *>(event)->points().constFirst().position();
    if (at) {
        const double zoom = m_page->zoomFactor() > 0 ? m_page->zoomFactor() : 1;
        where = QStringLiteral("document.elementFromPoint(%1, %2)").arg(at->x() / zoom).arg(at->y() / zoom);
    }
    const QString script =
        QStringLiteral("(function (element) {"
                       " if (!element || !/^(IFRAME|FRAME|OBJECT|EMBED)$/.test(element.tagName)) return '';"
                       " try { return new URL(element.src || element.data || '', document.baseURI).origin; }"
                       " catch (e) { return ''; } })(%1)")
            .arg(where);
    m_page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [this, serial](const QVariant &origin) {
        // No answer (a page going away) names nothing.
        if (!origin.isValid())
            return;
        QString frame = origin.toString();
        // An about:blank or srcdoc frame has the top document's origin.
        if (frame == u"null" || frame == originOf(m_page->url()))
            frame.clear();
        if (const QUrl held = m_activation.frameNamed(serial, frame, steadyNowMs()); !held.isEmpty()) {
            qCInfo(lcBrowserLayer).noquote() << "top frame navigation of the clicked frame let through:" << held.host();
            navigateToUrl(held.toString());
        }
    });
}

QUrl BrowserView::url() const
{
    return m_page->url();
}

qint64 BrowserView::renderProcessPid() const
{
    return m_page->renderProcessPid();
}

void BrowserView::onLoadingStateChanged(bool, bool, bool) {}

void BrowserView::onLoadStart() {}

void BrowserView::onLoadEnd(int) {}

void BrowserView::onLoadError(int, const QString &, const QString &) {}

void BrowserView::onRenderProcessTerminated(int) {}

void BrowserView::onClientLinkRequest(const QString &) {}

void BrowserView::onInvokeMethodNotify(int, int, const QString &, const QVariantList &) {}

void BrowserView::onBeforeDownload(DownloadItem *) {}

bool BrowserView::onBeforeBrowse(const QUrl &, bool, bool, bool)
{
    return true;
}

QUrl BrowserView::invokingFrameUrl() const
{
    return m_invokingFrameUrl;
}

void BrowserView::deliverInvocation(int frameId, const QString &frameUrl, const QString &method,
                                    const QVariantList &arguments)
{
    const QUrl outer = std::exchange(m_invokingFrameUrl, QUrl(frameUrl));
    onInvokeMethodNotify(m_browserId, frameId, method, arguments);
    m_invokingFrameUrl = outer;
}

void BrowserView::reportRefusedCall(const QString &frameUrl, const QString &address)
{
    // Only a call to the origin of the page the browser shows counts; the page's own word is not trusted for
    // more than that.
    const QUrl call = QUrl(frameUrl).resolved(QUrl(address));
    if (originOf(call) != originOf(m_page->url()))
        return;
    emit pageCallRefused(call);
}

bool BrowserView::filterNavigation(const QUrl &url, int type, bool isMainFrame)
{
    if (url.scheme() == QLatin1String("qcef")) {
        onClientLinkRequest(url.toString());
        return false;
    }
    if (url == RequestGate::refusedNavigationUrl())
        return false;
    // The program's own resources are no page: a qrc: document would even get the client script.
    if (url.scheme() == QLatin1String("qrc")) {
        qCInfo(lcBrowserLayer).noquote() << "navigation to the program's resources refused:" << url.toString();
        return false;
    }
    return onBeforeBrowse(url, isMainFrame, type == QWebEnginePage::NavigationTypeLinkClicked,
                          type == QWebEnginePage::NavigationTypeRedirect);
}

void BrowserView::reportLoading(const QWebEngineLoadingInfo &info)
{
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
        m_requestedUrl = info.url();
        reportLoadingState(true);
        onLoadStart();
        return;
    }
    // Qt 6.4 reports the response's status in the HTTP status domain for successful loads as well.
    const bool hasHttpStatus = info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain;
    const bool succeeded = info.status() == QWebEngineLoadingInfo::LoadSucceededStatus;
    if (!hasHttpStatus && !succeeded) {
        qCInfo(lcBrowserLayer) << "load error" << info.errorCode() << info.errorString();
        onLoadError(info.errorCode(), info.errorString(), info.url().toString());
    }
    const int status = hasHttpStatus ? info.errorCode() : (succeeded ? 200 : 0);
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    if (refusesBearer(info.responseHeaders())) {
        qCInfo(lcBrowserLayer) << "bearer refused by" << info.url().adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
        emit invalidTokenChallenge(info.url());
    }
#endif
    if (status == 200 && m_clientScriptChecks > 0) {
        confirmClientScript();
        return;
    }
    onLoadEnd(status);
    reportLoadingState(false);
}

void BrowserView::installBridge()
{
    // Installed afresh, the script and the channel reach a renderer that was started without them.
    for (const QWebEngineScript &script : m_page->scripts().find(clientScript().name()))
        m_page->scripts().remove(script);
    m_page->scripts().insert(clientScript());
    m_page->setWebChannel(nullptr);
    m_page->setWebChannel(m_channel, QWebEngineScript::MainWorld);
}

void BrowserView::confirmClientScript()
{
    // The first pages of a renderer started after a crash sometimes come without the client script; such a
    // page could never reach the client, so it is loaded again.
    m_page->runJavaScript(QStringLiteral("typeof window.QCefClient"), QWebEngineScript::MainWorld,
                          [this](const QVariant &type) {
                              const bool missing = type.toString() != u"object";
                              --m_clientScriptChecks;
                              if (!missing)
                                  m_clientScriptChecks = 0;
                              onLoadEnd(missing ? 0 : 200);
                              reportLoadingState(false);
                              if (missing && m_clientScriptChecks > 0) {
                                  qCInfo(lcBrowserLayer) << "page came without the client script; loading it again";
                                  installBridge();
                                  m_page->triggerAction(QWebEnginePage::Reload);
                              }
                          });
}

void BrowserView::reportLoadingState(bool isLoading)
{
    const QWebEngineHistory *history = m_page->history();
    onLoadingStateChanged(isLoading, history->canGoBack(), history->canGoForward());
}

void BrowserView::announceDownload(QWebEngineDownloadRequest *request)
{
    if (DownloadItem::takeOverResumed(request))
        return;
    if (request->page() != m_page)
        return;
    onBeforeDownload(new DownloadItem(request, this));
}

void BrowserView::forwardContextMenu(const QPoint &position)
{
    const QPoint local = m_view->mapTo(this, position);
    QContextMenuEvent event(QContextMenuEvent::Mouse, local, mapToGlobal(local));
    QCoreApplication::sendEvent(this, &event);
}
