/*
 * Runs the tray as a child process and waits on both ends of its life. Starting doesn't block, so
 * a test has to call isReady() before it relies on the tray.
 */
#include "trayhost.h"

#include <QSystemTrayIcon>
#include <QTest>

TrayHost::TrayHost()
{
    m_process.setProgram(QStringLiteral("trayer"));
    m_process.setArguments({"--edge", "bottom", "--align", "left", "--widthtype", "pixel", "--width", "40",
                            "--heighttype", "pixel", "--height", "20", "--SetDockType", "false"});
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
}

TrayHost::~TrayHost()
{
    // Asks politely first and kills after five seconds; the second wait returns at once if the
    // process has already ended.
    m_process.terminate();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    m_process.waitForFinished(5000);
    // The next test must not meet a tray that is still going away.
    if (!QTest::qWaitFor([] { return !QSystemTrayIcon::isSystemTrayAvailable(); }, 5000))
        qWarning("the tray host is still there");
}

bool TrayHost::isReady()
{
    if (!m_process.waitForStarted(5000))
        return false;
    // A started process may not have claimed the tray yet, so this polls for up to ten seconds
    // while events are processed.
    return QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000);
}
