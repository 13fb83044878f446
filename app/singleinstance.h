#pragma once

#include <QLockFile>
#include <QSharedMemory>
#include <QString>

// Makes sure one copy of the client runs per user. The running copy owns a one-byte shared segment; a later
// start writes '1' into it (a show request) and ends. A lock file held by the running copy tells a live owner
// from a segment left behind by a copy that crashed or was killed, which is then taken over.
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

    // The segment's byte: '1' is a show request left by a later start. The running copy clears it whenever
    // its window hides and reads it, without the lock, while the window is hidden.
    static void requestShow(QSharedMemory *segment);
    static void clearShowRequest(QSharedMemory *segment);
    static bool isShowRequested(const QSharedMemory *segment);

private:
    bool signalRunningCopy();

    QLockFile m_lock;
    QSharedMemory m_segment;
};
