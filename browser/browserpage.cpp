/*
 * Leaves each navigation decision to the filter given at construction, which must be callable, and
 * returns its answer unchanged.
 */
#include "browserpage.h"

BrowserPage::BrowserPage(QWebEngineProfile *profile, NavigationFilter filter, QObject *parent)
    : QWebEnginePage(profile, parent)
    , m_filter(std::move(filter))
{
}

bool BrowserPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    return m_filter(url, type, isMainFrame);
}
