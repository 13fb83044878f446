#pragma once

#include <QString>

class QWebEngineUrlRequestInfo;

// One outgoing request as a QCefRequestInterceptor sees it; wraps Qt's request info for the duration of
// QCefRequestInterceptor::onBeforeRequest, on the GUI thread.
class QCefReqeustInfo
{
public:
    explicit QCefReqeustInfo(QWebEngineUrlRequestInfo &info);
    Q_DISABLE_COPY_MOVE(QCefReqeustInfo)

    QString GetUrl() const;
    // Address of the top-level page the request belongs to (for a main-frame navigation: the request's own).
    QString GetFirstPartyUrl() const;
    // Origin of the frame that started the request; empty for the client's own navigations.
    QString GetInitiator() const;
    QString GetMethod() const;
    bool IsMainFrameNavigation() const;

    // Sets the header, replacing a value the request already carries under that name.
    void AppendHeader(const QString &name, const QString &value);
    void Redirect(const QString &url);

private:
    QWebEngineUrlRequestInfo &m_info;
};
