/*
 * Installs a Qt message handler that stores each message and passes it on to the handler before
 * it. The handler is a plain function, so its state is static and shared by all captures. Captures
 * must therefore not overlap: a second one would clear the lines and record capture() as its own
 * predecessor.
 */
#include "logcapture.h"

#include <QLoggingCategory>
#include <QMutex>

static QMutex capturedMutex;
static QStringList captured;
static QtMessageHandler previousHandler = nullptr;

static void capture(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        // The lock ends before forwarding, so a previous handler that logs something itself
        // doesn't deadlock.
        QMutexLocker locker(&capturedMutex);
        captured << message;
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

LogCapture::LogCapture(bool withDebugLines)
    : m_withDebugLines(withDebugLines)
{
    if (m_withDebugLines)
        QLoggingCategory::setFilterRules(QStringLiteral("verdo.*.debug=true"));
    // Held across the installation, so a message from another thread waits until previousHandler
    // is set.
    QMutexLocker locker(&capturedMutex);
    captured.clear();
    previousHandler = qInstallMessageHandler(capture);
}

LogCapture::~LogCapture()
{
    if (m_withDebugLines)
        QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previousHandler);
}

QStringList LogCapture::lines() const
{
    QMutexLocker locker(&capturedMutex);
    return captured;
}

QStringList LogCapture::linesContaining(const QStringList &secrets) const
{
    QStringList hits;
    for (const QString &line : lines()) {
        for (const QString &secret : secrets) {
            // Every string contains the empty one, so empty texts are skipped. A line holding two
            // of the texts is listed twice.
            if (!secret.isEmpty() && line.contains(secret))
                hits << line;
        }
    }
    return hits;
}
