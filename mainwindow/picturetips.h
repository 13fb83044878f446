#pragma once

#include "imgtipform.h"
#include "tippicture.h"

#include <QObject>

class QToolButton;

// The service's pictures (its QR code, the group's and the app's), each shown under its title-strip button
// while the pointer rests on the button, or from the keyboard: Return, Enter or Space on the focused button
// shows it, Escape or the focus leaving hides it.
class PictureTips final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PictureTips)
public:
    struct Buttons
    {
        QToolButton *serviceQr;
        QToolButton *weChat;
        QToolButton *appQr;
    };
    // The pop-ups belong to window: Wayland places a pop-up only relative to its parent.
    PictureTips(QWidget *window, const Buttons &buttons);

    void setPicture(TipPicture which, const QByteArray &picture);

signals:
    // The pointer rests on a button whose picture never came: it is worth asking for again.
    void pictureWanted(TipPicture which);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Tip
    {
        QToolButton *button;
        ImgTipForm *form;
        QByteArray picture;
    };
    Tip *tipFor(const QObject *button);
    bool keyPressed(Tip &tip, int key);
    // Shows the tip, and asks for its picture when it never came.
    void offer(Tip &tip);
    void show(Tip &tip);

    QWidget *m_window;
    Tip m_tips[3];
};
