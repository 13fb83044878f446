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
    m_info.setHttpHeader(name.toLatin1(), value.toUtf8());
}

void QCefReqeustInfo::Redirect(const QString &url)
{
    m_info.redirect(QUrl(url));
}
