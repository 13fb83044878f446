#include "windowdrag.h"

#include <QMouseEvent>
#include <QWidget>

bool WindowDrag::press(QWidget *window, QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return false;
    m_bDragging = true;
    m_dragOffset = event->globalPosition().toPoint() - window->frameGeometry().topLeft();
    event->accept();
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
