#pragma once

#include <QLockFile>
#include <QSharedMemory>
#include <QString>

// Makes sure one copy of the client runs per user. A lock file in a folder only this user can use decides which
// copy runs; the running copy also owns a one-byte shared segment, keyed to a file in that folder, into which a
// later start writes '1' (a show request) before it ends. A segment left behind by a copy that crashed or was
// killed is taken over. Nothing lives in the shared temporary folder, where other users could take the names,
// and nothing is waited for: the segment's semaphore, which another user could hold at 0, is never used. When
// no private folder or segment can be had the client still starts; only show requests are lost.
class SingleInstance
{
public:
    enum class Outcome { First, AnotherRuns };

    // The key is made per user, so that another user's client neither receives nor swallows this one's start.
    explicit SingleInstance(const QString &baseKey = QStringLiteral("VerdoClientAcc"));

    Outcome claim();
    QSharedMemory *segment() { return &m_segment; }
    QString key() const { return m_key; }
    // The file the segment is keyed to; empty without a private runtime folder.
    QString segmentKeyFile() const { return m_segment.nativeKey(); }

    static QString perUserKey(const QString &baseKey, uint userId);
    // $XDG_RUNTIME_DIR when it is this user's alone, else a folder made for the purpose in the user's cache
    // folder; empty when neither is owned by this user with mode 0700.
    static QString privateRuntimeDir();

    // The segment's byte: '1' is a show request left by a later start. The running copy clears it whenever
    // its window hides and reads it while the window is hidden. A one-byte write needs no lock, and the
    // segment's lock would wait without a time-out. A segment this copy could not attach to carries no requests.
    static void requestShow(QSharedMemory *segment);
    static void clearShowRequest(QSharedMemory *segment);
    static bool isShowRequested(const QSharedMemory *segment);

private:
    SingleInstance(const QString &key, const QString &runtimeDir);
    bool signalRunningCopy();
    Outcome ownSegment();

    QString m_key;
    QLockFile m_lock;
    QSharedMemory m_segment;
};
