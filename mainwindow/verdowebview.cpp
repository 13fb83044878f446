#include "verdowebview.h"

#include "failuretexts.h"
#include "globaldata.h"
#include "jscontext.h"
#include "logging.h"
#include "siterules.h"
#include "pagenotice.h"
#include "qcefdownloaditeminfo.h"
#include "qcefevent.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QNetworkInformation>
#include <QProgressBar>
#include <QResizeEvent>
#include <QTimer>

#include <chrono>

VerdoWebView::VerdoWebView(const GlobalData &globalData, const SiteHosts &hosts, QWidget *parent)
    : QCefView(parent)
    , m_data(globalData)
    , m_hosts(hosts)
    , m_redirects(m_hosts)
    , m_notice(new PageNotice(this))
    , m_loadingLine(new QProgressBar(this))
{
    m_loadingLine->setObjectName(QStringLiteral("loadingLine"));
    m_loadingLine->setTextVisible(false);
    m_loadingLine->setFixedHeight(3);
    m_loadingLine->setStyleSheet(QStringLiteral("QProgressBar { border: none; background: transparent; }"
                                                "QProgressBar::chunk { background: rgb(0, 196, 90); }"));
    m_loadingLine->hide();
    connect(this, &QCefView::loadProgressChanged, m_loadingLine, &QProgressBar::setValue);
    m_loadTimeout.setSingleShot(true);
    m_loadTimeout.setInterval(defaultLoadTimeoutMs);
    connect(&m_loadTimeout, &QTimer::timeout, this, &VerdoWebView::loadTimedOut);
    connect(m_notice, &PageNotice::actionClicked, this, &VerdoWebView::tryAgain);
    connect(this, &QCefView::invalidTokenChallenge, this, &VerdoWebView::topPageRefused);
    if (QNetworkInformation::loadDefaultBackend()) {
        connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
                [this](QNetworkInformation::Reachability reachability) {
                    if (reachability == QNetworkInformation::Reachability::Online && m_outage == Outage::LoadFailed)
                        tryAgain();
                });
    }
    // The download list is a window of its own; closing it while the main window sits in the tray must not
    // end the program.
    downloadManager.setAttribute(Qt::WA_QuitOnClose, false);
}

VerdoWebView::~VerdoWebView() = default;

QIcon VerdoWebView::favIcon() const
{
    static const QIcon failed(QStringLiteral(":dialog-error.png"));
    static const QIcon loaded(QStringLiteral(":text-html.png"));
    static const QIcon loading(QStringLiteral(":view-refresh.png"));
    if (loadProgress < 0)
        return failed;
    if (loadProgress > 99)
        return loaded;
    return loading;
}

void VerdoWebView::onLoadStart()
{
    loadProgress = 0;
    m_loadingLine->setValue(0);
    m_loadingLine->show();
    m_loadingLine->raise();
    m_loadTimeout.start();
    emit favIconChanged(favIcon());
}

void VerdoWebView::onLoadEnd(int httpStatusCode, long frameKind)
{
    qCDebug(lcBrowser) << "onLoadEnd:" << httpStatusCode;
    m_loadingLine->hide();
    m_loadTimeout.stop();
    // A server error is the service out of reach for the user: said over the page and tried again by itself,
    // instead of the server's own error page.
    if (httpStatusCode >= 500 && frameKind == 0) {
        qCWarning(lcBrowser).noquote() << "page answered" << httpStatusCode << url().path();
        showOutage(FailureText::serviceUnavailable(), url());
        scheduleRetry();
    }
    if (httpStatusCode > 0)
        m_redirects.topFrameLoaded(url());
    if (httpStatusCode == 401 && frameKind == 0)
        topPageRefused(url());
    else if (httpStatusCode == 200)
        m_refusal = Refusal::None;
    if (httpStatusCode == 200 && frameKind == 0)
        injectBridge();
    loadProgress = httpStatusCode == 200 ? 100 : -1;
    emit favIconChanged(favIcon());
    if (httpStatusCode != 200 || m_outage == Outage::None)
        return;
    // The page is back: what the window asked of it meanwhile runs now, after the bridge.
    m_outage = Outage::None;
    ++m_outageSerial;
    m_reloadRetry.reset();
    m_notice->hide();
    for (const auto &[code, scriptUrl] : std::exchange(m_waitingScripts, {}))
        runJavascript(code, scriptUrl, 0);
}

void VerdoWebView::topPageRefused(const QUrl &page)
{
    // Told by the load's status, and where the engine gives the headers by the server's challenge as well:
    // whichever comes first starts the one refresh.
    if (m_refusal != Refusal::None || !m_hosts.mayCarryToken(page))
        return;
    qCInfo(lcBrowser) << "the server refused the token for the page: it loads again with a new one";
    m_refusal = Refusal::WaitingForToken;
    emit bearerRefused();
}

void VerdoWebView::reloadWithNewToken()
{
    if (m_refusal != Refusal::WaitingForToken)
        return;
    m_refusal = Refusal::Reloaded;
    reload();
}

void VerdoWebView::onLoadError(int errorCode, const QString &errorText, const QString &failedUrl)
{
    const QString words = FailureText::forPageLoad(errorCode);
    if (words.isEmpty())
        return;
    qCWarning(lcBrowser).noquote() << "page not loaded:" << errorCode << errorText;
    showOutage(words, QUrl(failedUrl));
    // Only a service out of reach can come back by itself; the other failures wait for the user.
    if (words == FailureText::unreachable())
        scheduleRetry();
}

void VerdoWebView::showOutage(const QString &words, const QUrl &failedUrl)
{
    m_outage = Outage::LoadFailed;
    m_failedUrl = failedUrl;
    ++m_outageSerial;
    m_notice->showNotice(words, QStringLiteral("重试"));
}

void VerdoWebView::loadTimedOut()
{
    qCWarning(lcBrowser).noquote() << "page load timed out:" << url().path();
    const QUrl page = url();
    stopLoad();
    showOutage(FailureText::unreachable(), page);
    scheduleRetry();
}

void VerdoWebView::onRenderProcessTerminated(int exitCode)
{
    qCWarning(lcBrowser) << "page renderer ended:" << exitCode;
    m_outage = Outage::RendererGone;
    ++m_outageSerial;
    m_notice->showNotice(QStringLiteral("页面意外终止"), QStringLiteral("重新加载"));
}

void VerdoWebView::tryAgain()
{
    switch (m_outage) {
    case Outage::None:
        return;
    case Outage::LoadFailed:
        navigateToUrl(m_failedUrl.toString());
        return;
    case Outage::RendererGone:
        reload();
        return;
    }
}

void VerdoWebView::scheduleRetry()
{
    // A retry that was due for an earlier outage does not run.
    const int serial = m_outageSerial;
    m_reloadRetry.retryLater(this, [this, serial] {
        if (serial == m_outageSerial)
            tryAgain();
    });
}

void VerdoWebView::runPageScript(const QString &code, const QString &scriptUrl)
{
    if (m_outage == Outage::None) {
        runJavascript(code, scriptUrl, 0);
        return;
    }
    // A menu entry picked while the page is gone brings the page back first.
    m_waitingScripts.append({code, scriptUrl});
    tryAgain();
}

void VerdoWebView::resizeEvent(QResizeEvent *event)
{
    QCefView::resizeEvent(event);
    m_notice->setGeometry(rect());
    m_loadingLine->setGeometry(0, 0, width(), m_loadingLine->height());
}

void VerdoWebView::injectBridge()
{
    QFile script(QStringLiteral(":/Resource/js/clientObject.dat"));
    if (!script.open(QIODevice::ReadOnly)) {
        qCDebug(lcBrowser).noquote()
            << QStringLiteral("Couldn't open clientObject.js file: %1").arg(script.errorString());
        return;
    }
    runJavascript(QString::fromUtf8(script.readAll()), QStringLiteral("clientObject.js"), 0);
    broadcastEvent(QStringLiteral("verdoClientReady"), QCefEvent(QStringLiteral("verdoClientReadyEvent")));
}

void VerdoWebView::onBeforeDownload(QCefDownloadItemInfo *item)
{
    qCDebug(lcDownloads).noquote() << "download:" << item->GetPath();
    const qint64 now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    // A page's script could otherwise open one "Save as" dialog after another.
    if (!m_downloadGate.allow(now, lastUserInputMs())) {
        downloadManager.addRefusedDownload(item);
        return;
    }
    downloadManager.downloadFolder = m_data.m_downloadFolder;
    downloadManager.addDownload(item);
}

void VerdoWebView::onInvokeMethodNotify(int browserId, int frameId, const QString &method,
                                        const QVariantList &arguments)
{
    Q_UNUSED(browserId);
    Q_UNUSED(frameId);
    qCDebug(lcBrowser).noquote() << "onInvokeMethodNotify:" << method;
    if (!jsContext)
        return;
    // Only the service's own pages may drive the client, and only as loaded over https (or from this machine):
    // a page that came in the clear may have been changed on the way.
    if (!m_hosts.mayCarryToken(url()) || !m_hosts.mayCarryToken(invokingFrameUrl())) {
        qCWarning(lcBrowser).noquote() << "bridge call from another site ignored:" << url().host()
                                       << invokingFrameUrl().host();
        return;
    }
    jsContext->invoke(method, arguments);
}

bool VerdoWebView::onBeforeBrowse(const QUrl &url, bool isMainFrame, bool userGesture, bool isRedirect)
{
    Q_UNUSED(userGesture);
    // The service's and the maker's pages stay inside; a page of another site opens in the desktop's browser,
    // where it gets no token.
    const bool web = url.scheme() == u"http" || url.scheme() == u"https";
    if (isMainFrame && web && !m_hosts.isTrusted(url)) {
        qCDebug(lcBrowser).noquote() << "opening outside the client:" << url.host();
        emit outsidePageRequested(url.toString());
        return false;
    }
    if (!isRedirect)
        return true;
    const RedirectGuard::Verdict verdict = m_redirects.redirect(url, isMainFrame);
    if (verdict == RedirectGuard::Verdict::Follow)
        return true;
    qCInfo(lcBrowser).noquote() << "redirect stopped, it would carry the token to:" << url.host();
    // Loaded afresh, the page is asked for without the header; not from inside the engine's question.
    if (verdict == RedirectGuard::Verdict::LoadAfresh)
        QTimer::singleShot(0, this, [this, url] { navigateToUrl(url.toString()); });
    return false;
}

// The service's pages may show notifications; nothing else is granted, and nothing to another site.
bool VerdoWebView::onPermissionRequest(const QUrl &origin, Permission permission)
{
    return permission == Permission::Notifications && m_hosts.isService(origin);
}

// The engine's edit commands and, over a link, the desktop's browser; no navigation or developer entries.
void VerdoWebView::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("pageContextMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const EditAction action : {EditAction::Cut, EditAction::Copy, EditAction::Paste, EditAction::SelectAll})
        menu->addAction(editAction(action));
    if (const QUrl link = contextLinkUrl(); link.isValid()) {
        menu->addSeparator();
        connect(menu->addAction(QStringLiteral("在浏览器中打开链接")), &QAction::triggered, this,
                [this, link] { emit outsidePageRequested(link.toString()); });
    }
    menu->popup(event->globalPos());
}
