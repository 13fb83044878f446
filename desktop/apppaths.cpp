#include "apppaths.h"

#include "logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AppPaths {

namespace {

QString ensured(const QString &dir)
{
    QDir().mkpath(dir);
    return dir;
}

QString perUser(QStandardPaths::StandardLocation location)
{
    return QStandardPaths::writableLocation(location);
}

// An XDG base folder: relative values are invalid by the base-directory rules and are ignored.
QString xdgHome(const char *variable, const QString &underHome)
{
    const QString base = qEnvironmentVariable(variable);
    return QDir::isAbsolutePath(base) ? base : QDir::homePath() + u'/' + underHome;
}

} // namespace

QString programDir()
{
    return QCoreApplication::applicationDirPath();
}

bool isPortable(const QString &programDir)
{
    // A copy installed under /usr (started as root, its folder would even be writable) keeps its files per user.
    return QFileInfo(programDir).isWritable() && !programDir.startsWith(QStringLiteral("/usr/"));
}

QString dataDir()
{
    const QString program = programDir();
    return isPortable(program) ? program : ensured(perUser(QStandardPaths::AppConfigLocation));
}

QString cacheDir()
{
    const QString program = programDir();
    return isPortable(program) ? program : ensured(perUser(QStandardPaths::CacheLocation));
}

QString stateDir()
{
    return ensured(xdgHome("XDG_STATE_HOME", QStringLiteral(".local/state")) + QStringLiteral("/VerdoClientAcc"));
}

QString configHome()
{
    return xdgHome("XDG_CONFIG_HOME", QStringLiteral(".config"));
}

QString preferencesPath()
{
    // QSettings makes the folder when it first writes.
    return configHome() + QStringLiteral("/VerdoClientAcc/preferences.ini");
}

QString settingsIniPath()
{
    return programDir() + QStringLiteral("/settings.ini");
}

QString updaterPath()
{
    return programDir() + QStringLiteral("/VerdoClientUpdater");
}

QString browserCacheDir()
{
    return cacheDir() + QStringLiteral("/browserCache");
}

QString engineStorageDir()
{
    return engineStorageDir(programDir());
}

QString engineStorageDir(const QString &programDir)
{
    return (isPortable(programDir) ? programDir : userDataDir()) + QStringLiteral("/engine");
}

QString sessionModulePath()
{
    const QString beside = programDir() + QStringLiteral("/VerdoSession.so");
    if (QFileInfo::exists(beside))
        return beside;
    return QDir(programDir() + QStringLiteral("/../lib/VerdoClientAcc/modules"))
        .absoluteFilePath(QStringLiteral("VerdoSession.so"));
}

QString dictionariesDir()
{
    const QString beside = programDir() + QStringLiteral("/qtwebengine_dictionaries");
    if (QFileInfo(beside).isDir())
        return beside;
    return QDir(programDir() + QStringLiteral("/../share/VerdoClientAcc/qtwebengine_dictionaries")).absolutePath();
}

QString userDataDir()
{
    return perUser(QStandardPaths::GenericDataLocation) + QStringLiteral("/VerdoClientAcc");
}

QString earlierUserDataDir()
{
    return userDataDir();
}

namespace {

enum class Kind { Missing, File, Folder, Other };

// What is at the path itself: a link is Other, whatever it points to.
Kind kindOf(const QString &path)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return errno == ENOENT ? Kind::Missing : Kind::Other;
    if (S_ISREG(info.st_mode))
        return Kind::File;
    return S_ISDIR(info.st_mode) ? Kind::Folder : Kind::Other;
}

void leaveInPlace(const QString &path)
{
    qCWarning(lcApp).noquote() << "left in place, not a plain file or folder of the program's:" << path;
}

// Across file systems the content is copied from the opened file: the name is never opened twice, a link is
// never followed and a FIFO never waited on.
bool copyAcross(const QString &from, const QString &to)
{
    const int source = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat info;
    if (source < 0)
        return false;
    QFile in;
    if (::fstat(source, &info) != 0 || !S_ISREG(info.st_mode)
        || !in.open(source, QIODevice::ReadOnly, QFile::AutoCloseHandle)) {
        ::close(source);
        return false;
    }
    const int target =
        ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    QFile out;
    if (target < 0 || !out.open(target, QIODevice::WriteOnly, QFile::AutoCloseHandle)) {
        if (target >= 0)
            ::close(target);
        return false;
    }
    const QByteArray content = in.readAll();
    if (out.write(content) != content.size() || !out.flush()) {
        out.close();
        QFile::remove(to);
        return false;
    }
    return QFile::remove(from);
}

bool moveSettingsFile(const QString &from, const QString &to)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    return errno == EXDEV && copyAcross(from, to);
}

} // namespace

bool moveEarlierUserFiles(const QString &earlierDir, const QString &settingsDir)
{
    // Only what lstat shows as the program's own plain files and folders is touched: a link would lead the
    // move or the removal to files elsewhere, and opening a FIFO would wait for ever.
    switch (kindOf(earlierDir)) {
    case Kind::Missing:
        return false;
    case Kind::Folder:
        break;
    default:
        leaveInPlace(earlierDir);
        return false;
    }
    const QString earlierSettings = earlierDir + QStringLiteral("/VerdoApp.dat");
    const QString settings = settingsDir + QStringLiteral("/VerdoApp.dat");
    bool moved = false;
    const Kind settingsKind = kindOf(earlierSettings);
    if (settingsKind == Kind::File && kindOf(settings) == Kind::Missing) {
        moved = moveSettingsFile(earlierSettings, settings);
        if (moved)
            qCInfo(lcApp).noquote() << "settings moved to" << settings;
        else
            qCWarning(lcApp).noquote() << "cannot move the settings file" << earlierSettings << "to" << settings;
    } else if (settingsKind != Kind::Missing && settingsKind != Kind::File) {
        leaveInPlace(earlierSettings);
    }
    for (const QString &leftover : {QStringLiteral("browserCache"), QStringLiteral("Tmp")}) {
        const QString path = earlierDir + u'/' + leftover;
        const Kind kind = kindOf(path);
        // removeRecursively does not descend into linked folders; it removes the links themselves.
        if (kind == Kind::Folder)
            QDir(path).removeRecursively();
        else if (kind != Kind::Missing)
            leaveInPlace(path);
    }
    // The folder goes once it holds nothing of the user's.
    QDir().rmdir(earlierDir);
    return moved;
}

} // namespace AppPaths
