/*
 * Builds the path a save dialog starts from and repairs the path it returns, passing both file
 * names through the same cleaning.
 */
#include "downloadname.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace DownloadName {

QString cleanFileName(const QString &serverName)
{
    // Without a separator both searches give -1, so the cut starts at 0 and the whole name stays.
    QString name = serverName.mid(qMax(serverName.lastIndexOf(u'/'), serverName.lastIndexOf(u'\\')) + 1);
    // Qt's file dialog reads quoted parts of a typed name as separate names: `a ".profile"` would save as
    // ".profile".
    name.removeIf([](QChar c) {
        return c == u'"' || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
    });
    // Dots and spaces go in one loop because they can alternate: ". .x" becomes "x".
    qsizetype start = 0;
    while (start < name.size() && (name.at(start) == u'.' || name.at(start).isSpace()))
        ++start;
    name = name.mid(start).trimmed();
    if (name.size() > maxLength) {
        const QString suffix = QFileInfo(name).suffix().left(16);
        // The 1 is the dot: with suffix "pdf", 120 - 3 - 1 = 116 characters stay and the result is
        // exactly 120 long.
        const qsizetype kept = suffix.isEmpty() ? maxLength : maxLength - suffix.size() - 1;
        name = suffix.isEmpty() ? name.left(kept) : name.left(kept) + u'.' + suffix;
    }
    return name.isEmpty() ? QStringLiteral("download") : name;
}

QString folder(const QString &downloadFolderSetting)
{
    return downloadFolderSetting.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)
                                           : downloadFolderSetting;
}

QString proposedPath(const QString &downloadFolderSetting, const QString &serverName)
{
    return QDir(folder(downloadFolderSetting)).filePath(cleanFileName(serverName));
}

QString cleanChosenPath(const QString &chosenPath)
{
    // Without this check a declined dialog would come back as a path ending in "download".
    if (chosenPath.isEmpty())
        return {};
    const QFileInfo chosen(chosenPath);
    return QDir(chosen.absolutePath()).filePath(cleanFileName(chosen.fileName()));
}

} // namespace DownloadName
