#include "picturetips.h"

#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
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
        // A click, or Space on the focused button, shows the tip as the pointer resting on it does.
        connect(tip.button, &QToolButton::clicked, this, [this, &tip] { offer(tip); });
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
    if (!tip)
        return false;
    switch (event->type()) {
    case QEvent::Enter:
        offer(*tip);
        return false;
    case QEvent::Leave:
        // The pointer may go on to the tip itself, which then hides as the pointer leaves it.
        if (!tip->form->geometry().contains(QCursor::pos()))
            tip->form->hide();
        return false;
    case QEvent::FocusOut:
        tip->form->hide();
        return false;
    case QEvent::KeyPress:
        return keyPressed(*tip, static_cast<QKeyEvent *>(event)->key());
    default:
        return false;
    }
}

// Return and Enter do what a click does (a tool button itself answers only Space); Escape hides a shown tip.
bool PictureTips::keyPressed(Tip &tip, int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        tip.button->click();
        return true;
    }
    if (key == Qt::Key_Escape && tip.form->isVisible()) {
        tip.form->hide();
        return true;
    }
    return false;
}

void PictureTips::offer(Tip &tip)
{
    if (tip.picture.isEmpty())
        emit pictureWanted(TipPicture(&tip - m_tips));
    show(tip);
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
