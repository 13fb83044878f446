#pragma once

#include <QWebEnginePage>

#include <functional>

// The page inside a BrowserView: hands every navigation request to the view before Qt WebEngine follows it.
class BrowserPage : public QWebEnginePage
{
    Q_OBJECT

public:
    using NavigationFilter = std::function<bool(const QUrl &url, NavigationType type, bool isMainFrame)>;

    BrowserPage(QWebEngineProfile *profile, NavigationFilter filter, QObject *parent);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

private:
    NavigationFilter m_filter;
};
