#pragma once

#include "sessiondata.h"
#include "siterules.h"

#include <QObject>

class VerdoWebView;
struct SessionState;

// Where the window's pages go: the start page, the web application's tabs, and the addresses that leave the
// client for the desktop's browser (with the token only where it may go, and not too often).
class PageNavigation final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageNavigation)
public:
    PageNavigation(VerdoWebView *view, const SessionState &session, const SiteHosts &hosts,
                   const QString &mainDomainUrl);

    QString queryEncryptedSetId() const;
    // The account set's home page, or the page for making a set when the user has none.
    void loadDefaultPage();
    // A page of the service becomes a tab of the web application; any other opens outside.
    void openTab(const VDMenuItem &item);
    void closeTab(const QString &title, const QString &url);
    // A page's or a menu entry's "open window": a page of the menu as a tab, anything else outside.
    void openWindow(const QString &url);
    // An entry marked blank goes outside with the token, where the token may go.
    void handOff(const QString &url);
    // The maker's, help and academy sites, by endpoint key.
    void openToolSite(const QString &siteKey);
    // Only web addresses leave the client, and no more often than the hand-off interval.
    void openOutside(const QString &url);
    void setHandOffInterval(int milliseconds) { m_handOffPace = Pace(milliseconds); }

private:
    void runPageFunction(const QString &function, const QStringList &arguments, const QString &scriptUrl);

    VerdoWebView *m_view;
    const SessionState &m_session;
    const SiteHosts &m_hosts;
    QString m_mainDomainUrl;
    Pace m_handOffPace{1000};
};
