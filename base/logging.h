#pragma once

#include <QLoggingCategory>

#include <functional>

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

// Runs action with one warning left out of the log: a line Qt prints, word for word, about a situation the
// program chose on purpose. Every other message goes out as before.
void runWithoutWarning(const QString &warning, const std::function<void()> &action);
