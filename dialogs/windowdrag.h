#pragma once

#include <QPoint>

class QMouseEvent;
class QWidget;

// Moves a frameless window by a left-button drag. The window system moves it where it can (Wayland, where a
// window cannot place itself, and X11 window managers); otherwise the press records the offset of the cursor
// from the window's top-left corner and moves with exactly the left button held follow the cursor.
class WindowDrag
{
public:
    // Each returns true when it used (and accepted) the event. Without systemMove the drag is always ours: a
    // maximised window must be restored before it moves, which the window system's move would not do.
    bool press(QWidget *window, QMouseEvent *event, bool systemMove = true);
    bool move(QWidget *window, QMouseEvent *event);
    void release() { m_bDragging = false; }
    bool dragging() const { return m_bDragging; }

private:
    bool m_bDragging = false;
    QPoint m_dragOffset;
};
