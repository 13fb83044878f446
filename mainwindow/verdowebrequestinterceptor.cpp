/*
 * Decides for each request, from its kind, its URL and where it comes from, whether it qualifies
 * for the bearer header. That one decision is then used three times: to set the header, to tell
 * the redirect guard about a navigation, and to choose a rewritten address. The order matters,
 * since requests other than GET leave before the rewriting but must already have their header and
 * be known to the guard.
 */
#include "verdowebrequestinterceptor.h"

#include "bearerkinds.h"
#include "logging.h"
#include "redirectguard.h"
#include "sessionstate.h"

#include <QWebEngineUrlRequestInfo>

// The session and the guard are held by reference and must outlive the interceptor; the hosts are
// copied.
VerdoWebRequestInterceptor::VerdoWebRequestInterceptor(const SessionState &session, const SiteHosts &hosts,
                                                       RedirectGuard &redirects, QObject *parent)
    : QWebEngineUrlRequestInterceptor(parent)
    , m_session(session)
    , m_hosts(hosts)
    , m_redirects(redirects)
{
}

namespace {

// What the engine says a request is for, in the kinds the bearer rules know.
BearerKinds::Kind kindOf(QWebEngineUrlRequestInfo::ResourceType type)
{
    using Kind = BearerKinds::Kind;
    switch (type) {
    // Preloads count as navigations for the bearer rules, although the guard is not told of them
    // below.
    case QWebEngineUrlRequestInfo::ResourceTypeMainFrame:
    case QWebEngineUrlRequestInfo::ResourceTypeSubFrame:
    case QWebEngineUrlRequestInfo::ResourceTypeNavigationPreloadMainFrame:
    case QWebEngineUrlRequestInfo::ResourceTypeNavigationPreloadSubFrame:
        return Kind::Navigation;
    case QWebEngineUrlRequestInfo::ResourceTypeXhr:
        return Kind::Fetch;
    case QWebEngineUrlRequestInfo::ResourceTypeScript:
        return Kind::Script;
    case QWebEngineUrlRequestInfo::ResourceTypeImage:
        return Kind::Image;
    case QWebEngineUrlRequestInfo::ResourceTypeStylesheet:
        return Kind::StyleSheet;
    case QWebEngineUrlRequestInfo::ResourceTypeFontResource:
        return Kind::Font;
    case QWebEngineUrlRequestInfo::ResourceTypeMedia:
        return Kind::Media;
    case QWebEngineUrlRequestInfo::ResourceTypePrefetch:
        return Kind::Prefetch;
    case QWebEngineUrlRequestInfo::ResourceTypePing:
        return Kind::Ping;
    // Types not listed, such as workers and plug-in resources, share one kind, so a type added by
    // a newer engine lands there too.
    default:
        return Kind::Other;
    }
}

} // namespace

void VerdoWebRequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    const QUrl url = info.requestUrl();
    // Only the path is logged, which keeps the query's values out of the log.
    qCDebug(lcBrowser).noquote() << "onBeforeRequest:" << url.path(QUrl::FullyDecoded);
    const bool mainFrame = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame;
    // Both must agree: the kind of request may carry a bearer, and the site rules accept the URL
    // together with the page and the initiator behind it.
    const bool qualified = BearerKinds::mayCarryBearer(kindOf(info.resourceType()))
                           && SiteRules::qualifies(m_hosts, url, info.firstPartyUrl(), info.initiator(), mainFrame);
    // Set, not added: a value the request already carries under that name is replaced.
    if (qualified)
        info.setHttpHeader("Authorization", QStringLiteral("Bearer %1").arg(m_session.token.m_accessToken).toUtf8());
    const bool navigation = mainFrame || info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeSubFrame;
    // Legs without the token are reported as well, with qualified false, so the guard hears of
    // each main or sub-frame request that passes here.
    if (navigation)
        m_redirects.legSent(url, mainFrame, qualified);
    // Rewrites go through a redirect, which would lose a request body: only body-less requests get them.
    if (info.requestMethod() != "GET")
        return;
    // An empty result means the address stays as it is and the request goes on unchanged.
    const QUrl target = SiteRules::rewritten(url, qualified, SiteRules::queryEncryptedSetId(m_session.encryptedSetId));
    if (!target.isEmpty()) {
        qCDebug(lcBrowser).noquote() << "onChangeUrl:" << target.path(QUrl::FullyDecoded);
        info.redirect(target);
    }
}
