/*
 * Translates Qt WebEngine's request info into plain strings and an enum, and passes changes back
 * to it. Getters read the wrapped object afresh, while AppendHeader and Redirect write straight
 * through to it. The request info is held by reference, so an instance is usable only as long as
 * the object it was built from.
 */
#include "qcefreqeustinfo.h"

#include <QUrl>
#include <QWebEngineUrlRequestInfo>

QCefReqeustInfo::QCefReqeustInfo(QWebEngineUrlRequestInfo &info)
    : m_info(info)
{
}

QString QCefReqeustInfo::GetUrl() const
{
    return m_info.requestUrl().toString();
}

QString QCefReqeustInfo::GetFirstPartyUrl() const
{
    return m_info.firstPartyUrl().toString();
}

QString QCefReqeustInfo::GetInitiator() const
{
    return m_info.initiator().toString();
}

QString QCefReqeustInfo::GetMethod() const
{
    return QString::fromLatin1(m_info.requestMethod());
}

QCefReqeustInfo::ResourceType QCefReqeustInfo::GetResourceType() const
{
    switch (m_info.resourceType()) {
    case QWebEngineUrlRequestInfo::ResourceTypeMainFrame:
    // A navigation preload, sent while a service worker starts up, counts as the page load it
    // serves.
    case QWebEngineUrlRequestInfo::ResourceTypeNavigationPreloadMainFrame:
        return ResourceType::MainFrame;
    case QWebEngineUrlRequestInfo::ResourceTypeSubFrame:
    case QWebEngineUrlRequestInfo::ResourceTypeNavigationPreloadSubFrame:
        return ResourceType::SubFrame;
    case QWebEngineUrlRequestInfo::ResourceTypeStylesheet:
        return ResourceType::StyleSheet;
    case QWebEngineUrlRequestInfo::ResourceTypeScript:
        return ResourceType::Script;
    case QWebEngineUrlRequestInfo::ResourceTypeImage:
        return ResourceType::Image;
    case QWebEngineUrlRequestInfo::ResourceTypeFontResource:
        return ResourceType::Font;
    case QWebEngineUrlRequestInfo::ResourceTypeSubResource:
        return ResourceType::SubResource;
    case QWebEngineUrlRequestInfo::ResourceTypeObject:
    // Embedded plug-in content and what a plug-in itself requests are reported as one kind.
    case QWebEngineUrlRequestInfo::ResourceTypePluginResource:
        return ResourceType::Object;
    case QWebEngineUrlRequestInfo::ResourceTypeMedia:
        return ResourceType::Media;
    case QWebEngineUrlRequestInfo::ResourceTypeWorker:
    // Dedicated, shared and service workers are not told apart.
    case QWebEngineUrlRequestInfo::ResourceTypeSharedWorker:
    case QWebEngineUrlRequestInfo::ResourceTypeServiceWorker:
        return ResourceType::Worker;
    case QWebEngineUrlRequestInfo::ResourceTypePrefetch:
        return ResourceType::Prefetch;
    case QWebEngineUrlRequestInfo::ResourceTypeFavicon:
        return ResourceType::Favicon;
    case QWebEngineUrlRequestInfo::ResourceTypeXhr:
        return ResourceType::Xhr;
    case QWebEngineUrlRequestInfo::ResourceTypePing:
        return ResourceType::Ping;
    case QWebEngineUrlRequestInfo::ResourceTypeCspReport:
        return ResourceType::CspReport;
    // Types without a case, including those a newer Qt may add, end up as Other.
    default:
        break;
    }
    return ResourceType::Other;
}

bool QCefReqeustInfo::IsMainFrameNavigation() const
{
    return m_info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame;
}

bool QCefReqeustInfo::IsSubFrameNavigation() const
{
    return m_info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeSubFrame;
}

void QCefReqeustInfo::AppendHeader(const QString &name, const QString &value)
{
    // The name is narrowed to Latin-1, so characters outside it are lost; the value goes out as
    // UTF-8 bytes.
    m_info.setHttpHeader(name.toLatin1(), value.toUtf8());
}

void QCefReqeustInfo::Redirect(const QString &url)
{
    m_info.redirect(QUrl(url));
}
