/*
 * Routes addresses either into tabs of the loaded web page or out to the desktop's browser.
 * openWindow looks the address up in the session's menu first: a match goes on to openTab,
 * anything else to openOutside, which checks the scheme and the pace. Tabs are opened and closed
 * by calling the web page's own functions through the view. The session and the hosts are held by
 * reference, so both must outlive this object, and a change in the session counts from the next
 * call.
 */
#include "pagenavigation.h"

#include "endpoints.h"
#include "logging.h"
#include "pagescript.h"
#include "secretmask.h"
#include "sessionstate.h"
#include "verdowebview.h"

#include <QDesktopServices>
#include <QRegularExpression>

#include <chrono>

PageNavigation::PageNavigation(VerdoWebView *view, const SessionState &session, const SiteHosts &hosts,
                               const QString &mainDomainUrl)
    : QObject(view)
    , m_view(view)
    , m_session(session)
    , m_hosts(hosts)
    , m_mainDomainUrl(mainDomainUrl)
{
}

QString PageNavigation::queryEncryptedSetId() const
{
    return SiteRules::queryEncryptedSetId(m_session.encryptedSetId);
}

void PageNavigation::loadDefaultPage()
{
    const bool hasSet = isEncryptedIdPresent(m_session.encryptedSetId);
    m_view->navigateToUrl(m_mainDomainUrl
                          + (hasSet ? QStringLiteral("/App/ClientDefault.aspx")
                                    : QStringLiteral("/Settings/AccountSets1.aspx")));
}

void PageNavigation::runPageFunction(const QString &function, const QStringList &arguments,
                                     const QString &scriptUrl)
{
    m_view->runPageScript(PageScript::functionCall(function, arguments), scriptUrl);
}

void PageNavigation::openTab(const VDMenuItem &item)
{
    if (item.url.isEmpty())
        return;
    // Only the service's pages become tabs; the account-set id goes to them alone.
    const QString outside = SiteRules::tabTarget(item.url, m_mainDomainUrl);
    // The host is judged on what tabTarget makes of the address with the main domain, not on
    // item.url as it was given.
    if (!m_hosts.isService(QUrl(outside, QUrl::TolerantMode))) {
        openOutside(outside);
        return;
    }
    // Asked only after the host check: an outside address opens even when there is no account set,
    // while a tab needs one.
    if (!isEncryptedIdPresent(m_session.encryptedSetId)) {
        runPageFunction(QStringLiteral("global_AppMessage"),
                        {QStringLiteral("提示"), QStringLiteral("请创建账套后使用此功能哦~")}, QString());
        return;
    }
    // The id goes on here, after the outside branch has returned, so "outside" never carries it.
    // tabTarget then runs a second time, on the address with the id.
    const QString address = SiteRules::withAppAsid(item.url, queryEncryptedSetId());
    qCDebug(lcMainWindow).noquote() << "new tab:" << SecretMask::url(address);
    runPageFunction(QStringLiteral("createNewTab"), {item.functionName, SiteRules::tabTarget(address, m_mainDomainUrl)},
                    m_mainDomainUrl + QStringLiteral("/d.js"));
}

void PageNavigation::closeTab(const QString &title, const QString &url)
{
    runPageFunction(QStringLiteral("closeByUrl"), {title, url}, title);
}

void PageNavigation::openWindow(const QString &url)
{
    // Pages of the web application's own menu open as tabs inside the client.
    if (const MenuNode *page = SiteRules::findMenuPage(m_session.menuRoot, url, m_mainDomainUrl)) {
        // The lazy match ends at the first "&", "#" or the end and takes that character along:
        // "a.aspx?appasid=12&id=3" becomes "a.aspx?id=3". openTab then adds the session's present
        // id, so an old one in the address cannot remain beside it.
        static const QRegularExpression appasid(QStringLiteral("appasid=.*?(&|#|$)"),
                                                QRegularExpression::CaseInsensitiveOption);
        VDMenuItem item;
        item.functionName = page->functionName;
        item.url = QString(url).remove(appasid);
        openTab(item);
        return;
    }
    // The token goes only to the service's and the maker's own sites, the account-set id only to the service.
    const QString address =
        SiteRules::openWindowAddress(m_hosts, url, m_session.token.m_accessToken, queryEncryptedSetId());
    qCDebug(lcMainWindow).noquote() << "openWindow url:" << SecretMask::url(address);
    openOutside(address);
}

void PageNavigation::handOff(const QString &url)
{
    // The result still passes through openWindow, so an entry whose address matches a menu page
    // ends as a tab.
    openWindow(SiteRules::handOffAddress(m_hosts, url, m_session.token.m_accessToken));
}

void PageNavigation::openToolSite(const QString &siteKey)
{
    // Goes to the desktop directly: the scheme check and the interval of openOutside do not apply
    // here, and opening a tool site does not delay the next hand-off.
    QDesktopServices::openUrl(
        QUrl(SiteRules::handOffAddress(m_hosts, getEndpointUrl(siteKey), m_session.token.m_accessToken),
             QUrl::TolerantMode));
}

void PageNavigation::openOutside(const QString &url)
{
    const QUrl address(url, QUrl::TolerantMode);
    // Only web addresses leave the client: a page must not start programs through other URL schemes.
    if (address.scheme() != u"http" && address.scheme() != u"https") {
        qCWarning(lcMainWindow).noquote() << "not opened: scheme" << address.scheme();
        return;
    }
    // A steady clock does not jump when the system time is set. Refused schemes have returned by
    // now, so they do not use up the interval.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    if (!m_handOffPace.allow(std::chrono::duration_cast<std::chrono::milliseconds>(now).count())) {
        qCWarning(lcMainWindow).noquote() << "not opened: too soon after the last one:" << address.host();
        return;
    }
    QDesktopServices::openUrl(address);
}
