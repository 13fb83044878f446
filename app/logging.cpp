#include "logging.h"

// Debug output is off unless asked for (--verbose, or QT_LOGGING_RULES such as "verdo.*.debug=true");
// information and warnings always go out.

Q_LOGGING_CATEGORY(lcApp, "verdo.app", QtInfoMsg)
Q_LOGGING_CATEGORY(lcLogin, "verdo.login", QtInfoMsg)
Q_LOGGING_CATEGORY(lcService, "verdo.service", QtInfoMsg)
Q_LOGGING_CATEGORY(lcBrowser, "verdo.browser", QtInfoMsg)
Q_LOGGING_CATEGORY(lcMainWindow, "verdo.mainwindow", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDownloads, "verdo.downloads", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDialogs, "verdo.dialogs", QtInfoMsg)
Q_LOGGING_CATEGORY(lcStartup, "verdo.startup", QtInfoMsg)

void enableDebugOutput()
{
    QLoggingCategory::setFilterRules(QStringLiteral("verdo.*.debug=true"));
}
