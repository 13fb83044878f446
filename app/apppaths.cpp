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
    const QString program = programDir();
    if (QFileInfo(program).isWritable())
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

} // namespace AppPaths
