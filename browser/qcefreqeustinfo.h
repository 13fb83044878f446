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

    // What the engine says the request is for.
    enum class ResourceType {
        MainFrame,
        SubFrame,
        StyleSheet,
        Script,
        Image,
        Font,
        SubResource, // anything else, EventSource among them
        Object,
        Media,
        Worker,
        Prefetch,
        Favicon,
        Xhr,  // XMLHttpRequest and fetch()
        Ping, // <a ping> and sendBeacon()
        CspReport,
        Other
    };
    ResourceType GetResourceType() const;

    QString GetUrl() const;
    // Address of the top-level page the request belongs to (for a main-frame navigation: the request's own).
    QString GetFirstPartyUrl() const;
    // Origin of the frame that started the request; empty for the client's own navigations.
    QString GetInitiator() const;
    QString GetMethod() const;
    bool IsMainFrameNavigation() const;
    // A navigation of a frame below the top frame (an iframe's page).
    bool IsSubFrameNavigation() const;

    // Sets the header, replacing a value the request already carries under that name. For the leg after a
    // server's redirect Qt WebEngine 6.4 asks only once that leg has been sent with the headers of the leg
    // before, so there it changes nothing; the leg after Redirect() has not left yet and gets it.
    void AppendHeader(const QString &name, const QString &value);
    void Redirect(const QString &url);

private:
    QWebEngineUrlRequestInfo &m_info;
};
