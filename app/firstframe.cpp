#include "firstframe.h"

#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// Watches a widget until its window is first exposed, then calls back after the expose was handled.
class FirstFrameWatch : public QObject
{
public:
    FirstFrameWatch(QWidget *widget, std::function<void()> callback)
        : QObject(widget)
        , m_callback(std::move(callback))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            if (QWindow *window = static_cast<QWidget *>(watched)->windowHandle())
                window->installEventFilter(this);
        } else if (event->type() == QEvent::Expose && qobject_cast<QWindow *>(watched)
                   && static_cast<QWindow *>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            parent()->removeEventFilter(this);
            // Queued behind the expose, whose handling draws the frame.
            QTimer::singleShot(0, this, [this] {
                const auto callback = std::move(m_callback);
                deleteLater();
                callback();
            });
        }
        return false;
    }

private:
    std::function<void()> m_callback;
};

} // namespace

void whenFirstFrameShown(QWidget *widget, std::function<void()> callback)
{
    new FirstFrameWatch(widget, std::move(callback));
}
