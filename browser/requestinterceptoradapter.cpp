#include "requestinterceptoradapter.h"

#include "qcefreqeustinfo.h"
#include "qcefrequestinterceptor.h"

RequestInterceptorAdapter::RequestInterceptorAdapter(QCefRequestInterceptor *target, QObject *parent)
    : QWebEngineUrlRequestInterceptor(parent)
    , m_target(target)
{
}

void RequestInterceptorAdapter::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    QCefReqeustInfo request(info);
    m_target->onBeforeRequest(&request);
}
