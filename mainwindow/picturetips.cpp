#include "picturetips.h"

#include <QEvent>
#include <QToolButton>

PictureTips::PictureTips(QWidget *window, const Buttons &buttons)
    : QObject(window)
    , m_window(window)
    , m_tips{{buttons.serviceQr, new ImgTipForm(window), {}},
             {buttons.weChat, new ImgTipForm(window), {}},
             {buttons.appQr, new ImgTipForm(window), {}}}
{
    for (Tip &tip : m_tips) {
        tip.form->m_pAnchor = tip.button;
        tip.form->hide();
        tip.button->installEventFilter(this);
    }
}

void PictureTips::setPicture(TipPicture which, const QByteArray &picture)
{
    m_tips[int(which)].picture = picture;
}

PictureTips::Tip *PictureTips::tipFor(const QObject *button)
{
    for (Tip &tip : m_tips) {
        if (tip.button == button)
            return &tip;
    }
    return nullptr;
}

bool PictureTips::eventFilter(QObject *watched, QEvent *event)
{
    Tip *tip = tipFor(watched);
    if (tip && event->type() == QEvent::Enter && tip->picture.isEmpty())
        emit pictureWanted(TipPicture(tip - m_tips));
    if (tip && event->type() == QEvent::Enter)
        show(*tip);
    else if (tip && event->type() == QEvent::Leave)
        tip->form->hide();
    return false;
}

void PictureTips::show(Tip &tip)
{
    const QPoint inWindow = tip.button->mapTo(m_window, QPoint(0, 0));
    const QRect window = m_window->geometry();
    tip.form->move(inWindow.x() - tip.button->width() / 2 + window.x() + 5,
                   inWindow.y() + tip.button->height() + window.y() + 3);
    tip.form->showImage(tip.picture);
    tip.form->show();
}
