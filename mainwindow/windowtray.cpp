/*
 * Keeps a window reachable while it is hidden. The constructor wires the icon, its menu and the
 * window's events together; the menu entries either act on the window or go out as signals for
 * others to answer. Every hide of the window passes through eventFilter(), which notes its state
 * in m_stateAtHide, and bringBack() joins that note with the current state before it shows the
 * window.
 */
#include "windowtray.h"

#include "logging.h"
#include "singleinstance.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QWidget>

namespace {

const QString trayToolTip = QStringLiteral("Verdo云财务软件");

// The icon with a red disc in its top-right quarter that holds the count ("99+" above 99).
QIcon withBadge(const QIcon &icon, int count)
{
    constexpr int side = 64;
    QPixmap picture = icon.pixmap(side, side);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // With side 64 the disc covers x from 25.6 to 64 and y from 0 to 38.4, leaving the lower left
    // of the picture visible.
    const QRectF disc(side * 0.4, 0, side * 0.6, side * 0.6);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xd9, 0x1e, 0x18));
    painter.drawEllipse(disc);
    const QString text = count > 99 ? QStringLiteral("99+") : QString::number(count);
    QFont font = painter.font();
    font.setBold(true);
    // Integer pixel sizes that shrink as the text grows, so that it stays inside the disc: "7"
    // gets 21, "42" gets 16 and "99+" gets 12.
    font.setPixelSize(text.size() > 2 ? side / 5 : text.size() > 1 ? side / 4 : side / 3);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(disc, Qt::AlignCenter, text);
    painter.end();
    return QIcon(picture);
}

} // namespace

WindowTray::WindowTray(QWidget *window, SingleInstance *showRequests)
    : QObject(window)
    , m_window(window)
{
    m_plainIcon = QIcon(QStringLiteral(":/Resource/Images/bql.png"));
    m_icon.setToolTip(trayToolTip);
    m_icon.setIcon(m_plainIcon);
    // The tray icon does not take ownership of its context menu, so the window is its parent and
    // deletes it.
    auto *menu = new QMenu(window);
    connect(menu->addAction(QStringLiteral("进入财务软件")), &QAction::triggered, this, &WindowTray::bringBack);
    connect(menu->addAction(QStringLiteral("Verdo会计学院")), &QAction::triggered, this, &WindowTray::academyRequested);
    connect(menu->addAction(QStringLiteral("帮助")), &QAction::triggered, this, &WindowTray::helpRequested);
    connect(menu->addAction(QStringLiteral("下载列表")), &QAction::triggered, this, &WindowTray::downloadsRequested);
    connect(menu->addAction(QStringLiteral("退出")), &QAction::triggered, this, &WindowTray::quit);
    m_icon.setContextMenu(menu);
    // Other reasons, such as the click that opens the menu, leave the window alone. A double click
    // may also report a single one first; a second bringBack() does no harm.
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
    // Showing a hidden window sends a Show event, on which eventFilter() clears m_stateAtHide, so
    // the state has to be read and set before this call.
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void WindowTray::quit()
{
    m_window->hide();
    // This only tells the event loop to return; the code after the loop still runs.
    QCoreApplication::exit(0);
}

void WindowTray::showAtStart(bool inTray)
{
    if (inTray && QSystemTrayIcon::isSystemTrayAvailable()) {
        qCInfo(lcMainWindow) << "started by the desktop session: the window waits in the tray";
        return;
    }
    m_window->show();
}

void WindowTray::showUnread(int count)
{
    if (count <= 0) {
        m_icon.setIcon(m_plainIcon);
        m_icon.setToolTip(trayToolTip);
        return;
    }
    // Drawn on the plain icon each time, so a new count never lands on top of an old badge. For
    // 150 the badge reads "99+" while the tool tip gives 150.
    m_icon.setIcon(withBadge(m_plainIcon, count));
    m_icon.setToolTip(QStringLiteral("%1（%2条未读通知）").arg(trayToolTip).arg(count));
}

bool WindowTray::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return false;
    // The minimised bit is masked out, so only the shape to return to is kept. Clearing the note
    // on Show matters too: otherwise a window brought back maximised and then restored to normal
    // size would be maximised again by the next bringBack().
    if (event->type() == QEvent::Hide)
        m_stateAtHide = m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
    else if (event->type() == QEvent::Show)
        m_stateAtHide = {};
    return false;
}
