#include "leftverdmenu.h"

#include <QMouseEvent>
#include <QStyle>

LeftVerdMenu::LeftVerdMenu(QWidget *parent)
    : QMenu(parent)
{
    setMouseTracking(true);
}

void LeftVerdMenu::highlightOwner(bool on)
{
    // The style sheet draws the highlight from this property.
    if (!m_pOwnerButton)
        return;
    m_pOwnerButton->setProperty("subMenuOpen", on);
    m_pOwnerButton->style()->unpolish(m_pOwnerButton);
    m_pOwnerButton->style()->polish(m_pOwnerButton);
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
        highlightOwner(false);
    }
    QMenu::mouseMoveEvent(event);
}

void LeftVerdMenu::mousePressEvent(QMouseEvent *event)
{
    highlightOwner(false);
    QMenu::mousePressEvent(event);
}

void LeftVerdMenu::mouseReleaseEvent(QMouseEvent *event)
{
    highlightOwner(false);
    QMenu::mouseReleaseEvent(event);
}
