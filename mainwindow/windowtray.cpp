#include "windowtray.h"

#include "logging.h"
#include "singleinstance.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QWidget>

WindowTray::WindowTray(QWidget *window, QSharedMemory *showRequests)
    : QObject(window)
    , m_window(window)
    , m_showRequests(showRequests)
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

    m_showPoll.setInterval(1000);
    m_showPoll.setTimerType(Qt::CoarseTimer);
    connect(&m_showPoll, &QTimer::timeout, this, &WindowTray::pollShowRequest);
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
    watchForShowRequests();
}

void WindowTray::watchForShowRequests()
{
    // A request left while the window was on the screen is forgotten.
    if (m_showRequests)
        SingleInstance::clearShowRequest(m_showRequests);
    m_showPoll.start();
}

bool WindowTray::eventFilter(QObject *watched, QEvent *event)
{
    // However it was minimised (its button, closing without a tray, the task bar), a second start brings the
    // window back as it does a hidden one.
    if (watched == m_window && event->type() == QEvent::WindowStateChange && m_window->isMinimized()
        && !m_showPoll.isActive())
        watchForShowRequests();
    return false;
}

void WindowTray::pollShowRequest()
{
    // Back on the screen by other means (the tray, the task bar): there is nothing left to wait for.
    if (!m_window->isHidden() && !m_window->isMinimized()) {
        m_showPoll.stop();
        return;
    }
    if (m_showRequests && SingleInstance::isShowRequested(m_showRequests)) {
        m_showPoll.stop();
        m_window->showNormal();
        m_window->raise();
        m_window->activateWindow();
    }
}

void WindowTray::bringBack()
{
    if (m_window->isHidden())
        m_window->showNormal();
}

void WindowTray::quit()
{
    m_showPoll.stop();
    m_window->hide();
    QCoreApplication::exit(0);
}
