// The main window's tray icon and show requests: closing hides the window to the tray (or minimises it where
// the desktop has no tray), and while it is hidden or minimised a later start of the program asks for it back
// through the single-instance segment.
#include "mainwindow.h"

#include "globaldata.h"
#include "logging.h"
#include "singleinstance.h"

#include <QCoreApplication>
#include <QMenu>
#include <QTimerEvent>

void MainWindow::createTrayIcon()
{
    m_pTrayIcon = new QSystemTrayIcon();
    m_pTrayIcon->setToolTip(QStringLiteral("Verdo云财务软件"));
    m_pTrayIcon->setIcon(QIcon(QStringLiteral(":/Resource/Images/bql.png")));
    auto *trayMenu = new QMenu(this);
    connect(trayMenu->addAction(QStringLiteral("进入财务软件")), &QAction::triggered, this, &MainWindow::on_toShow);
    connect(trayMenu->addAction(QStringLiteral("Verdo会计学院")), &QAction::triggered, this,
            &MainWindow::on_toolButtonSchool_clicked);
    connect(trayMenu->addAction(QStringLiteral("帮助")), &QAction::triggered, this,
            &MainWindow::on_toolButtonHelp_clicked);
    connect(trayMenu->addAction(QStringLiteral("下载列表")), &QAction::triggered, this,
            &MainWindow::on_toolButtonDownloads_clicked);
    connect(trayMenu->addAction(QStringLiteral("退出")), &QAction::triggered, this, &MainWindow::on_toExitApp);
    m_pTrayIcon->setContextMenu(trayMenu);
    connect(m_pTrayIcon, &QSystemTrayIcon::activated, this, &MainWindow::onSystemTrayIconClicked);
    m_pTrayIcon->setVisible(true);
}

void MainWindow::startShowPoll()
{
    stopShowPoll();
    m_showPollTimerId = startTimer(m_timings.showPollMs, Qt::CoarseTimer);
}

void MainWindow::stopShowPoll()
{
    if (m_showPollTimerId == 0)
        return;
    killTimer(m_showPollTimerId);
    m_showPollTimerId = 0;
}

void MainWindow::on_btnExitW_clicked()
{
    // Hidden with no tray to click, the window could only come back through a second start: without a tray
    // it goes to the task bar instead.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        qCDebug(lcMainWindow) << "no tray: the window is minimised";
        showMinimized();
        return;
    }
    qCDebug(lcMainWindow) << "the window goes to the tray";
    hide();
    watchForShowRequests();
}

void MainWindow::watchForShowRequests()
{
    if (QSharedMemory *segment = m_pGlobalData->m_pSharedMemory)
        SingleInstance::clearShowRequest(segment);
    startShowPoll();
}

void MainWindow::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // However it was minimised (its button, closing without a tray, the task bar), a second start brings the
    // window back as it does a hidden one.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && m_showPollTimerId == 0)
        watchForShowRequests();
}

void MainWindow::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_showPollTimerId) {
        QDialog::timerEvent(event);
        return;
    }
    stopShowPoll();
    // Back on the screen by other means (the tray, the task bar): there is nothing left to wait for.
    if (!isHidden() && !isMinimized())
        return;
    const QSharedMemory *segment = m_pGlobalData->m_pSharedMemory;
    if (segment && SingleInstance::isShowRequested(segment)) {
        showNormal();
        raise();
        activateWindow();
        return;
    }
    startShowPoll();
}

void MainWindow::onSystemTrayIconClicked(QSystemTrayIcon::ActivationReason reason)
{
    if ((reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger) && isHidden())
        showNormal();
}

void MainWindow::on_toShow()
{
    if (isHidden())
        showNormal();
}

void MainWindow::on_toExitApp()
{
    qCDebug(lcMainWindow) << "on_toExitApp";
    stopShowPoll();
    close();
    QCoreApplication::exit(0);
}
