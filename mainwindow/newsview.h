#pragma once

#include "browserview.h"
#include "siterules.h"

// The news window's view: the service's own pages stay in it; any other web address the page goes to opens in
// the desktop's browser as it is (no token, no account-set id), and the pages get no bridge to the program.
// Downloads are refused, as the view's default is.
class NewsView final : public BrowserView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NewsView)
public:
    NewsView(const SiteHosts &hosts, QWidget *parent);

protected:
    bool onBeforeBrowse(const QUrl &url, bool isMainFrame, bool userGesture, bool isRedirect) override;

private:
    SiteHosts m_hosts;
    // A page's script must not start the desktop's browser over and over.
    Pace m_handOffPace{1000};
};
