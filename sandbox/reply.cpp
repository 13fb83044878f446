#include "reply.h"

#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace {

constexpr qsizetype streamChunkSize = 64 * 1024;
constexpr int streamChunkIntervalMs = 5;

bool connected(const QTcpSocket *socket)
{
    return socket && socket->state() == QAbstractSocket::ConnectedState;
}

void writeHead(QHttpServerResponder &responder, const Reply &reply)
{
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
    if (!reply.contentType.isEmpty())
        responder.writeHeader("Content-Type", reply.contentType);
    for (const auto &header : reply.headers)
        responder.writeHeader(header.first, header.second);
}

// Chunked transfer coding: the client learns the end from the last, empty chunk.
void stream(const std::shared_ptr<QHttpServerResponder> &responder, const Reply &reply)
{
    writeHead(*responder, reply);
    responder->writeHeader("Transfer-Encoding", "chunked");
    auto *timer = new QTimer(responder->socket());
    auto offset = std::make_shared<qsizetype>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [responder, timer, offset, body = reply.body] {
        const QByteArray chunk = body.mid(*offset, streamChunkSize);
        *offset += chunk.size();
        if (chunk.isEmpty()) {
            responder->writeBody("0\r\n\r\n");
            timer->deleteLater();
            return;
        }
        responder->writeBody(QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n");
    });
    timer->start(streamChunkIntervalMs);
}

void writeNow(const std::shared_ptr<QHttpServerResponder> &responder, const Reply &reply)
{
    QTcpSocket *socket = responder->socket();
    if (!connected(socket))
        return;
    if (reply.dropConnection) {
        socket->abort();
        return;
    }
    if (reply.streamed) {
        stream(responder, reply);
        return;
    }
    writeHead(*responder, reply);
    responder->writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    responder->writeBody(reply.body); // also ends the header block when the body is empty
}

} // namespace

Reply Reply::json(const QJsonObject &object, int status)
{
    return data("application/json; charset=utf-8", QJsonDocument(object).toJson(QJsonDocument::Compact), status);
}

Reply Reply::html(const QByteArray &page, int status)
{
    return data("text/html; charset=utf-8", page, status);
}

Reply Reply::data(const QByteArray &contentType, const QByteArray &body, int status)
{
    Reply reply;
    reply.status = status;
    reply.contentType = contentType;
    reply.body = body;
    return reply;
}

Reply Reply::notFound()
{
    return html("<!DOCTYPE html><html><body><h1>404</h1></body></html>", 404);
}

Reply &Reply::addHeader(const QByteArray &name, const QByteArray &value)
{
    headers.append({name, value});
    return *this;
}

void Reply::send(QHttpServerResponder &&responder, int delayMs) const
{
    auto shared = std::make_shared<QHttpServerResponder>(std::move(responder));
    if (delayMs <= 0) {
        writeNow(shared, *this);
        return;
    }
    // The socket is the timer's context: if the client disconnects, the answer is never written.
    QTimer::singleShot(delayMs, shared->socket(), [shared, reply = *this] { writeNow(shared, reply); });
}
