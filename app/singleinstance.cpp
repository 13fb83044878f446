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

static QString inFolder(const QString &folder, const QString &name)
{
    return folder.isEmpty() ? QString() : folder + u'/' + name;
}

SingleInstance::SingleInstance(const QString &baseKey)
    : SingleInstance(perUserKey(baseKey, ::getuid()), privateRuntimeDir())
{
}

SingleInstance::SingleInstance(const QString &key, const QString &runtimeDir)
    : m_key(key)
    , m_lock(inFolder(runtimeDir, key + QStringLiteral(".lock")))
{
    // A running copy holds the lock for days: only a dead owner makes it stale.
    m_lock.setStaleLockTime(0);
    // A native key leaves the segment without Qt's semaphore and its key files in the shared temporary folder.
    m_segment.setNativeKey(inFolder(runtimeDir, key + QStringLiteral(".segment")));
}

static void writeByte(QSharedMemory *segment, char value)
{
    if (segment->isAttached())
        static_cast<char *>(segment->data())[0] = value;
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
        qCWarning(lcApp) << "no private runtime folder: a second copy of the client may start, and show requests"
                            " may not reach this copy";
        return Outcome::First;
    }
    if (!m_lock.tryLock(0)) {
        if (m_lock.error() == QLockFile::LockFailedError) {
            signalRunningCopy();
            return Outcome::AnotherRuns;
        }
        qCWarning(lcApp).noquote() << "the single-instance lock" << m_lock.fileName()
                                   << "cannot be taken: this copy starts, show requests may not reach this copy";
        return Outcome::First;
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
