/*
 * Talks to a Chromium page over the DevTools protocol: an HTTP listing of targets yields the
 * page's WebSocket address, and scripts then travel over that socket as numbered JSON calls. Each
 * wait spins a local event loop with a time limit, so the calls look synchronous while other
 * events of the test are still handled. A script can run only after a successful attach.
 */
#include "devtoolspage.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTimer>

#include <functional>

// Runs the loop until the condition holds or the time is up.
template <typename Signal, typename Sender>
static void waitFor(Sender *sender, Signal signal, int timeoutMs, const std::function<bool()> &done)
{
    // A signal emitted before this point will not come again, so a condition that already holds
    // must return here.
    if (done())
        return;
    QEventLoop loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // With the loop as context, the connection dies with it, so the captured references cannot
    // dangle. A timeout is not reported; callers look at the state again.
    QObject::connect(sender, signal, &loop, [&] {
        if (done())
            loop.quit();
    });
    loop.exec();
}

DevToolsPage::DevToolsPage(QObject *parent)
    : QObject(parent)
{
    m_socket.setProxy(QNetworkProxy::NoProxy);
}

bool DevToolsPage::attach(quint16 port, const QString &addressPart)
{
    detach();
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/json").arg(port)));
    request.setTransferTimeout(5000);
    QNetworkReply *reply = manager.get(request);
    // Waits longer than the 5000 ms transfer timeout, so a stalled request can end by itself
    // first. A failed one leaves no JSON array, hence no target.
    waitFor(reply, &QNetworkReply::finished, 6000, [reply] { return reply->isFinished(); });
    const QJsonArray targets = QJsonDocument::fromJson(reply->readAll()).array();
    reply->deleteLater();

    QUrl socketUrl;
    for (const QJsonValue &target : targets) {
        const QJsonObject page = target.toObject();
        if (page.value(QStringLiteral("type")).toString() == u"page"
            && page.value(QStringLiteral("url")).toString().contains(addressPart)) {
            socketUrl = QUrl(page.value(QStringLiteral("webSocketDebuggerUrl")).toString());
            break;
        }
    }
    if (!socketUrl.isValid())
        return false;
    m_socket.open(socketUrl);
    // A timeout can leave the socket still connecting; the next attach aborts it through detach().
    waitFor(&m_socket, &QWebSocket::stateChanged, 5000, [this] {
        return m_socket.state() == QAbstractSocket::ConnectedState
               || m_socket.state() == QAbstractSocket::UnconnectedState;
    });
    return isAttached();
}

bool DevToolsPage::isAttached() const
{
    return m_socket.state() == QAbstractSocket::ConnectedState;
}

void DevToolsPage::detach()
{
    if (m_socket.state() != QAbstractSocket::UnconnectedState)
        m_socket.abort();
}

QJsonValue DevToolsPage::evaluate(const QString &expression, int timeoutMs)
{
    m_lastError.clear();
    if (!isAttached()) {
        m_lastError = QStringLiteral("not attached");
        return QJsonValue::Undefined;
    }
    const int id = m_nextId++;
    const QJsonObject call{{QStringLiteral("id"), id},
                           {QStringLiteral("method"), QStringLiteral("Runtime.evaluate")},
                           {QStringLiteral("params"), QJsonObject{{QStringLiteral("expression"), expression},
                                                                  {QStringLiteral("returnByValue"), true}}}};
    m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(call).toJson(QJsonDocument::Compact)));

    QJsonObject answer;
    QEventLoop loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    connect(&m_socket, &QWebSocket::textMessageReceived, &loop, [&](const QString &message) {
        const QJsonObject object = QJsonDocument::fromJson(message.toUtf8()).object();
        // Protocol events carry no id and read as 0, while ids start at 1. A late answer to call 1
        // is likewise ignored while call 2 waits.
        if (object.value(QStringLiteral("id")).toInt() == id) {
            answer = object;
            loop.quit();
        }
    });
    connect(&m_socket, &QWebSocket::disconnected, &loop, &QEventLoop::quit);
    loop.exec();

    if (answer.isEmpty()) {
        m_lastError = isAttached() ? QStringLiteral("no answer") : QStringLiteral("connection lost");
        return QJsonValue::Undefined;
    }
    const QJsonObject result = answer.value(QStringLiteral("result")).toObject();
    // A script that threw reports inside the result; a call the protocol rejected has a top-level
    // error.
    if (result.contains(QStringLiteral("exceptionDetails")) || answer.contains(QStringLiteral("error"))) {
        m_lastError = QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact));
        return QJsonValue::Undefined;
    }
    // For 1+1 the answer holds {"result":{"result":{"value":2}}}, giving 2. A script that yields
    // undefined also returns Undefined, but leaves the last error empty.
    return result.value(QStringLiteral("result")).toObject().value(QStringLiteral("value"));
}
