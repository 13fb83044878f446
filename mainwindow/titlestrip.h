#pragma once

#include "windowdrag.h"

#include <QObject>

class QPushButton;
class QWidget;

// The frameless window's title strip and the window's states: dragging the window (a maximised one is restored
// by the drag), a double click that maximises or restores it, the minimise, maximise and close buttons, and
// full screen by F11 or at the page's request.
class TitleStrip final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TitleStrip)
public:
    struct Buttons
    {
        QPushButton *minimise;
        QPushButton *maximise;
        QPushButton *close;
    };
    // Presses the window's children leave unused reach the window itself and drag it, as on the strip.
    TitleStrip(QWidget *window, QWidget *strip, const Buttons &buttons);

    void toggleMaximised();
    void toggleFullScreen();
    // The page asked for full screen (on) or to leave it.
    void setPageFullScreen(bool on);

signals:
    void maximisedChanged(bool maximised);
    // What closing the window means is the window's to decide (hiding it to the tray, for one).
    void closeClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void stateChanged();

    QWidget *m_window;
    QWidget *m_strip;
    Buttons m_buttons;
    WindowDrag m_drag;
    bool m_maximised = false;
};
