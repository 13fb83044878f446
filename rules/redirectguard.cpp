/*
 * Judges redirects of a page's frames from the navigation legs sent before. legSent() numbers the
 * top-frame legs and stamps a frame's token-carrying leg with the current number, topFrameLoaded()
 * raises the threshold to the leg of the document now shown, and redirect() compares the two.
 */
#include "redirectguard.h"

#include <algorithm>

namespace {

// Legs are sent without the fragment; a document's address may show one.
QUrl withoutFragment(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveFragment);
}

} // namespace

RedirectGuard::RedirectGuard(const SiteHosts &hosts)
    : m_hosts(hosts)
{
}

void RedirectGuard::legSent(const QUrl &url, bool isMainFrame, bool carriesToken)
{
    if (isMainFrame) {
        m_topCarriesToken = carriesToken;
        m_topLegsNotLoaded.append({++m_topLegCount, withoutFragment(url)});
    } else if (carriesToken) {
        m_lastTokenFrameLeg = m_topLegCount;
    }
}

void RedirectGuard::topFrameLoaded(const QUrl &url)
{
    const QUrl loaded = withoutFragment(url);
    const auto leg = std::find_if(m_topLegsNotLoaded.cbegin(), m_topLegsNotLoaded.cend(),
                                  [&loaded](const std::pair<int, QUrl> &sent) { return sent.second == loaded; });
    // A load that matches no recorded leg changes nothing, so frames seen earlier still count.
    if (leg == m_topLegsNotLoaded.cend())
        return;
    m_firstLiveLeg = std::max(m_firstLiveLeg, leg->first);
    m_topLegsNotLoaded.erase(m_topLegsNotLoaded.cbegin(), leg + 1);
}

RedirectGuard::Verdict RedirectGuard::redirect(const QUrl &target, bool isMainFrame)
{
    if (SiteRules::redirectKeepsToken(m_hosts, target))
        return Verdict::Follow;
    if (isMainFrame)
        return m_topCarriesToken ? Verdict::LoadAfresh : Verdict::Follow;
    return framesMayCarryToken() ? Verdict::Refuse : Verdict::Follow;
}

bool RedirectGuard::framesMayCarryToken() const
{
    // A frame's token leg stamped 1 keeps frames from leaving until top leg 2 has loaded; the
    // threshold is then 2 and 1 no longer reaches it.
    return m_lastTokenFrameLeg && *m_lastTokenFrameLeg >= m_firstLiveLeg;
}
