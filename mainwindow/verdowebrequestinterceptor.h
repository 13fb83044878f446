#pragma once

#include "qcefrequestinterceptor.h"
#include "siterules.h"

class GlobalData;

// Adds "Authorization: Bearer <token>" to the view's requests for the service's dynamic pages (".ashx",
// ".aspx"), reading the token at each request so a refresh applies to the very next one. Qt WebEngine calls it
// on the GUI thread, the thread that writes the token, so it reads GlobalData directly.
class VerdoWebRequestInterceptor final : public QCefRequestInterceptor
{
public:
    VerdoWebRequestInterceptor(GlobalData *globalData, const SiteHosts &hosts);

    void onBeforeRequest(QCefReqeustInfo *request) override;

private:
    GlobalData *globalData;
    SiteHosts m_hosts;
};
