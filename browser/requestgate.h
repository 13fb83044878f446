#pragma once

#include <QPointer>
#include <QWebEngineUrlRequestInterceptor>

#include <functional>

// The page's request interceptor: the view's own refusal of a top navigation first, then the program's
// interceptor, if one is set, sees the request.
class RequestGate : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT

public:
    // refuse: true stops a main-frame navigation before anything is sent; the page stays as it was.
    using Refusal = std::function<bool(const QWebEngineUrlRequestInfo &info)>;
    RequestGate(Refusal refuse, QObject *parent);

    // Not owned; nullptr for none.
    void setNext(QWebEngineUrlRequestInterceptor *next) { m_next = next; }
    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

    // Where a refused navigation is sent on: the view's navigation filter stops it there, with nothing sent,
    // where a block() would leave the engine's error page in place of the page.
    static QUrl refusedNavigationUrl();

private:
    Refusal m_refuse;
    QPointer<QWebEngineUrlRequestInterceptor> m_next;
};
