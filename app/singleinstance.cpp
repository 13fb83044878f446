#include "singleinstance.h"

#include <QDir>
#include <QStandardPaths>

#include <unistd.h>

QString SingleInstance::perUserKey(const QString &baseKey, uint userId)
{
    return baseKey + u'-' + QString::number(userId);
}

static QString lockFilePath(const QString &key)
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + u'/' + key + QStringLiteral(".lock");
}

SingleInstance::SingleInstance(const QString &baseKey)
    : m_lock(lockFilePath(perUserKey(baseKey, ::getuid())))
    , m_segment(perUserKey(baseKey, ::getuid()))
{
    // A running copy holds the lock for days: only a dead owner makes it stale.
    m_lock.setStaleLockTime(0);
}

static void writeByte(QSharedMemory *segment, char value)
{
    segment->lock();
    static_cast<char *>(segment->data())[0] = value;
    segment->unlock();
}

void SingleInstance::requestShow(QSharedMemory *segment)
{
    writeByte(segment, '1');
}

void SingleInstance::clearShowRequest(QSharedMemory *segment)
{
    writeByte(segment, '0');
}

bool SingleInstance::isShowRequested(const QSharedMemory *segment)
{
    return static_cast<const char *>(segment->constData())[0] == '1';
}

bool SingleInstance::signalRunningCopy()
{
    if (!m_segment.attach(QSharedMemory::ReadWrite))
        return false;
    requestShow(&m_segment);
    m_segment.detach();
    return true;
}

SingleInstance::Outcome SingleInstance::claim()
{
    if (!m_lock.tryLock(0)) {
        if (m_lock.error() == QLockFile::LockFailedError) {
            signalRunningCopy();
            return Outcome::AnotherRuns;
        }
        return Outcome::Failed;
    }
    // We own the lock, so any segment under our key was left behind by a copy that died. Detaching the
    // last attachment removes it on Unix; then a fresh one is made.
    if (m_segment.attach(QSharedMemory::ReadWrite))
        m_segment.detach();
    if (!m_segment.create(1, QSharedMemory::ReadWrite)) {
        // Still there (somebody else is attached to it): reuse it with a cleared byte.
        if (!m_segment.attach(QSharedMemory::ReadWrite))
            return Outcome::Failed;
    }
    writeByte(&m_segment, '\0');
    return Outcome::First;
}
