#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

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

// Whether an address may receive the bearer token at all: https, or plain http to a loopback host (the local
// sandbox), where nothing crosses a network.
bool isSecureOrLoopback(const QUrl &url);

// Who gets the access token and where an address goes: the rules of in-client navigation, of the addresses
// handed to the desktop's browser and of the view's requests. No widgets and no browser engine here.
namespace SiteRules {

// The encrypted account-set id when present (not empty, not "0"), else empty text.
QString queryEncryptedSetId(const QString &encryptedSetId);

// "?appasid=<id>" when the address has no "?"; "&appasid=<id>" when it has one but no "appasid" anywhere
// (case-sensitive); otherwise the address unchanged.
QString withAppAsid(const QString &address, const QString &encryptedSetId);

// "?access_token=<token>" when the address has no "?"; "&access_token=<token>" when it has one but no
// "access_token"; otherwise unchanged. The one way the token is put into an address, and only into one that is
// https or plain http to this machine: any other address comes back unchanged.
QString withAccessToken(const QString &address, const QString &token);

// The address itself when it starts with "http" (case-sensitive), else the domain in front of it.
QString tabTarget(const QString &address, const QString &mainDomainUrl);

// The first menu entry, depth first, whose address starts the given one (after the domain is removed).
const MenuNode *findMenuPage(const MenuNode &root, const QString &address, const QString &mainDomainUrl);

// The address a menu entry or a tool button hands to the desktop's browser: with the token for the service's,
// the maker's and the academy's sites (their sign-on relies on it), unchanged for any other host.
QString handOffAddress(const SiteHosts &hosts, const QString &address, const QString &token);

// The address the page's openWindow hands to the desktop's browser: an address with a query gets the token
// when it is one of the trusted sites, and an empty "appasid=" filled in when it is the service's.
QString openWindowAddress(const SiteHosts &hosts, const QString &url, const QString &accessToken,
                          const QString &encryptedSetId);

// The service's dynamic pages (".ashx", ".aspx", any letter case).
bool isDynamicPath(const QString &decodedPath);
// Whether a request of the view gets the bearer header: a dynamic page of the service's domain, over https or
// loopback, of a top page on the service's domain, started by a frame on the service's domain (initiator), so
// another site shown in the view or framed by a service page cannot make authenticated calls. The client's own
// navigations of the top frame have no initiator.
bool qualifies(const SiteHosts &hosts, const QUrl &url, const QUrl &firstParty, const QUrl &initiator,
               bool isMainFrame);
// Whether the next leg of a redirected request that carried the bearer header may keep it: a redirect within the
// service's domain over https or loopback (to any of its pages: the header goes nowhere else that way), as the
// frame, the top page and the initiator stay those of the leg before, which qualified.
bool redirectKeepsToken(const SiteHosts &hosts, const QUrl &target);
// The address rewrites of the web application; empty when nothing changes.
QUrl rewritten(const QUrl &url, bool qualified, const QString &encryptedSetId);

} // namespace SiteRules

// Lets something a page can ask for (a hand-off to the desktop's browser, a token refresh) through at most once
// per interval, so that a page's script cannot have it done over and over.
class Pace
{
public:
    explicit Pace(qint64 intervalMs);
    // Whether it may go at this moment (milliseconds on a monotonic clock); one that may counts.
    bool allow(qint64 nowMs);

private:
    qint64 m_intervalMs;
    std::optional<qint64> m_lastMs;
};
