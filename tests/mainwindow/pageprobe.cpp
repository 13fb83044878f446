#include "pageprobe.h"

#include <QEventLoop>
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
    QVariant result;
    QEventLoop loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    web->page()->runJavaScript(script, [&](const QVariant &value) {
        result = value;
        loop.quit();
    });
    loop.exec();
    return result;
}

QStringList tabs(QWidget *view)
{
    return evaluate(view, "Array.from(document.querySelectorAll('#tabStrip .tab'))"
                          ".map(t => t.dataset.title + '|' + t.dataset.url)")
        .toStringList();
}

} // namespace PageProbe
