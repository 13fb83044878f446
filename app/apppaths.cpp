/*
 * Works out the paths of the program's files from one decision: a portable copy keeps what it
 * writes in its own folder, any other copy in the user's config and cache folders. The decision is
 * made again on each call, with no state kept in between. The config and cache paths contain the
 * application's name, so the application object must exist and be named before they are asked for.
 */
#include "apppaths.h"

#include "logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace AppPaths {

namespace {

// The path comes back even when the folder could not be made; the caller notices only on using it.
QString ensured(const QString &dir)
{
    QDir().mkpath(dir);
    return dir;
}

QString perUser(QStandardPaths::StandardLocation location)
{
    return QStandardPaths::writableLocation(location);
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

QString tmpDir()
{
    return cacheDir() + QStringLiteral("/Tmp");
}

QString sessionModulePath()
{
    const QString beside = programDir() + QStringLiteral("/VerdoSession.so");
    if (QFileInfo::exists(beside))
        return beside;
    // A program in /usr/bin gives /usr/bin/../lib/VerdoClientAcc/modules/VerdoSession.so; whether
    // that file exists is not checked here.
    return QDir(programDir() + QStringLiteral("/../lib/VerdoClientAcc/modules"))
        .absoluteFilePath(QStringLiteral("VerdoSession.so"));
}

QString earlierUserDataDir()
{
    // The generic location carries no application name, so the folder is appended by hand.
    return perUser(QStandardPaths::GenericDataLocation) + QStringLiteral("/VerdoClientAcc");
}

bool moveEarlierUserFiles(const QString &earlierDir, const QString &settingsDir)
{
    const QString earlierSettings = earlierDir + QStringLiteral("/VerdoApp.dat");
    const QString settings = settingsDir + QStringLiteral("/VerdoApp.dat");
    bool moved = false;
    // Settings already at the new place win: the earlier file then stays, and its folder with it,
    // as rmdir() removes only an empty one.
    if (QFileInfo::exists(earlierSettings) && !QFileInfo::exists(settings)) {
        QDir().mkpath(settingsDir);
        moved = QFile::rename(earlierSettings, settings);
        if (moved)
            qCInfo(lcApp).noquote() << "settings moved to" << settings;
        else
            qCWarning(lcApp).noquote() << "cannot move the settings file" << earlierSettings << "to" << settings;
    }
    for (const QString &leftover : {QStringLiteral("browserCache"), QStringLiteral("Tmp")})
        QDir(earlierDir + u'/' + leftover).removeRecursively();
    // The folder goes once it holds nothing of the user's.
    QDir().rmdir(earlierDir);
    return moved;
}

} // namespace AppPaths
