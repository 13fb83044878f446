/*
 * Answers questions about a URL by comparing its host, in lower case, with hosts fixed at
 * construction. The service matches with its sub-domains, the other two sites by exact host only,
 * and the token rule adds a condition on the scheme to the service check.
 */
#include "sitehosts.h"

#include "endpoints.h"

#include <QHostAddress>

SiteHosts::SiteHosts()
    : SiteHosts(getEndpointUrl(QStringLiteral("Site.serviceDomain")),
                QUrl(getEndpointUrl(QStringLiteral("Site.makerSiteUrl"))),
                QUrl(getEndpointUrl(QStringLiteral("Site.academyUrl"))))
{
}

SiteHosts::SiteHosts(const QString &serviceDomain, const QUrl &makerSite, const QUrl &academySite)
    : m_serviceDomain(serviceDomain.toLower())
    , m_makerHost(makerSite.host().toLower())
    , m_academyHost(academySite.host().toLower())
{
}

bool SiteHosts::isUnderDomain(const QString &host, const QString &domain)
{
    // With an empty domain, a URL without a host would count as equal to it.
    if (domain.isEmpty())
        return false;
    const QString lower = host.toLower();
    // The dot keeps whole labels: for "b.c", "a.b.c" matches and "ab.c" does not.
    return lower == domain || lower.endsWith(u'.' + domain);
}

bool SiteHosts::isService(const QUrl &url) const
{
    return isUnderDomain(url.host(), m_serviceDomain);
}

bool SiteHosts::isMakerOrAcademy(const QUrl &url) const
{
    const QString host = url.host().toLower();
    // A site left unset has an empty host, which must not match a URL without one.
    return !host.isEmpty() && (host == m_makerHost || host == m_academyHost);
}

bool SiteHosts::mayCarryToken(const QUrl &url) const
{
    if (!isService(url))
        return false;
    if (url.scheme() == u"https")
        return true;
    const QString host = url.host().toLower();
    // QHostAddress parses numeric addresses only, hence the separate test for the name.
    return url.scheme() == u"http" && (host == u"localhost" || QHostAddress(host).isLoopback());
}
