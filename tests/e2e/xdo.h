#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>

// Real X input and window look-ups through the xdotool program, for driving another process's windows the
// way a user would. Each call waits for xdotool in a local event loop, so the test's own servers keep answering.
namespace Xdo {

// Visible windows whose title matches the regular expression, in xdotool's order; nothing when the search
// failed (a window went away while it was being read), which is not the same as finding none.
std::optional<QStringList> visibleWindows(const QString &titlePattern);
// Visible windows of a process (pop-up menus have no title).
std::optional<QStringList> visibleWindowsOf(qint64 pid);
QString title(const QString &window);
// The window that has the keyboard focus.
QString focusedWindow();
QRect geometry(const QString &window);
// Puts the window's top-left corner at a screen position, as dragging it there would.
bool move(const QString &window, QPoint to);
// A left click at a position relative to the window's top-left corner.
bool click(const QString &window, QPoint at);
bool typeText(const QString &text);
// Key names as xdotool knows them: "Return", "ctrl+a", "Down".
bool key(const QString &keys);
// The last xdotool failure, for messages.
QString lastError();

} // namespace Xdo
