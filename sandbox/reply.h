#pragma once

#include <QByteArray>
#include <QList>

#include <utility>

class HttpExchange;
class QJsonObject;

// An answer of the sandbox, written now or after a delay; a streamed answer goes out in timed
// chunks without Content-Length, as a server does for content of unknown length, a paced one in timed
// parts after its Content-Length, as a large file over a network.
struct Reply
{
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers; // besides Content-Type and Content-Length
    bool streamed = false;
    bool paced = false;
    bool dropConnection = false;
    // A streamed or paced answer closes the connection once this much of its body is out; negative: never.
    qsizetype cutAfterBytes = -1;

    static Reply json(const QJsonObject &object, int status = 200);
    static Reply html(const QByteArray &page, int status = 200);
    static Reply data(const QByteArray &contentType, const QByteArray &body, int status = 200);
    static Reply notFound();

    Reply &addHeader(const QByteArray &name, const QByteArray &value);

    // Answers through the exchange; a delayed or streamed answer is dropped if the client goes away.
    void send(HttpExchange *exchange, int delayMs) const;
};
