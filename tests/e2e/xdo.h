#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

// Real X input and window look-ups through the xdotool program, for driving another process's windows the
// way a user would. Each call waits for xdotool in a local event loop, so the test's own servers keep answering.
namespace Xdo {

// Visible windows whose title matches the regular expression, in xdotool's order.
QStringList visibleWindows(const QString &titlePattern);
// Visible windows of a process (pop-up menus have no title).
QStringList visibleWindowsOf(qint64 pid);
QRect geometry(const QString &window);
// A left click at a position relative to the window's top-left corner.
bool click(const QString &window, QPoint at);
bool typeText(const QString &text);
// Key names as xdotool knows them: "Return", "ctrl+a", "Down".
bool key(const QString &keys);
// The last xdotool failure, for messages.
QString lastError();

} // namespace Xdo
