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

void setUpLogging(bool verbose)
{
    // Qt WebEngine reports its OpenGL set-up and switches at every start, some fifteen lines in
    // "qt.webenginecontext": worth reading when the page does not draw, noise on every other start.
    QLoggingCategory::setFilterRules(verbose ? QStringLiteral("verdo.*.debug=true")
                                             : QStringLiteral("qt.webenginecontext.info=false"));
}
