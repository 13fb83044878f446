#pragma once

#include <QLockFile>
#include <QSharedMemory>
#include <QString>

// Makes sure one copy of the client runs per user. A lock file in a folder only this user can use decides which
// copy runs; the running copy also owns a one-byte shared segment, into which a later start writes '1' (a show
// request) before it ends. A segment left behind by a copy that crashed or was killed is taken over. Names in
// the shared temporary folder can be taken by other users: they can never stop this user's client from
// starting, at worst its show requests.
class SingleInstance
{
public:
    enum class Outcome { First, AnotherRuns, Failed };

    // The key is made per user, so that another user's client neither receives nor swallows this one's start.
    explicit SingleInstance(const QString &baseKey = QStringLiteral("VerdoClientAcc"));

    Outcome claim();
    QSharedMemory *segment() { return &m_segment; }
    QString key() const { return m_segment.key(); }

    static QString perUserKey(const QString &baseKey, uint userId);
    // $XDG_RUNTIME_DIR when it is this user's alone, else a folder made for the purpose in the user's cache
    // folder; empty when neither is owned by this user with mode 0700.
    static QString privateRuntimeDir();

    // The segment's byte: '1' is a show request left by a later start. The running copy clears it whenever
    // its window hides and reads it, without the lock, while the window is hidden.
    // A segment this copy could not attach to carries no requests.
    static void requestShow(QSharedMemory *segment);
    static void clearShowRequest(QSharedMemory *segment);
    static bool isShowRequested(const QSharedMemory *segment);

private:
    bool signalRunningCopy();
    Outcome ownSegment();

    QLockFile m_lock;
    QSharedMemory m_segment;
};
