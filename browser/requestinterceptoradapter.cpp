/*
 * Tests main-frame requests with the refusal callback, redirects those it turns down, and shows
 * the others to the target, if one is set.
 */
#include "requestinterceptoradapter.h"

#include "qcefreqeustinfo.h"
#include "qcefrequestinterceptor.h"

RequestInterceptorAdapter::RequestInterceptorAdapter(Refusal refuse, QObject *parent)
    : QWebEngineUrlRequestInterceptor(parent)
    , m_refuse(std::move(refuse))
{
}

QUrl RequestInterceptorAdapter::refusedNavigationUrl()
{
    return QUrl(QStringLiteral("https://navigation-refused.invalid/"));
}

void RequestInterceptorAdapter::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame && m_refuse(info)) {
        info.redirect(refusedNavigationUrl());
        return;
    }
    if (m_target) {
        // Lives only for this call, so the target must not keep the pointer.
        QCefReqeustInfo request(info);
        m_target->onBeforeRequest(&request);
    }
}
