#include "windowplacement.h"

#include "screenfit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// The frame as the window system knows it now: QWidget::frameGeometry() keeps what it read at the last move.
QRect frameOf(const QWidget *window)
{
    const QWindow *handle = window->windowHandle();
    return window->geometry().marginsAdded(handle ? handle->frameMargins() : QMargins());
}

// An X11 window manager frames a window only after it is shown: until then its frame is its bare size, and a
// window fitted by that would leave the screen by its title bar's height. Fitted again once the frame is known,
// and again whenever the manager moves it out while it settles (a manager may shift a window it has just framed,
// after the fit). The frame's size comes as a property of the window, with no event of the widget's own when it
// arrives after the window's first moves and paints: it is also looked at a few times a second, for long enough
// to outlast a window manager slowed by a loaded machine (the watch costs nothing where no manager ever frames
// the window). The watch ends once the framed window has kept its place for a while, or as it hides.
class FitWhenFramed final : public QObject
{
public:
    explicit FitWhenFramed(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        window->installEventFilter(this);
        constexpr int lookEveryMs = 100;
        constexpr int lookForMs = 30000;
        constexpr int settledAfterMs = 1000;
        m_looking.setInterval(lookEveryMs);
        connect(&m_looking, &QTimer::timeout, this, [this] {
            m_lookedMs += m_looking.interval();
            if (!framed()) {
                if (m_lookedMs >= lookForMs)
                    done();
                return;
            }
            fit();
            const QRect frame = frameOf(m_window);
            m_unmovedMs = frame == m_lastFrame ? m_unmovedMs + m_looking.interval() : 0;
            m_lastFrame = frame;
            if (m_unmovedMs >= settledAfterMs)
                done();
        });
        m_looking.start();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Hide)
            done();
        else if ((event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Paint)
                 && framed())
            fit();
        return false;
    }

private:
    bool framed() const { return frameOf(m_window) != m_window->geometry(); }
    void fit() { keepOnScreen(m_window); }
    void done()
    {
        m_looking.stop();
        m_window->removeEventFilter(this);
        deleteLater();
    }

    QWidget *m_window;
    QTimer m_looking;
    int m_lookedMs = 0;
    int m_unmovedMs = 0;
    QRect m_lastFrame;
};

} // namespace

void keepOnScreen(QWidget *window)
{
    // Called as the window shows; the watch ends as it hides.
    const QRect frame = frameOf(window);
    if (!window->windowFlags().testFlag(Qt::FramelessWindowHint) && frame == window->geometry())
        new FitWhenFramed(window);
    // The screen under the window's middle: a window placed past every screen's edge belongs to none.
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

QSize minimumOnScreen(QSize formMinimum, QSize available)
{
    if (available.isEmpty())
        return formMinimum;
    return formMinimum.boundedTo(available);
}

void fitMinimumIntoScreen(QWidget *window, QSize formMinimum)
{
    const QScreen *screen = window->screen();
    if (!screen)
        return;
    const QSize frame = window->frameGeometry().size() - window->size();
    window->setMinimumSize(minimumOnScreen(formMinimum, screen->availableGeometry().size() - frame));
}
