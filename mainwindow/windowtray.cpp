#include "windowtray.h"

#include "logging.h"
#include "singleinstance.h"

#include <QCoreApplication>
#include <QMenu>
#include <QWidget>

WindowTray::WindowTray(QWidget *window, SingleInstance *showRequests)
    : QObject(window)
    , m_window(window)
{
    m_icon.setToolTip(QStringLiteral("Verdo云财务软件"));
    m_icon.setIcon(QIcon(QStringLiteral(":/Resource/Images/bql.png")));
    auto *menu = new QMenu(window);
    connect(menu->addAction(QStringLiteral("进入财务软件")), &QAction::triggered, this, &WindowTray::bringBack);
    connect(menu->addAction(QStringLiteral("Verdo会计学院")), &QAction::triggered, this,
            &WindowTray::academyRequested);
    connect(menu->addAction(QStringLiteral("帮助")), &QAction::triggered, this, &WindowTray::helpRequested);
    connect(menu->addAction(QStringLiteral("下载列表")), &QAction::triggered, this, &WindowTray::downloadsRequested);
    connect(menu->addAction(QStringLiteral("退出")), &QAction::triggered, this, &WindowTray::quit);
    m_icon.setContextMenu(menu);
    connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
            bringBack();
    });
    m_icon.setVisible(true);
    if (showRequests)
        connect(showRequests, &SingleInstance::showRequested, this, &WindowTray::showOnRequest);
}

WindowTray::~WindowTray() = default;

void WindowTray::putAway()
{
    // Hidden with no tray to click, the window could only come back through a second start: without a tray
    // it goes to the task bar instead.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        qCDebug(lcMainWindow) << "no tray: the window is minimised";
        m_window->showMinimized();
        return;
    }
    qCDebug(lcMainWindow) << "the window goes to the tray";
    m_window->hide();
}

void WindowTray::showOnRequest()
{
    // However it was put away (the tray, its minimise button, closing without a tray, the task bar), the window
    // comes back; one on the screen comes to the front.
    if (m_window->isHidden() || m_window->isMinimized())
        m_window->showNormal();
    m_window->raise();
    m_window->activateWindow();
}

void WindowTray::bringBack()
{
    if (m_window->isHidden())
        m_window->showNormal();
}

void WindowTray::quit()
{
    m_window->hide();
    QCoreApplication::exit(0);
}
