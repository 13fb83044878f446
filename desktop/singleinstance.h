#pragma once

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

class QLocalSocket;

// Makes sure one copy of the client runs per user. Everything lives in a folder only this user can use: a lock
// file that decides between copies starting together, and the running copy's local socket, to which a later
// start sends a show request before it ends. A copy that answers on the socket runs, whatever the lock says;
// a lock that cannot be taken while no copy answers (a dead owner's lock on a full disk, an unwritable folder)
// lets this copy start with a warning. Nothing lives in the shared temporary folder, where other users could
// take the names. When no private folder or socket can be had the client still starts; only show requests
// are lost.
class SingleInstance final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)
public:
    enum class Outcome { First, AnotherRuns };

    // The key is made per user, so that another user's client neither receives nor swallows this one's start.
    explicit SingleInstance(const QString &baseKey = QStringLiteral("VerdoClientAcc"), QObject *parent = nullptr);

    // Decides whether this copy runs. When another copy answers it has been asked to show itself.
    Outcome claim();
    QString key() const { return m_key; }
    // The running copy's socket; empty without a private runtime folder.
    QString socketPath() const { return m_socketPath; }

    static QString perUserKey(const QString &baseKey, uint userId);
    // $XDG_RUNTIME_DIR when it is this user's alone, else a folder made for the purpose in the user's cache
    // folder; empty when neither is owned by this user with mode 0700.
    static QString privateRuntimeDir();

    // How long a later start tries to hand its request over, and how long the running copy waits for it.
    static constexpr int requestTimeoutMs = 3000;

signals:
    // A later start asked this copy to show its window.
    void showRequested();

private:
    SingleInstance(const QString &key, const QString &runtimeDir, QObject *parent);
    bool askRunningCopyToShow();
    bool sendShowRequest(const QDeadlineTimer &deadline) const;
    bool lockHolderAlive() const;
    void listen();
    void acceptRequests();
    void readRequest(QLocalSocket *socket);

    QString m_key;
    QString m_socketPath;
    QLockFile m_lock;
    QLocalServer m_server;
};
