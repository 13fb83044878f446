#pragma once

#include "qcefrequestinterceptor.h"
#include "sitehosts.h"

class GlobalData;

// Adds "Authorization: Bearer <token>" to the view's requests for the service's dynamic pages (".ashx",
// ".aspx"), reading the token at each request so a refresh applies to the very next one. Qt WebEngine calls it
// on the GUI thread, the thread that writes the token, so it reads GlobalData directly.
class VerdoWebRequestInterceptor final : public QCefRequestInterceptor
{
public:
    explicit VerdoWebRequestInterceptor(GlobalData *globalData, const SiteHosts &hosts = SiteHosts());

    void onBeforeRequest(QCefReqeustInfo *request) override;

    // The header goes only to the service's domain, over https or loopback, and only for requests of a page
    // that is itself on the service's domain: another site shown in the view cannot make authenticated calls.
    static bool isDynamicPath(const QString &decodedPath);
    bool qualifies(const QUrl &url, const QUrl &firstParty) const;
    // The address rewrites of the web application; empty when nothing changes.
    static QUrl rewritten(const QUrl &url, bool qualified, const QString &appAsid);

private:
    GlobalData *globalData;
    SiteHosts m_hosts;
};
