/*
 * Redirects the home and XDG folders through environment variables, so it must be constructed
 * before anything looks those paths up; the XDG folders themselves aren't created here.
 */
#include "privatehome.h"

#include <QFile>

PrivateHome::PrivateHome()
{
    qputenv("HOME", QFile::encodeName(path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(filePath(QStringLiteral(".config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(filePath(QStringLiteral(".local/share"))));
    qputenv("XDG_STATE_HOME", QFile::encodeName(filePath(QStringLiteral(".local/state"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(filePath(QStringLiteral(".cache"))));
}
