#pragma once

#include "receivedrequest.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QUrl>

class HttpFront;
class QHttpServerRequest;
class HttpExchange;

// Another site on another loopback address (127.0.0.2): a host the client must treat as foreign. It serves
// the pages a test gives it and records every request that reaches it, so a test sees what left the client.
class ForeignSite : public QObject
{
    Q_OBJECT

public:
    explicit ForeignSite(QObject *parent = nullptr);

    bool listen();
    // http://127.0.0.2:PORT
    QUrl baseUrl() const;

    // Served for the path (letter case kept); any other path answers a short text page.
    void setPage(const QString &path, const QByteArray &html);
    // Lets every page read its answers across origins, credentials and any request header included: preflights
    // (OPTIONS) are granted whatever they ask, as some hosts do.
    void setAnswersPreflights(bool generous) { m_generous = generous; }

    QList<ReceivedRequest> requests() const { return m_requests; }
    QList<ReceivedRequest> requestsTo(const QString &path) const;

private:
    void handle(const QHttpServerRequest &request, HttpExchange *exchange);

    HttpFront *m_http;
    quint16 m_port = 0;
    QHash<QString, QByteArray> m_pages;
    bool m_generous = false;
    QList<ReceivedRequest> m_requests;
};
