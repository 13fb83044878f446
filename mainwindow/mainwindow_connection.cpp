// The main window while the session's connection fails: a notice with a retry in the page area, and the end of
// a session the server no longer accepts.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "logging.h"
#include "verdoservice.h"
#include "verdowebview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

void MainWindow::setUpConnectingPanel()
{
    m_pConnectingPanel = new QWidget(this);
    m_pConnectingPanel->setObjectName(QStringLiteral("connectingPanel"));
    auto *layout = new QHBoxLayout(m_pConnectingPanel);
    auto *text = new QLabel(QStringLiteral("正在连接服务器…"), m_pConnectingPanel);
    text->setObjectName(QStringLiteral("labelConnecting"));
    auto *retry = new QPushButton(QStringLiteral("重试"), m_pConnectingPanel);
    retry->setObjectName(QStringLiteral("btnRetryConnect"));
    retry->setAutoDefault(false);
    layout->addStretch();
    layout->addWidget(text);
    layout->addWidget(retry);
    layout->addStretch();
    connect(retry, &QPushButton::clicked, this, [this] {
        if (m_pService)
            m_pService->retryNow();
    });
    // Above the page, under the title strip and its line.
    ui->verticalLayoutRight->insertWidget(2, m_pConnectingPanel);
    m_pConnectingPanel->hide();
}

void MainWindow::showConnecting(bool connecting)
{
    m_pConnectingPanel->setVisible(connecting);
}

void MainWindow::endSession()
{
    qCInfo(lcMainWindow) << "session ended by the server";
    hide();
    emit sessionEnded();
}

void MainWindow::attachService(VerdoService *service)
{
    m_pService = service;
    connect(m_pWebView, &VerdoWebView::bearerRefused, service, &VerdoService::refreshAfterRefusal);
    connect(service, &VerdoService::tokenRefreshed, m_pWebView, &VerdoWebView::reloadWithNewToken);
}

void MainWindow::signOut()
{
    qCInfo(lcMainWindow) << "signing out";
    hide();
    // Whoever signs in next on this computer finds nothing of this user's in the browser.
    m_pWebView->clearBrowsingData([this] { emit signedOut(); });
}
