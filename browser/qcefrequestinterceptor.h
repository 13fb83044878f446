#pragma once

class QCefReqeustInfo;

// Consulted by a QCefView before each request of its page (page, frames, sub-resources) is sent.
// Qt WebEngine 6.4 calls it on the GUI thread, synchronously, while the request waits; the request info is
// valid only during the call.
class QCefRequestInterceptor
{
public:
    virtual ~QCefRequestInterceptor() = default;
    virtual void onBeforeRequest(QCefReqeustInfo *request) = 0;
};
