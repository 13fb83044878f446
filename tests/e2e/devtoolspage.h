#pragma once

#include <QJsonValue>
#include <QObject>
#include <QWebSocket>

// One page of another process's Chromium, reached through its DevTools port: runs scripts in the page's top
// frame, as the page's own code would, and hands back their results.
class DevToolsPage : public QObject
{
    Q_OBJECT

public:
    explicit DevToolsPage(QObject *parent = nullptr);

    // Connects to the first page whose address contains the given text; false while there is none yet.
    bool attach(quint16 port, const QString &addressPart);
    bool isAttached() const;
    void detach();

    // The script's value (undefined when it threw, or on no answer); the page's event loop keeps running.
    QJsonValue evaluate(const QString &expression, int timeoutMs = 10000);
    QString lastError() const { return m_lastError; }

private:
    QWebSocket m_socket;
    int m_nextId = 1;
    QString m_lastError;
};
