/*
 * Sends a main-frame request that the refusal callback turns down to a fixed address, and passes
 * other requests to the next interceptor while that object exists.
 */
#include "requestgate.h"

RequestGate::RequestGate(Refusal refuse, QObject *parent)
    : QWebEngineUrlRequestInterceptor(parent)
    , m_refuse(std::move(refuse))
{
}

QUrl RequestGate::refusedNavigationUrl()
{
    return QUrl(QStringLiteral("https://navigation-refused.invalid/"));
}

void RequestGate::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame && m_refuse(info)) {
        info.redirect(refusedNavigationUrl());
        return;
    }
    if (m_next)
        m_next->interceptRequest(info);
}
