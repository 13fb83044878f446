#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpSocket>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QHostAddress;
class QHttpServerResponder;

// One request's answer, written now or later. The front owns it and frees it once the answer is
// complete or the connection is gone, so a timer that uses it as context never writes to a closed
// connection, and no responder outlives the connection handling Qt keeps for it.
class HttpExchange final : public QObject
{
    Q_OBJECT

public:
    using Header = std::pair<QByteArray, QByteArray>;

    ~HttpExchange() override;

    bool connected() const;
    // A complete answer; Content-Length is added.
    void write(int status, const QList<Header> &headers, const QByteArray &body);
    // A body of known length in parts: Content-Length is added; the answer is complete once the parts add
    // up to it.
    void beginSized(int status, const QList<Header> &headers, qint64 length);
    void writePart(const QByteArray &part);
    // Chunked transfer coding: the client learns the end from the last, empty chunk.
    void beginChunked(int status, const QList<Header> &headers);
    void writeChunk(const QByteArray &chunk);
    void endChunked(const QByteArray &lastChunk);
    // Drops the connection without an answer.
    void abort();

private:
    friend class HttpFront;
    HttpExchange(QHttpServerResponder &&responder, QTcpSocket *socket, QObject *parent);
    void finish();

    std::unique_ptr<QHttpServerResponder> m_responder;
    QPointer<QTcpSocket> m_socket;
    qint64 m_sizedRemaining = 0;
};

// Qt HttpServer's parsing and connection handling; every request goes to one callback, which may keep
// the exchange and answer later.
class HttpFront final : public QAbstractHttpServer
{
    Q_OBJECT

public:
    using Handler = std::function<void(const QHttpServerRequest &, HttpExchange *)>;

    explicit HttpFront(Handler handler, QObject *parent = nullptr);
    ~HttpFront() override;

    // Answers over TLS with this identity; call before listen().
    void setTlsIdentity(const QSslCertificate &certificate, const QSslKey &key);
    // The port it listens on, 0 on failure.
    quint16 listen(const QHostAddress &address, quint16 port);
    int connectionsAccepted() const { return m_connectionsAccepted; }

protected:
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    bool handleRequest(const QHttpServerRequest &request, QHttpServerResponder &responder) override;
    void missingHandler(const QHttpServerRequest &request, QHttpServerResponder &responder) override;
#else
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;
#endif

private:
    void dispatch(const QHttpServerRequest &request, QHttpServerResponder &&responder, QTcpSocket *socket);

    Handler m_handler;
    int m_connectionsAccepted = 0;
    std::optional<std::pair<QSslCertificate, QSslKey>> m_tls;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // The connections by the client's address and port: the requests of 6.8 no longer name their socket.
    QHash<QString, QPointer<QTcpSocket>> m_sockets;
#endif
};
