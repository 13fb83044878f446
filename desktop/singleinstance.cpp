#include "singleinstance.h"

#include "logging.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

// What a later start sends; anything else on the socket is no request.
constexpr char showRequest[] = "show\n";
constexpr qint64 showRequestSize = sizeof(showRequest) - 1;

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

SingleInstance::SingleInstance(const QString &baseKey, QObject *parent)
    : SingleInstance(perUserKey(baseKey, ::getuid()), privateRuntimeDir(), parent)
{
}

SingleInstance::SingleInstance(const QString &key, const QString &runtimeDir, QObject *parent)
    : QObject(parent)
    , m_key(key)
    , m_socketPath(inFolder(runtimeDir, key + QStringLiteral(".socket")))
    , m_lock(inFolder(runtimeDir, key + QStringLiteral(".lock")))
{
    // A running copy holds the lock for days: only a dead owner makes it stale.
    m_lock.setStaleLockTime(0);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptRequests);
}

static QString lockFailure(QLockFile::LockError error)
{
    switch (error) {
    case QLockFile::LockFailedError:
        return QStringLiteral("held by a copy that does not answer, or a dead copy's lock that cannot be replaced");
    case QLockFile::PermissionError:
        return QStringLiteral("permission denied");
    default:
        return QStringLiteral("it cannot be written");
    }
}

SingleInstance::Outcome SingleInstance::claim()
{
    if (m_socketPath.isEmpty()) {
        qCWarning(lcApp) << "no private runtime folder: a second copy of the client may start, and show requests"
                            " may not reach this copy";
        return Outcome::First;
    }
    // Qt reports a lock as held also when its dead owner's file cannot be replaced (a full disk): only a copy
    // that answers runs, one that started without the lock as well.
    const bool locked = m_lock.tryLock(0);
    if (askRunningCopyToShow())
        return Outcome::AnotherRuns;
    if (!locked)
        qCWarning(lcApp).noquote() << QStringLiteral("the single-instance lock %1 cannot be taken (%2) and no copy "
                                                     "answers: this copy starts, a second copy of the client may "
                                                     "start as well")
                                          .arg(m_lock.fileName(), lockFailure(m_lock.error()));
    listen();
    return Outcome::First;
}

bool SingleInstance::askRunningCopyToShow()
{
    const QDeadlineTimer deadline(requestTimeoutMs);
    // A copy that has just taken the lock may not listen yet; a lock whose owner is gone has nobody to wait for.
    while (!sendShowRequest(deadline)) {
        if (m_lock.isLocked() || !lockHolderAlive() || deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

bool SingleInstance::sendShowRequest(const QDeadlineTimer &deadline) const
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(deadline.remainingTime()))
        return false;
    socket.write(showRequest, showRequestSize);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(deadline.remainingTime()))
            return false;
    }
    return true;
}

bool SingleInstance::lockHolderAlive() const
{
    qint64 pid = 0;
    QString host;
    QString application;
    return m_lock.getLockInfo(&pid, &host, &application) && host == QSysInfo::machineHostName() && pid > 0
           && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

void SingleInstance::listen()
{
    // No copy answered, so a socket file left there is a dead copy's.
    QLocalServer::removeServer(m_socketPath);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(m_socketPath))
        qCWarning(lcApp).noquote() << "show requests may not reach this copy: the socket" << m_socketPath
                                   << "cannot be listened on:" << m_server.errorString();
}

void SingleInstance::acceptRequests()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A peer that never sends its request is not waited for.
        QTimer::singleShot(requestTimeoutMs, socket, &QObject::deleteLater);
    }
}

void SingleInstance::readRequest(QLocalSocket *socket)
{
    if (socket->bytesAvailable() < showRequestSize)
        return;
    const bool asked = socket->read(showRequestSize) == showRequest;
    socket->deleteLater();
    if (asked)
        emit showRequested();
}
