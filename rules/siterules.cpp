/*
 * Decides from host, scheme and path where the access token may go, and edits addresses by adding
 * query items or replacing page names. SiteHosts holds the lower-cased hosts the checks compare
 * against, and the rules that need it take it as an argument. For a request of the view,
 * qualifies() gives a verdict and rewritten() takes one as its qualified flag. Pace stands apart
 * and remembers only when it last said yes.
 */
#include "siterules.h"

#include "endpoints.h"
#include "logging.h"
#include "secretmask.h"
#include "sessiondata.h"

#include <QHostAddress>
#include <QRegularExpression>

SiteHosts::SiteHosts(const QString &serviceDomain, const QUrl &makerSite, const QUrl &academySite)
    : m_serviceDomain(serviceDomain.toLower())
    , m_makerHost(makerSite.host().toLower())
    , m_academyHost(academySite.host().toLower())
{
}

SiteHosts SiteHosts::fromEndpoints()
{
    return SiteHosts(getEndpointUrl(QStringLiteral("Site.serviceDomain")),
                     QUrl(getEndpointUrl(QStringLiteral("Site.makerSiteUrl"))),
                     QUrl(getEndpointUrl(QStringLiteral("Site.academyUrl"))));
}

bool SiteHosts::isUnderDomain(const QString &host, const QString &domain)
{
    // Without this check an empty domain would equal the empty host of an address that has none.
    if (domain.isEmpty())
        return false;
    const QString lower = host.toLower();
    // The dot keeps look-alikes out: for domain "x.test", "a.x.test" passes and "ax.test" does
    // not.
    return lower == domain || lower.endsWith(u'.' + domain);
}

bool SiteHosts::isService(const QUrl &url) const
{
    return isUnderDomain(url.host(), m_serviceDomain);
}

bool SiteHosts::isMakerOrAcademy(const QUrl &url) const
{
    const QString host = url.host().toLower();
    // The host must match exactly, without sub-domains. An empty one is ruled out first, since an
    // unset maker or academy host is empty too.
    return !host.isEmpty() && (host == m_makerHost || host == m_academyHost);
}

bool isSecureOrLoopback(const QUrl &url)
{
    if (url.scheme() == u"https")
        return true;
    const QString host = url.host().toLower();
    // QHostAddress reads only literal addresses; a host name other than "localhost" gives a null
    // address, which is not loopback, so no name lookup happens.
    return url.scheme() == u"http" && (host == u"localhost" || QHostAddress(host).isLoopback());
}

bool SiteHosts::mayCarryToken(const QUrl &url) const
{
    return isService(url) && isSecureOrLoopback(url);
}

namespace SiteRules {

QString queryEncryptedSetId(const QString &encryptedSetId)
{
    return isEncryptedIdPresent(encryptedSetId) ? encryptedSetId : QString();
}

static QString withQueryItem(const QString &address, const QString &name, const QString &value)
{
    if (!address.contains(u'?'))
        return address + u'?' + name + u'=' + value;
    if (!address.contains(name))
        return address + u'&' + name + u'=' + value;
    return address;
}

QString withAppAsid(const QString &address, const QString &encryptedSetId)
{
    return withQueryItem(address, QStringLiteral("appasid"), encryptedSetId);
}

QString withAccessToken(const QString &address, const QString &token)
{
    // The trimmed, tolerantly parsed copy serves only the check; the item is added to the address
    // as it was given.
    const QUrl url(address.trimmed(), QUrl::TolerantMode);
    if (!isSecureOrLoopback(url)) {
        // Logs the host alone, because the query may hold private values.
        qCWarning(lcApp).noquote() << "no token in an address that is not https:" << url.host();
        return address;
    }
    return withQueryItem(address, QStringLiteral("access_token"), token);
}

QString tabTarget(const QString &address, const QString &mainDomainUrl)
{
    return address.startsWith(QStringLiteral("http")) ? address : mainDomainUrl + address;
}

static const MenuNode *findInTree(const MenuNode &node, const QString &relative)
{
    const QString url = node.url.toLower();
    // An empty address would be a prefix of everything, so such a node is passed over and only its
    // children are tried. A parent is tested before its children: with "/a" above "/a/b", the page
    // "/a/b?x=1" finds "/a".
    if (!url.isEmpty() && relative.startsWith(url))
        return &node;
    for (const MenuNode &child : node.children) {
        if (const MenuNode *found = findInTree(child, relative))
            return found;
    }
    return nullptr;
}

const MenuNode *findMenuPage(const MenuNode &root, const QString &address, const QString &mainDomainUrl)
{
    const QString lower = address.toLower();
    const QString domain = mainDomainUrl.toLower();
    if (domain.isEmpty() || !lower.startsWith(domain))
        return nullptr;
    QString relative = lower;
    relative.remove(domain);
    return findInTree(root, relative);
}

QString handOffAddress(const SiteHosts &hosts, const QString &address, const QString &token)
{
    // Being trusted is not enough by itself: withAccessToken() still leaves an address alone that
    // is neither https nor loopback.
    return hosts.isTrusted(QUrl(address, QUrl::TolerantMode)) ? withAccessToken(address, token) : address;
}

QString openWindowAddress(const SiteHosts &hosts, const QString &url, const QString &accessToken,
                          const QString &encryptedSetId)
{
    if (!url.contains(u'?'))
        return url;
    QString s = url;
    // Text added behind a trailing "#" would belong to the fragment and not reach the server, so
    // the "#" goes first.
    if (url.endsWith(u'#'))
        s.chop(1);
    const QUrl address(url, QUrl::TolerantMode);
    // The token is added before "appasid" is looked at: a closing "appasid=" is then followed by
    // "&access_token=", which the "=&" test below needs.
    if (hosts.isTrusted(address))
        s = withAccessToken(s, accessToken);
    const qsizetype found = hosts.isService(address) ? s.indexOf(QStringLiteral("appasid")) : -1;
    if (found >= 0) {
        const qsizetype p = found + qsizetype(qstrlen("appasid"));
        const QString rest = s.mid(p);
        qCDebug(lcBrowser).noquote() << "openWindow url end: " << SecretMask::url(rest);
        // Fills only an empty value that another item follows: "?appasid=&b=2" with id X becomes
        // "?appasid=X&b=2". A value already there stays.
        if (rest.startsWith(QStringLiteral("=&"))) {
            const QString s1 = s.left(p) + u'=' + encryptedSetId;
            qCDebug(lcBrowser).noquote() << "openWindow url s1: " << SecretMask::url(s1);
            s = s1 + rest.mid(1);
            qCDebug(lcBrowser).noquote() << "openWindow url s1: " << SecretMask::url(s);
        }
    }
    return s;
}

bool isDynamicPath(const QString &decodedPath)
{
    const QString path = decodedPath.toLower();
    return path.endsWith(QStringLiteral(".ashx")) || path.endsWith(QStringLiteral(".aspx"));
}

bool qualifies(const SiteHosts &hosts, const QUrl &url, const QUrl &firstParty, const QUrl &initiator, bool isMainFrame)
{
    // A missing initiator passes only for the top frame; a frame's request without one is turned
    // down.
    const bool startedByService = hosts.isService(initiator) || (isMainFrame && initiator.isEmpty());
    return isDynamicPath(url.path(QUrl::FullyDecoded)) && hosts.mayCarryToken(url) && hosts.isService(firstParty)
           && startedByService;
}

bool redirectKeepsToken(const SiteHosts &hosts, const QUrl &target)
{
    return hosts.mayCarryToken(target);
}

QUrl rewritten(const QUrl &url, bool qualified, const QString &encryptedSetId)
{
    // A path starting with "//" would be re-read as an address of another host: that rule is not applied.
    QUrl copy = url;
    const QString path = url.path(QUrl::FullyDecoded);
    // With id X, a qualified "/p.ashx?b=1" gets the query "b=1&appasid=X"; an "appasid" in any
    // letter case is left as it is.
    if (qualified && path.toLower().endsWith(QStringLiteral(".ashx"))
        && !url.query().toLower().contains(QStringLiteral("appasid"))) {
        const QString item = QStringLiteral("appasid=") + encryptedSetId;
        copy.setQuery(url.query().isEmpty() ? item : url.query() + u'&' + item);
    }
    static const QRegularExpression theme(QStringLiteral("(apptheme.css)|(acctheme.css)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    if (path.contains(theme)) {
        QString themed = path;
        themed.replace(theme, QStringLiteral("appthemeforclient.css"));
        // The path was read fully decoded, so it must be set as decoded text; otherwise a literal
        // percent sign could be taken for the start of an escape.
        copy.setPath(themed, QUrl::DecodedMode);
    }
    static const QRegularExpression error(QStringLiteral("error.htm|(error.htm)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    if (path.contains(error)) {
        // Starts from the copy, not from url, so that a theme name replaced above is kept.
        QString errorPath = copy.path(QUrl::FullyDecoded);
        errorPath.replace(QStringLiteral("error.htm"), QStringLiteral("errorForClient.htm"));
        copy.setPath(errorPath, QUrl::DecodedMode);
    }
    return copy == url ? QUrl() : copy;
}

} // namespace SiteRules

Pace::Pace(qint64 intervalMs)
    : m_intervalMs(intervalMs)
{
}

bool Pace::allow(qint64 nowMs)
{
    // A refusal does not move the stored time, so steady asking cannot block itself: with an
    // interval of 5000, calls at 0, 3000 and 5000 give yes, no, yes.
    if (m_lastMs && nowMs - *m_lastMs < m_intervalMs)
        return false;
    m_lastMs = nowMs;
    return true;
}
