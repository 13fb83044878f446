#include "windowplacement.h"

#include "screenfit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void keepOnScreen(QWidget *window)
{
    // The screen under the window's middle: a window placed past every screen's edge belongs to none.
    const QRect frame = window->frameGeometry();
    QScreen *screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = window->screen();
    if (!screen)
        return;
    const QRect fitted = fitIntoScreen(frame, screen->availableGeometry());
    if (fitted == frame)
        return;
    if (fitted.size() != frame.size())
        window->resize(window->size() - (frame.size() - fitted.size()));
    window->move(fitted.topLeft());
}
