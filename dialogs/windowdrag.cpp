/*
 * Drags a window in one of two ways, chosen at the press: by the window system, or by an offset
 * that move() applies.
 */
#include "windowdrag.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

bool WindowDrag::press(QWidget *window, QMouseEvent *event, bool systemMove)
{
    if (event->button() != Qt::LeftButton)
        return false;
    event->accept();
    QWindow *handle = window->window()->windowHandle();
    if (systemMove && handle && handle->startSystemMove())
        return true;
    m_bDragging = true;
    // With the cursor at (510, 320) and the corner at (500, 300) this is (10, 20); a cursor at
    // (600, 400) then puts the corner at (590, 380).
    m_dragOffset = event->globalPosition().toPoint() - window->frameGeometry().topLeft();
    return true;
}

bool WindowDrag::move(QWidget *window, QMouseEvent *event)
{
    if (!m_bDragging || event->buttons() != Qt::LeftButton)
        return false;
    window->move(event->globalPosition().toPoint() - m_dragOffset);
    event->accept();
    return true;
}
