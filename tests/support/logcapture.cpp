#include "logcapture.h"

#include <QMutex>

static QMutex capturedMutex;
static QStringList captured;
static QtMessageHandler previousHandler = nullptr;

static void capture(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker locker(&capturedMutex);
        captured << message;
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

LogCapture::LogCapture()
{
    QMutexLocker locker(&capturedMutex);
    captured.clear();
    previousHandler = qInstallMessageHandler(capture);
}

LogCapture::~LogCapture()
{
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
            if (!secret.isEmpty() && line.contains(secret))
                hits << line;
        }
    }
    return hits;
}
