#include "leftverdmenu.h"

#include <QMouseEvent>

LeftVerdMenu::LeftVerdMenu(QWidget *parent)
    : QMenu(parent)
{
    setMouseTracking(true);
}

void LeftVerdMenu::clearOwnerHighlight()
{
    if (m_pOwnerButton)
        m_pOwnerButton->setStyleSheet(QStringLiteral("background:none;"));
}

static bool withinInclusive(const QPoint &point, const QRect &rect)
{
    return point.x() >= rect.left() && point.x() <= rect.left() + rect.width() && point.y() >= rect.top()
           && point.y() <= rect.top() + rect.height();
}

void LeftVerdMenu::mouseMoveEvent(QMouseEvent *event)
{
    const bool overButton =
        m_pOwnerButton
        && withinInclusive(event->globalPosition().toPoint(),
                           QRect(m_pOwnerButton->mapToGlobal(QPoint(0, 0)), m_pOwnerButton->size()));
    const bool overMenu = withinInclusive(event->position().toPoint(), QRect(QPoint(0, 0), size()));
    if (!overButton && !overMenu) {
        hide();
        clearOwnerHighlight();
    }
    QMenu::mouseMoveEvent(event);
}

void LeftVerdMenu::mousePressEvent(QMouseEvent *event)
{
    clearOwnerHighlight();
    QMenu::mousePressEvent(event);
}

void LeftVerdMenu::mouseReleaseEvent(QMouseEvent *event)
{
    clearOwnerHighlight();
    QMenu::mouseReleaseEvent(event);
}
