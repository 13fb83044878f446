#pragma once

#include <QWebEngineUrlRequestInterceptor>

#include <functional>

class QCefRequestInterceptor;

// The page's Qt request interceptor: asks the view's own refusal first, then lets a QCefRequestInterceptor,
// which is not a QObject, see the request.
class RequestInterceptorAdapter : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT

public:
    // refuse: true stops a main-frame navigation before anything is sent; the page stays as it was.
    using Refusal = std::function<bool(const QWebEngineUrlRequestInfo &info)>;
    RequestInterceptorAdapter(Refusal refuse, QObject *parent);

    // Not owned; nullptr for none.
    void setTarget(QCefRequestInterceptor *target) { m_target = target; }
    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

    // Where a refused navigation is sent on: the view's navigation filter stops it there, with nothing sent,
    // where a block() would leave the engine's error page in place of the page.
    static QUrl refusedNavigationUrl();

private:
    Refusal m_refuse;
    QCefRequestInterceptor *m_target = nullptr;
};
