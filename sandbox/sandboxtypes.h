#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// Start-up settings of a sandbox; reset() returns to them.
struct SandboxOptions
{
    std::optional<int> tokenLifetime = 7200; // "expires_in" in seconds; nullopt leaves it out of the reply
    int replyDelayMs = 0;                    // added to every reply except the test API's
    int menuSize = 7;                        // top-level entries of the menu tree
    bool newsAvailable = false;
    bool tls = false; // HTTPS with a self-signed certificate made at start
    // Extra top-level menu entries (name, address) that open in the desktop's browser.
    QList<std::pair<QString, QString>> blankMenuEntries;
};

// One misbehaviour for the next request(s) to a path.
struct Fault
{
    std::optional<int> status; // replaces the real reply when set
    QByteArray body;
    QByteArray contentType = "application/json; charset=utf-8";
    int delayMs = 0;             // waits before answering (on top of the reply delay)
    bool dropConnection = false; // closes the connection without an answer
    // Sends the real answer but closes the connection once this much of its body is out, as a network that
    // fails mid-download; for streamed and paced answers (the downloads). Negative: the whole body.
    qsizetype cutAfterBytes = -1;
    int times = 1; // requests it applies to; 0 = every request until reset()
    // Headers of the replacement reply besides Content-Type (WWW-Authenticate, for instance).
    QList<std::pair<QByteArray, QByteArray>> headers;

    static Fault reply(int status, const QByteArray &body = {})
    {
        Fault fault;
        fault.status = status;
        fault.body = body;
        return fault;
    }
    static Fault delay(int ms)
    {
        Fault fault;
        fault.delayMs = ms;
        return fault;
    }
    static Fault drop()
    {
        Fault fault;
        fault.dropConnection = true;
        return fault;
    }
    static Fault cutAfter(qsizetype bytes)
    {
        Fault fault;
        fault.cutAfterBytes = bytes;
        return fault;
    }
    // A 200 reply whose body is too short to be a picture (fewer than 30 bytes).
    static Fault shortBody()
    {
        Fault fault = reply(200, "tiny");
        fault.contentType = "image/png";
        return fault;
    }
};

struct TokenPair
{
    QString accessToken;
    QString refreshToken;
};
