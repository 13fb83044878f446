#include "apppaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace AppPaths {

QString programDir()
{
    return QCoreApplication::applicationDirPath();
}

QString dataDir()
{
    // A copy installed under /usr (started as root, its folder would even be writable) keeps its files per user.
    const QString program = programDir();
    if (QFileInfo(program).isWritable() && !program.startsWith(QStringLiteral("/usr/")))
        return program;
    const QString perUser = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(perUser);
    return perUser;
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
    return dataDir() + QStringLiteral("/browserCache");
}

QString sessionModulePath()
{
    const QString beside = programDir() + QStringLiteral("/VerdoSession.so");
    if (QFileInfo::exists(beside))
        return beside;
    return QDir(programDir() + QStringLiteral("/../lib/VerdoClientAcc")).absoluteFilePath(QStringLiteral("VerdoSession.so"));
}

} // namespace AppPaths
