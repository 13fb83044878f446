#include "pageprobe.h"

#include <memory>

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>

namespace PageProbe {

QVariant evaluate(QWidget *view, const QString &script, int timeoutMs)
{
    auto *web = view->findChild<QWebEngineView *>();
    if (!web)
        return {};
    // The answer may come after the wait gave up; it then lands in the shared value, not on a dead stack.
    auto result = std::make_shared<QVariant>();
    QEventLoop loop;
    QPointer<QEventLoop> waiting(&loop);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    web->page()->runJavaScript(script, [result, waiting](const QVariant &value) {
        *result = value;
        if (waiting)
            waiting->quit();
    });
    loop.exec();
    return *result;
}

QStringList tabs(QWidget *view)
{
    return evaluate(view, "Array.from(document.querySelectorAll('#tabStrip .tab'))"
                          ".map(t => t.dataset.title + '|' + t.dataset.url)")
        .toStringList();
}

} // namespace PageProbe
