#pragma once

#include <QString>

// Where the "Save as" dialog starts for a download. The server names the file; its name must not choose the
// folder or hide the file.
namespace DownloadName {

// The server's name reduced to a plain file name: no folder parts, no control characters or double quotes, no
// leading dots or spaces, at most maxLength characters (the extension kept); "download" when nothing is left.
QString cleanFileName(const QString &serverName);
constexpr qsizetype maxLength = 120;

// The folder downloads are offered in: the "downfoler" setting when set, else the desktop's download folder.
QString folder(const QString &downloadFolderSetting);

// The cleaned name inside that folder.
QString proposedPath(const QString &downloadFolderSetting, const QString &serverName);

// The path the "Save as" dialog ended with, its name cleaned the same way: the dialog can still end with a
// hidden name. The folder stays the user's choice. Empty when declined.
QString cleanChosenPath(const QString &chosenPath);

} // namespace DownloadName
