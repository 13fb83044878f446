#pragma once

#include <QLoggingCategory>

// One logging category per subsystem; the messages are the system's fixed log texts.
Q_DECLARE_LOGGING_CATEGORY(lcApp)
Q_DECLARE_LOGGING_CATEGORY(lcLogin)
Q_DECLARE_LOGGING_CATEGORY(lcService)
Q_DECLARE_LOGGING_CATEGORY(lcBrowser)
Q_DECLARE_LOGGING_CATEGORY(lcMainWindow)
Q_DECLARE_LOGGING_CATEGORY(lcDownloads)
Q_DECLARE_LOGGING_CATEGORY(lcDialogs)
Q_DECLARE_LOGGING_CATEGORY(lcStartup)

// One of the categories above, as the qC* macros take it (lcService, not lcService()).
using LogCategory = const QLoggingCategory &(*)();

// Verbose (--verbose): every category's debug output and the browser engine's start report; otherwise neither.
// QT_LOGGING_RULES still has the last word.
void setUpLogging(bool verbose);
