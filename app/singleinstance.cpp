#include "singleinstance.h"

#include "logging.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

QString SingleInstance::perUserKey(const QString &baseKey, uint userId)
{
    return baseKey + u'-' + QString::number(userId);
}

static bool isPrivateFolder(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode)
           && info.st_uid == ::geteuid() && (info.st_mode & 0777) == 0700;
}

QString SingleInstance::privateRuntimeDir()
{
    const QString fromEnvironment = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!fromEnvironment.isEmpty() && isPrivateFolder(fromEnvironment))
        return fromEnvironment;
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    const QString own = cache + QStringLiteral("/VerdoClientAcc-runtime");
    if (QDir().mkpath(cache))
        ::mkdir(QFile::encodeName(own).constData(), 0700);
    return isPrivateFolder(own) ? own : QString();
}

static QString lockFilePath(const QString &key)
{
    const QString dir = SingleInstance::privateRuntimeDir();
    return dir.isEmpty() ? QString() : dir + u'/' + key + QStringLiteral(".lock");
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
    if (!segment->isAttached())
        return;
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
    return segment->isAttached() && static_cast<const char *>(segment->constData())[0] == '1';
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
    if (m_lock.fileName().isEmpty()) {
        qCWarning(lcApp) << "no private runtime folder: a second copy of the client may start";
        return ownSegment();
    }
    if (!m_lock.tryLock(0)) {
        if (m_lock.error() == QLockFile::LockFailedError) {
            signalRunningCopy();
            return Outcome::AnotherRuns;
        }
        return Outcome::Failed;
    }
    return ownSegment();
}

SingleInstance::Outcome SingleInstance::ownSegment()
{
    // We own the lock, so any segment under our key was left behind by a copy that died. Detaching the
    // last attachment removes it on Unix; then a fresh one is made.
    if (m_segment.attach(QSharedMemory::ReadWrite))
        m_segment.detach();
    if (!m_segment.create(1, QSharedMemory::ReadWrite) && !m_segment.attach(QSharedMemory::ReadWrite)) {
        // The lock has decided: this copy runs, only later starts cannot ask it to show itself.
        qCWarning(lcApp).noquote() << "show requests may not reach this copy: the shared segment"
                                   << m_segment.nativeKey() << "is not ours:" << m_segment.errorString();
        return Outcome::First;
    }
    writeByte(&m_segment, '\0');
    return Outcome::First;
}
