#pragma once

#include <QString>
#include <QUrl>

// Which hosts the client trusts, read once from the "Site" endpoint table: the service's own domain (and its
// sub-domains), the maker's site and the academy site.
class SiteHosts
{
public:
    SiteHosts();
    SiteHosts(const QString &serviceDomain, const QUrl &makerSite, const QUrl &academySite);

    bool isService(const QUrl &url) const;
    bool isMakerOrAcademy(const QUrl &url) const;
    // The service's pages get the bearer token only over https, or from a loopback host (the local sandbox).
    bool mayCarryToken(const QUrl &url) const;

    static bool isUnderDomain(const QString &host, const QString &domain);

private:
    QString m_serviceDomain;
    QString m_makerHost;
    QString m_academyHost;
};
