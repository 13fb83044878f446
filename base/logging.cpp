#include "logging.h"

#include <QMutex>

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

namespace {

QMutex droppedWarningLock;
QString droppedWarning;
QtMessageHandler handlerBeforeDropping = nullptr;

void dropWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker locker(&droppedWarningLock);
        if (type == QtWarningMsg && message.trimmed() == droppedWarning)
            return;
    }
    handlerBeforeDropping(type, context, message);
}

} // namespace

void runWithoutWarning(const QString &warning, const std::function<void()> &action)
{
    {
        QMutexLocker locker(&droppedWarningLock);
        droppedWarning = warning;
    }
    handlerBeforeDropping = qInstallMessageHandler(dropWarning);
    action();
    qInstallMessageHandler(handlerBeforeDropping);
}
