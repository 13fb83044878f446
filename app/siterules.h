#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

struct MenuNode;

// Which hosts the client trusts: the service's own domain (and its sub-domains), the maker's site and the
// academy site. Built once per session from the "Site" endpoint table and handed to whoever decides.
class SiteHosts
{
public:
    SiteHosts(const QString &serviceDomain, const QUrl &makerSite, const QUrl &academySite);
    static SiteHosts fromEndpoints();

    bool isService(const QUrl &url) const;
    bool isMakerOrAcademy(const QUrl &url) const;
    // The service's, the maker's and the academy's pages stay inside the client.
    bool isTrusted(const QUrl &url) const { return isService(url) || isMakerOrAcademy(url); }
    // The service's pages get the bearer token only over https, or from a loopback host (the local sandbox).
    bool mayCarryToken(const QUrl &url) const;

    static bool isUnderDomain(const QString &host, const QString &domain);

private:
    QString m_serviceDomain;
    QString m_makerHost;
    QString m_academyHost;
};

// Who gets the access token and where an address goes: the rules of in-client navigation, of the addresses
// handed to the desktop's browser and of the view's requests. No widgets and no browser engine here.
namespace SiteRules {

// The encrypted account-set id when present (not empty, not "0"), else empty text.
QString currentAppAsid(const QString &encryptASID);

// "?appasid=<id>" when the address has no "?"; "&appasid=<id>" when it has one but no "appasid" anywhere
// (case-sensitive); otherwise the address unchanged.
QString withAppAsid(const QString &address, const QString &appAsid);

// "?access_token=<token>" when the address has no "?"; "&access_token=<token>" when it has one but no
// "access_token"; otherwise unchanged. The one way the token is put into an address.
QString withAccessToken(const QString &address, const QString &token);

// The address itself when it starts with "http" (case-sensitive), else the domain in front of it.
QString tabTarget(const QString &address, const QString &mainDomainUrl);

// The first menu entry, depth first, whose address starts the given one (after the domain is removed).
const MenuNode *findMenuPage(const MenuNode &root, const QString &address, const QString &mainDomainUrl);

// The address the page's openWindow hands to the desktop's browser: an address with a query gets the token
// (when it may carry one) and has an empty "appasid=" filled in.
QString openWindowAddress(const QString &url, const QString &accessToken, const QString &appAsid, bool mayCarryToken);

// The service's dynamic pages (".ashx", ".aspx", any letter case).
bool isDynamicPath(const QString &decodedPath);
// Whether a request of the view gets the bearer header: a dynamic page of the service's domain, over https or
// loopback, asked for by a page that is itself on the service's domain, so another site shown in the view
// cannot make authenticated calls.
bool qualifies(const SiteHosts &hosts, const QUrl &url, const QUrl &firstParty);
// The address rewrites of the web application; empty when nothing changes.
QUrl rewritten(const QUrl &url, bool qualified, const QString &appAsid);

} // namespace SiteRules
