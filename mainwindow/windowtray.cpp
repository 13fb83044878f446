#include "windowtray.h"

#include "logging.h"
#include "singleinstance.h"

#include <QCoreApplication>
#include <QEvent>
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
        connect(showRequests, &SingleInstance::showRequested, this, &WindowTray::bringBack);
    window->installEventFilter(this);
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

void WindowTray::bringBack()
{
    // However it was put away (the tray, its minimise button, closing without a tray, the task bar), the window
    // comes back as it was; one on the screen comes to the front.
    const Qt::WindowStates kept = m_window->windowState() | m_stateAtHide;
    m_window->setWindowState((kept & ~Qt::WindowMinimized) | Qt::WindowActive);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void WindowTray::quit()
{
    m_window->hide();
    QCoreApplication::exit(0);
}

bool WindowTray::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return false;
    if (event->type() == QEvent::Hide)
        m_stateAtHide = m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
    else if (event->type() == QEvent::Show)
        m_stateAtHide = {};
    return false;
}
