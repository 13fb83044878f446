#pragma once

#include "siterules.h"

#include <QList>
#include <QUrl>

#include <optional>
#include <utility>

// Keeps the bearer header of one page's frames from following a server's redirect off the service's domain
// (or away from https and loopback). Qt WebEngine 6.4 sends a redirected leg with the headers of the leg before
// it and asks the request interceptor only afterwards, too late to change or stop it; the page's navigation
// filter is asked before the leg leaves, but only for the top frame and the frames, and neither call names the
// request or the frame. So the interceptor reports the navigation legs it lets go, and the filter asks here what
// a redirect may do.
//
// The top frame has one navigation at a time, so its redirect is judged by its own last leg. A frame's
// redirect cannot be traced to its leg: once any frame of the top document has carried the header, no frame of
// that document follows such a redirect. Sub-resources (images, scripts, calls) reach neither place before
// their redirected leg is sent, so nothing here covers them.
class RedirectGuard
{
public:
    enum class Verdict {
        Follow,
        Refuse,
        // Refused, and the target is to be loaded as a new navigation, which carries only what the interceptor
        // gives it.
        LoadAfresh,
    };

    explicit RedirectGuard(const SiteHosts &hosts);

    // A navigation leg of the top frame or of a frame, as the interceptor lets it go.
    void legSent(const QUrl &url, bool isMainFrame, bool carriesToken);
    // The top frame shows the document loaded from url: the frames of earlier documents are gone.
    void topFrameLoaded(const QUrl &url);
    // The engine is about to follow a redirect of the top frame or of a frame to target.
    Verdict redirect(const QUrl &target, bool isMainFrame);

private:
    bool framesMayCarryToken() const;

    SiteHosts m_hosts;
    bool m_topCarriesToken = false;
    // Legs are numbered by the top-frame legs sent so far; a frame's leg gets the number current when it goes.
    int m_topLegCount = 0;
    QList<std::pair<int, QUrl>> m_topLegsNotLoaded;
    std::optional<int> m_lastTokenFrameLeg;
    int m_firstLiveLeg = 0;
};
