/*
 * Shows web pages without a script bridge and keeps the main frame on the service's hosts. A web
 * address elsewhere is cancelled here and handed to the desktop's browser, at a limited pace.
 */
#include "newsview.h"

#include "logging.h"

#include <QDesktopServices>

#include <chrono>

NewsView::NewsView(const SiteHosts &hosts, QWidget *parent)
    : BrowserView(parent, Bridge::None)
    , m_hosts(hosts)
{
}

bool NewsView::onBeforeBrowse(const QUrl &url, bool isMainFrame, bool userGesture, bool isRedirect)
{
    Q_UNUSED(userGesture);
    Q_UNUSED(isRedirect);
    const bool web = url.scheme() == u"http" || url.scheme() == u"https";
    // Returning true lets the view load the address; frames and non-web schemes are not diverted.
    if (!isMainFrame || !web || m_hosts.isService(url))
        return true;
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    if (m_handOffPace.allow(std::chrono::duration_cast<std::chrono::milliseconds>(now).count())) {
        qCInfo(lcMainWindow).noquote() << "news page of another site opened outside the client:" << url.host();
        QDesktopServices::openUrl(url);
    } else {
        qCWarning(lcMainWindow).noquote() << "not opened: too soon after the last one:" << url.host();
    }
    return false;
}
