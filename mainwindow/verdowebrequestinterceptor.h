#pragma once

#include "siterules.h"

#include <QWebEngineUrlRequestInterceptor>

class RedirectGuard;
struct SessionState;

// Adds "Authorization: Bearer <token>" to the view's requests for the service's dynamic pages (".ashx",
// ".aspx"), reading the token at each request so a refresh applies to the very next one, and tells the view's
// redirect guard which navigation legs carry it. Qt WebEngine calls it on the GUI thread, the thread where the
// session's service writes the token, so it reads the session's state directly.
class VerdoWebRequestInterceptor final : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT
public:
    VerdoWebRequestInterceptor(const SessionState &session, const SiteHosts &hosts, RedirectGuard &redirects,
                               QObject *parent = nullptr);

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

private:
    const SessionState &m_session;
    SiteHosts m_hosts;
    RedirectGuard &m_redirects;
};
