#pragma once

#include <QWebEngineUrlRequestInterceptor>

class QCefRequestInterceptor;

// Lets a QCefRequestInterceptor, which is not a QObject, serve as a page's Qt request interceptor.
class RequestInterceptorAdapter : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT

public:
    RequestInterceptorAdapter(QCefRequestInterceptor *target, QObject *parent);

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

private:
    QCefRequestInterceptor *m_target;
};
