// The main window's ways to the download list: a tool button and a tray entry bring the list back after the
// user closed it, and the tray shows the notice of a finished download where the desktop runs no notification
// service.
#include "mainwindow.h"

#include "verdowebview.h"

void MainWindow::setUpDownloads()
{
    m_pWebView->downloads().notifier.setTrayIcon(m_pTrayIcon);
}

void MainWindow::on_toolButtonDownloads_clicked()
{
    DownloadManagerWidget &list = m_pWebView->downloads();
    list.showNormal();
    list.raise();
    list.activateWindow();
}
