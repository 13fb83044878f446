/*
 * Runs a small second web server that stores each request and answers from a table of pages.
 * HttpFront passes requests to handle(), which records them, picks the page or the fallback text,
 * and adds the cross-origin headers when the generous flag is set. listen() must succeed before
 * baseUrl() is of use, as it fills in the port.
 */
#include "foreignsite.h"

#include "httpfront.h"
#include "reply.h"
#include "sandboxlog.h"

#include <QHostAddress>

ForeignSite::ForeignSite(QObject *parent)
    : QObject(parent)
    , m_http(new HttpFront([this](const QHttpServerRequest &request,
                                  HttpExchange *exchange) { handle(request, exchange); },
                           this))
{
}

bool ForeignSite::listen()
{
    // Port 0 lets the system choose a free port; a result of 0 means failure.
    m_port = m_http->listen(QHostAddress(QStringLiteral("127.0.0.2")), 0);
    return m_port != 0;
}

QUrl ForeignSite::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.2:%1").arg(m_port));
}

void ForeignSite::setPage(const QString &path, const QByteArray &html)
{
    m_pages.insert(path, html);
}

QList<ReceivedRequest> ForeignSite::requestsTo(const QString &path) const
{
    QList<ReceivedRequest> matching;
    for (const ReceivedRequest &request : m_requests) {
        if (request.path == path)
            matching.append(request);
    }
    return matching;
}

void ForeignSite::handle(const QHttpServerRequest &httpRequest, HttpExchange *exchange)
{
    const ReceivedRequest request(httpRequest);
    // Recorded before an answer is chosen, so preflights and paths without a page are listed too.
    m_requests.append(request);
    qCInfo(lcSandbox).noquote() << "foreign site:" << request.method << request.path;
    const auto page = m_pages.constFind(request.path);
    Reply reply =
        page != m_pages.constEnd() ? Reply::html(*page) : Reply::data("text/plain; charset=utf-8", "a foreign site");
    if (m_generous) {
        if (request.method == "OPTIONS")
            reply = Reply::data("text/plain; charset=utf-8", {}, 204);
        // Browsers refuse "*" for requests with credentials, so the caller's own origin is echoed;
        // "*" remains for requests without an Origin header.
        const QByteArray origin = request.header("Origin");
        reply.addHeader("Access-Control-Allow-Origin", origin.isEmpty() ? "*" : origin)
            .addHeader("Access-Control-Allow-Credentials", "true")
            .addHeader("Access-Control-Allow-Methods", "GET, POST, PUT, DELETE, OPTIONS")
            .addHeader("Access-Control-Allow-Headers", request.header("Access-Control-Request-Headers"))
            .addHeader("Vary", "Origin");
    }
    reply.send(exchange, 0);
}
