/*
 * Puts Qt HttpServer behind one callback and hides the API change of Qt 6.8. A request enters
 * handleRequest and goes through dispatch, which wraps responder and socket in an HttpExchange for
 * the handler to answer whole, in sized parts or in chunks. A completed answer ends in finish(),
 * as does a lost connection; the responder is freed there at once, the exchange later. From 6.8
 * on, requests come without their socket, so listen() keeps a table of connections by which
 * handleRequest finds it.
 */
#include "httpfront.h"

#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpServer>

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
#include <QHttpHeaders>
#include <QSslConfiguration>
#include <QSslServer>
#endif

namespace {

using StatusCode = QHttpServerResponder::StatusCode;

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)

QHttpHeaders toHttpHeaders(const QList<HttpExchange::Header> &headers)
{
    QHttpHeaders httpHeaders;
    for (const auto &header : headers)
        httpHeaders.append(header.first, header.second);
    return httpHeaders;
}

QString peerKey(const QHostAddress &address, quint16 port)
{
    return address.toString() + QLatin1Char(' ') + QString::number(port);
}

// A listener that tells the front of each connection Qt HttpServer takes from it.
template<typename Server>
class Listener final : public Server
{
public:
    explicit Listener(std::function<void(QTcpSocket *)> accepted, QObject *parent)
        : Server(parent)
        , m_accepted(std::move(accepted))
    {
    }

    // The server's user fetches new connections through this virtual method, so the callback sees
    // a socket before any request on it is handled. Null means that no connection is pending and
    // is passed on unreported.
    QTcpSocket *nextPendingConnection() override
    {
        QTcpSocket *socket = Server::nextPendingConnection();
        if (socket)
            m_accepted(socket);
        return socket;
    }

private:
    std::function<void(QTcpSocket *)> m_accepted;
};

#endif

} // namespace

// Takes the responder over by move. The socket may be null; connected() is then false and the
// write methods only finish the exchange.
HttpExchange::HttpExchange(QHttpServerResponder &&responder, QTcpSocket *socket, QObject *parent)
    : QObject(parent)
    , m_responder(std::make_unique<QHttpServerResponder>(std::move(responder)))
    , m_socket(socket)
{
    // Freed with the connection: nothing is written to it afterwards.
    if (socket)
        connect(socket, &QAbstractSocket::disconnected, this, &HttpExchange::finish);
}

HttpExchange::~HttpExchange() = default;

// Also false once finish() has dropped the responder, so a late call from a timer writes nothing
// although the connection may still be open for further requests.
bool HttpExchange::connected() const
{
    return m_responder && m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

void HttpExchange::write(int status, const QList<Header> &headers, const QByteArray &body)
{
    // The connection may have gone since the handler got the exchange; the answer is then dropped
    // and the exchange still gets freed.
    if (!connected())
        return finish();
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    m_responder->write(body, toHttpHeaders(headers), static_cast<StatusCode>(status));
#else
    m_responder->writeStatusLine(static_cast<StatusCode>(status));
    for (const auto &header : headers)
        m_responder->writeHeader(header.first, header.second);
    m_responder->writeHeader("Content-Length", QByteArray::number(body.size()));
    m_responder->writeBody(body); // also ends the header block when the body is empty
#endif
    finish();
}

void HttpExchange::beginSized(int status, const QList<Header> &headers, qint64 length)
{
    if (!connected())
        return finish();
    // writePart counts this down: with a length of 10, parts of 4 and 6 bytes leave 6 and then 0,
    // which finishes the answer.
    m_sizedRemaining = length;
    QList<Header> all = headers;
    all.append({"Content-Length", QByteArray::number(length)});
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // Qt HttpServer 6.8 writes a body of known length only whole: head and parts go to the connection
    // directly, and the unused responder then hands the connection back for its next request.
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " \r\n"; // the reason phrase may be empty
    for (const auto &header : all)
        head += header.first + ": " + header.second + "\r\n";
    // The extra line break makes the empty line that ends the header block; body bytes follow
    // directly.
    m_socket->write(head + "\r\n");
#else
    m_responder->writeStatusLine(static_cast<StatusCode>(status));
    for (const auto &header : all)
        m_responder->writeHeader(header.first, header.second);
    m_responder->writeBody(QByteArray()); // ends the header block
#endif
    // No part needs to follow an empty body, so nothing else would finish the exchange.
    if (length == 0)
        finish();
}

void HttpExchange::writePart(const QByteArray &part)
{
    if (!connected())
        return finish();
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    m_socket->write(part);
#else
    m_responder->writeBody(part);
#endif
    // Parts are sent uncut, so the caller must keep their sum equal to the announced length: the
    // client finds the end of the body by that number.
    m_sizedRemaining -= part.size();
    if (m_sizedRemaining <= 0)
        finish();
}

void HttpExchange::beginChunked(int status, const QList<Header> &headers)
{
    if (!connected())
        return finish();
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    m_responder->writeBeginChunked(toHttpHeaders(headers), static_cast<StatusCode>(status));
#else
    m_responder->writeStatusLine(static_cast<StatusCode>(status));
    for (const auto &header : headers)
        m_responder->writeHeader(header.first, header.second);
    m_responder->writeHeader("Transfer-Encoding", "chunked");
#endif
}

void HttpExchange::writeChunk(const QByteArray &chunk)
{
    if (!connected())
        return finish();
    // In chunked coding a chunk of size zero marks the end of the body, so an empty one here would
    // cut the answer short.
    if (chunk.isEmpty())
        return;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    m_responder->writeChunk(chunk);
#else
    // The size line is hexadecimal: a chunk of 26 bytes starts with "1a".
    m_responder->writeBody(QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n");
#endif
}

void HttpExchange::endChunked(const QByteArray &lastChunk)
{
    if (!connected())
        return finish();
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    m_responder->writeEndChunked(lastChunk);
#else
    // writeChunk skips an empty last chunk, so the end mark below is sent once in either case.
    writeChunk(lastChunk);
    m_responder->writeBody("0\r\n\r\n");
#endif
    finish();
}

void HttpExchange::abort()
{
    if (m_socket)
        m_socket->abort(); // finishes through disconnected() when it was connected
    // Needed when the socket is gone or was not connected, as no disconnected() signal comes then.
    // After a signal this is a harmless second call: the responder is already null and
    // deleteLater() may be repeated.
    finish();
}

// The responder goes at once, so that Qt reads the connection's next request; the exchange itself
// goes later, as the caller may be one of its own timers.
void HttpExchange::finish()
{
    m_responder.reset();
    deleteLater();
}

HttpFront::HttpFront(Handler handler, QObject *parent)
    : QAbstractHttpServer(parent)
    , m_handler(std::move(handler))
{
}

// The exchanges go before the connections Qt keeps as this object's children: a responder must not
// outlive them.
HttpFront::~HttpFront()
{
    qDeleteAll(findChildren<HttpExchange *>(Qt::FindDirectChildrenOnly));
}

void HttpFront::setTlsIdentity(const QSslCertificate &certificate, const QSslKey &key)
{
    m_tls = std::make_pair(certificate, key);
}

quint16 HttpFront::listen(const QHostAddress &address, quint16 port)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // Runs for each connection as Qt takes it, before its first request, and so fills the table
    // that handleRequest reads.
    auto accepted = [this](QTcpSocket *socket) {
        ++m_connectionsAccepted;
        const QString key = peerKey(socket->peerAddress(), socket->peerPort());
        m_sockets.insert(key, socket);
        // The key is captured by value, since a socket being destroyed can no longer be asked for
        // its peer.
        connect(socket, &QObject::destroyed, this, [this, key] { m_sockets.remove(key); });
    };
    QTcpServer *server = nullptr;
    if (m_tls) {
        auto *sslServer = new Listener<QSslServer>(accepted, this);
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(m_tls->first);
        configuration.setPrivateKey(m_tls->second);
        sslServer->setSslConfiguration(configuration);
        server = sslServer;
    } else {
        server = new Listener<QTcpServer>(accepted, this);
    }
    // The order matters: bind() needs a server that already listens. If either step fails, the
    // server is deleted here and 0 tells the caller.
    if (!server->listen(address, port) || !bind(server)) {
        delete server;
        return 0;
    }
    return server->serverPort();
#else
    if (m_tls)
        sslSetup(m_tls->first, m_tls->second);
    // Before 6.8 the base class creates the server itself, so TLS is set up beforehand and
    // connections are counted through a signal instead of the Listener class.
    const quint16 listening = QAbstractHttpServer::listen(address, port);
    for (QTcpServer *server : servers())
        connect(server, &QTcpServer::newConnection, this, [this] { ++m_connectionsAccepted; });
    return listening;
#endif
}

void HttpFront::dispatch(const QHttpServerRequest &request, QHttpServerResponder &&responder, QTcpSocket *socket)
{
    // The front is the parent, so exchanges still open are freed with it; the others free
    // themselves through finish().
    m_handler(request, new HttpExchange(std::move(responder), socket, this));
}

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)

bool HttpFront::handleRequest(const QHttpServerRequest &request, QHttpServerResponder &responder)
{
    // An unknown key yields a null socket; the handler still runs, but its answer is dropped
    // because connected() is false.
    dispatch(request, std::move(responder),
             m_sockets.value(peerKey(request.remoteAddress(), request.remotePort())));
    return true;
}

void HttpFront::missingHandler(const QHttpServerRequest &, QHttpServerResponder &responder)
{
    // Not reached: handleRequest takes every request.
    responder.write(StatusCode::NotFound);
}

#else

bool HttpFront::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    dispatch(request, makeResponder(request, socket), socket);
    return true;
}

void HttpFront::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // Not reached: handleRequest takes every request.
    makeResponder(request, socket).write(StatusCode::NotFound);
}

#endif
