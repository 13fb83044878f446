#include "imgtipform.h"
#include "ui_imgtipform.h"

#include "framedlook.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPixmap>

ImgTipForm::ImgTipForm(QWidget *parent)
    : QMenu(parent)
    , ui(new Ui::ImgTipForm)
{
    ui->setupUi(this);
    // A tip, not a pop-up menu: shown, it takes neither the keyboard nor the pointer, so the button that shows it
    // keeps its focus (a pop-up took the focus, and the button's focus-out hid the tip again, without end).
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    FramedLook::applyStyleSheet(this);
    setMouseTracking(true);
    FramedLook::addDropShadow(ui->frame);
}

ImgTipForm::~ImgTipForm()
{
    delete ui;
}

void ImgTipForm::showImage(const QByteArray &data)
{
    QPixmap picture;
    picture.loadFromData(data);
    ui->labelImg->setPixmap(picture);
}

// Bounds count one pixel beyond the right and bottom edges, so the pointer crossing the seam between the
// anchor and the pop-up never closes it.
static bool withinInclusive(const QPoint &point, const QPoint &topLeft, const QSize &size)
{
    return point.x() >= topLeft.x() && point.x() <= topLeft.x() + size.width() && point.y() >= topLeft.y()
           && point.y() <= topLeft.y() + size.height();
}

// Without a pop-up's hold on the pointer, the pointer leaving the tip is all the tip hears of it.
void ImgTipForm::leaveEvent(QEvent *event)
{
    if (!m_pAnchor || !m_pAnchor->rect().contains(m_pAnchor->mapFromGlobal(QCursor::pos())))
        hide();
    QMenu::leaveEvent(event);
}

void ImgTipForm::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint global = event->globalPosition().toPoint();
    const bool overAnchor =
        m_pAnchor && withinInclusive(global, m_pAnchor->mapToGlobal(QPoint(0, 0)), m_pAnchor->geometry().size());
    const bool overSelf = withinInclusive(event->position().toPoint(), QPoint(0, 0), size());
    if (!overAnchor && !overSelf) {
        hide();
        if (m_pAnchor)
            m_pAnchor->clearFocus();
    }
    QMenu::mouseMoveEvent(event);
}
