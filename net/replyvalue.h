#pragma once

#include "logging.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkReply>
#include <QString>
#include <QUrl>

#include <optional>

// What a finished reply brought, read once so that its owner switches on a value instead of the reply.
struct ReplyValue
{
    QUrl url; // where the request went
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText;     // the reply's error string, in the program's language; says nothing when there was none
    bool timedOut = false; // the transfer time-out ran out before the server answered
    bool tooLarge = false; // aborted for passing its size cap; the body is dropped
    bool tlsFailure = false;
    int status = 0; // HTTP status; 0 when no usable HTTP response came (transport, certificate, time-out or size)
    QUrl redirectTarget;
    QByteArray body;
    std::optional<QJsonObject> object;                                // the body is a JSON object
    QJsonParseError::ParseError jsonError = QJsonParseError::NoError; // why the body is not JSON at all

    bool hasResponse() const { return status != 0; }
    bool succeeded() const { return status >= 200 && status < 300; }
    // Told by the code: the text of "no error" is translated with the rest of Qt's texts.
    bool reportsError() const { return error != QNetworkReply::NoError; }
    bool isJson() const { return jsonError == QJsonParseError::NoError; }
    // What went wrong, for a log line: "HTTP 400 invalid_grant", "no answer in time", "network error
    // RemoteHostClosedError"... Never the error string, which may hold the whole address.
    QString failure() const;
};

// Releases a finished reply when the slot that handles it returns, never before: work in the slot may run an
// event loop of its own (a keyring job), and a reply released earlier could be deleted inside it while the
// network layer that called the slot still uses it.
class ReplyRelease
{
public:
    explicit ReplyRelease(QNetworkReply *reply)
        : m_reply(reply)
    {
    }
    ~ReplyRelease() { m_reply->deleteLater(); }
    Q_DISABLE_COPY_MOVE(ReplyRelease)

private:
    QNetworkReply *m_reply;
};

// Reads a finished reply: error, status, redirection target, the whole body and, when it is JSON, the document.
// A request that failed (no answer, a network error, a status other than 2xx) is logged as a warning under the
// owner's category and the request's name: every request path records its failures, once, in the same words.
ReplyValue readReply(QNetworkReply *reply, LogCategory category, const QString &request);

// A reply that came and is of no use to its owner (not the JSON it expects, too short to be a picture): a
// failed request too, logged in the same words with "reply not understood" and the body's size.
void logUnusableReply(LogCategory category, const QString &request, const ReplyValue &reply);

// Records that the reply is being aborted for its size, so that readReply() does not take it for a time-out.
void markTooLarge(QNetworkReply *reply);

// At most the first KiB of a body as text for a log line, with the full size when it was cut.
QString logExcerpt(const QByteArray &body);
