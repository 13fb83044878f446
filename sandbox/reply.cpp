/*
 * Builds answers and writes them through an HttpExchange. send() decides when the answer goes out,
 * then writeNow() chooses between closing the connection, a timed stream and a single write.
 * Delayed and streamed answers carry copies of what they need, so the caller's Reply may be gone
 * by then.
 */
#include "reply.h"

#include "httpfront.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

// One part per tick: a 1 MiB body takes 16 ticks, so at least about 80 ms.
constexpr qsizetype streamChunkSize = 64 * 1024;
constexpr int streamChunkIntervalMs = 5;

QList<HttpExchange::Header> headerList(const Reply &reply)
{
    QList<HttpExchange::Header> headers;
    if (!reply.contentType.isEmpty())
        headers.append({"Content-Type", reply.contentType});
    headers.append(reply.headers);
    return headers;
}

// Parts on a timer whose context is the exchange: a client that goes away ends the stream.
void stream(HttpExchange *exchange, const Reply &reply)
{
    const bool sized = reply.paced;
    if (sized)
        exchange->beginSized(reply.status, headerList(reply), reply.body.size());
    else
        exchange->beginChunked(reply.status, headerList(reply));
    auto *timer = new QTimer(exchange);
    // The lambda's captures are const, so the position sits behind a pointer that each tick can
    // advance.
    auto offset = std::make_shared<qsizetype>(0);
    const qsizetype cut = reply.cutAfterBytes;
    QObject::connect(timer, &QTimer::timeout, exchange, [exchange, timer, offset, sized, cut, body = reply.body] {
        // For a longer body and a cut at 100000, the ticks send 65536 and 34464 bytes and the
        // third one aborts; a cut at 0 aborts before any body byte.
        if (cut >= 0 && *offset >= cut) {
            timer->stop();
            exchange->abort();
            return;
        }
        const QByteArray part =
            body.mid(*offset, cut >= 0 ? std::min(streamChunkSize, cut - *offset) : streamChunkSize);
        *offset += part.size();
        // A sized answer ends by its byte count, while a chunked one needs an explicit end, sent
        // with the last part; an empty chunked body ends on the first tick.
        if (sized)
            exchange->writePart(part);
        else if (*offset >= body.size())
            exchange->endChunked(part);
        else
            exchange->writeChunk(part);
    });
    timer->start(streamChunkIntervalMs);
}

void writeNow(HttpExchange *exchange, const Reply &reply)
{
    // Checked first, so a dropped answer ignores status, body and streaming.
    if (reply.dropConnection)
        exchange->abort();
    else if (reply.streamed || reply.paced)
        stream(exchange, reply);
    else
        exchange->write(reply.status, headerList(reply), reply.body);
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

void Reply::send(HttpExchange *exchange, int delayMs) const
{
    if (delayMs <= 0) {
        writeNow(exchange, *this);
        return;
    }
    // The exchange is the timer's context: if the client disconnects, the answer is never written.
    QTimer::singleShot(delayMs, exchange, [exchange, reply = *this] { writeNow(exchange, reply); });
}
