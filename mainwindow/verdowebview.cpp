#include "verdowebview.h"

#include "downloaditem.h"
#include "failuretexts.h"
#include "globaldata.h"
#include "jscontext.h"
#include "logging.h"
#include "pageevent.h"
#include "pagerecovery.h"
#include "siterules.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QTimer>

#include <chrono>

VerdoWebView::VerdoWebView(const GlobalData &globalData, const SiteHosts &hosts, QWidget *parent)
    : BrowserView(parent)
    , m_data(globalData)
    , m_hosts(hosts)
    , m_redirects(m_hosts)
    , m_recovery(new PageRecovery(this))
{
    connect(this, &BrowserView::invalidTokenChallenge, this, &VerdoWebView::topPageRefused);
    connect(this, &BrowserView::pageCallRefused, this, &VerdoWebView::pageCallWasRefused);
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
    m_recovery->loadStarted();
    emit favIconChanged(favIcon());
}

void VerdoWebView::onLoadEnd(int httpStatusCode)
{
    qCDebug(lcBrowser) << "onLoadEnd:" << httpStatusCode;
    if (httpStatusCode > 0)
        m_redirects.topFrameLoaded(url());
    if (httpStatusCode == 401)
        topPageRefused(url());
    else if (httpStatusCode == 200)
        m_refusal = Refusal::None;
    if (httpStatusCode == 200)
        injectBridge();
    loadProgress = httpStatusCode == 200 ? 100 : -1;
    emit favIconChanged(favIcon());
    // After the bridge: scripts that waited for the page count on it.
    m_recovery->loadEnded(httpStatusCode);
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

void VerdoWebView::pageCallWasRefused(const QUrl &call)
{
    // Only calls that carried the token: the service's dynamic pages, from a service page.
    if (!m_hosts.mayCarryToken(url()) || !m_hosts.mayCarryToken(call)
        || !SiteRules::isDynamicPath(call.path(QUrl::FullyDecoded)))
        return;
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    if (!m_refusalPace.allow(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()))
        return;
    qCInfo(lcBrowser).noquote() << "the server refused the token for a call of the page:" << call.path();
    emit dataCallRefused();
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
    if (!words.isEmpty())
        qCWarning(lcBrowser).noquote() << "page not loaded:" << errorCode << errorText;
    m_recovery->loadFailed(words, QUrl(failedUrl));
}

void VerdoWebView::onRenderProcessTerminated(int exitCode)
{
    qCWarning(lcBrowser) << "page renderer ended:" << exitCode;
    m_recovery->rendererGone();
}

void VerdoWebView::setLoadTimeout(int milliseconds)
{
    m_recovery->setLoadTimeout(milliseconds);
}

void VerdoWebView::runPageScript(const QString &code, const QString &scriptUrl)
{
    m_recovery->runScript(code, scriptUrl);
}

void VerdoWebView::injectBridge()
{
    QFile script(QStringLiteral(":/Resource/js/clientObject.dat"));
    if (!script.open(QIODevice::ReadOnly)) {
        qCDebug(lcBrowser).noquote()
            << QStringLiteral("Couldn't open clientObject.js file: %1").arg(script.errorString());
        return;
    }
    runJavascript(QString::fromUtf8(script.readAll()), QStringLiteral("clientObject.js"));
    broadcastEvent(QStringLiteral("verdoClientReady"), PageEvent(QStringLiteral("verdoClientReadyEvent")));
}

void VerdoWebView::onBeforeDownload(DownloadItem *item)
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

// Full screen hides the window's chrome: only the service's own pages may take it, not a frame of another site.
bool VerdoWebView::onFullScreenRequest(const QUrl &origin)
{
    return m_hosts.isService(origin);
}

// Over a misspelled word the spell checker's suggestions, then the engine's edit commands and, over a link, the
// desktop's browser; no navigation or developer entries.
void VerdoWebView::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("pageContextMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (!contextMisspelledWord().isEmpty()) {
        const QStringList suggestions = contextSpellingSuggestions();
        for (const QString &suggestion : suggestions) {
            // Shown as written: an '&' in a suggestion is no mnemonic.
            QAction *replace = menu->addAction(QString(suggestion).replace(u'&', QStringLiteral("&&")));
            connect(replace, &QAction::triggered, this, [this, suggestion] { replaceMisspelledWord(suggestion); });
        }
        if (suggestions.isEmpty())
            menu->addAction(QStringLiteral("无拼写建议"))->setEnabled(false);
        menu->addSeparator();
    }
    for (const EditAction action : {EditAction::Cut, EditAction::Copy, EditAction::Paste, EditAction::SelectAll})
        menu->addAction(editAction(action));
    if (const QUrl link = contextLinkUrl(); link.isValid()) {
        menu->addSeparator();
        connect(menu->addAction(QStringLiteral("在浏览器中打开链接")), &QAction::triggered, this,
                [this, link] { emit outsidePageRequested(link.toString()); });
    }
    menu->popup(event->globalPos());
}
