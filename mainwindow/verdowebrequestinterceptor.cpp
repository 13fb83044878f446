#include "verdowebrequestinterceptor.h"

#include "bearerkinds.h"
#include "globaldata.h"
#include "logging.h"
#include "qcefreqeustinfo.h"
#include "redirectguard.h"

VerdoWebRequestInterceptor::VerdoWebRequestInterceptor(GlobalData *globalData, const SiteHosts &hosts,
                                                       RedirectGuard &redirects)
    : globalData(globalData)
    , m_hosts(hosts)
    , m_redirects(redirects)
{
}

namespace {

BearerKinds::Kind kindOf(QCefReqeustInfo::ResourceType type)
{
    using Type = QCefReqeustInfo::ResourceType;
    using Kind = BearerKinds::Kind;
    switch (type) {
    case Type::MainFrame:
    case Type::SubFrame:
        return Kind::Navigation;
    case Type::Xhr:
        return Kind::Fetch;
    case Type::Script:
        return Kind::Script;
    case Type::Image:
        return Kind::Image;
    case Type::StyleSheet:
        return Kind::StyleSheet;
    case Type::Font:
        return Kind::Font;
    case Type::Media:
        return Kind::Media;
    case Type::Prefetch:
        return Kind::Prefetch;
    case Type::Ping:
        return Kind::Ping;
    default:
        break;
    }
    return Kind::Other;
}

} // namespace

void VerdoWebRequestInterceptor::onBeforeRequest(QCefReqeustInfo *request)
{
    const QUrl url(request->GetUrl());
    qCDebug(lcBrowser).noquote() << "onBeforeRequest:" << url.path(QUrl::FullyDecoded);
    const QUrl firstParty(request->GetFirstPartyUrl());
    const bool mainFrame = request->IsMainFrameNavigation();
    const bool qualified = BearerKinds::mayCarryBearer(kindOf(request->GetResourceType()))
                           && SiteRules::qualifies(m_hosts, url, firstParty, QUrl(request->GetInitiator()), mainFrame);
    if (qualified) {
        request->AppendHeader(QStringLiteral("Authorization"),
                              QStringLiteral("Bearer %1").arg(globalData->m_userToken.m_accessToken));
    }
    const bool navigation = mainFrame || request->IsSubFrameNavigation();
    if (navigation)
        m_redirects.legSent(url, mainFrame, qualified);
    // Rewrites go through a redirect, which would lose a request body: only body-less requests get them.
    if (request->GetMethod() != u"GET")
        return;
    const QUrl target = SiteRules::rewritten(url, qualified, SiteRules::currentAppAsid(globalData->m_encryptASID));
    if (!target.isEmpty()) {
        qCDebug(lcBrowser).noquote() << "onChangeUrl:" << target.path(QUrl::FullyDecoded);
        request->Redirect(target.toString());
    }
}
