#pragma once

#include <QVariant>

class QWidget;

// Reads the page a browser view shows, as a person's eyes would: runs a script in its top frame and waits
// for the result.
namespace PageProbe {

QVariant evaluate(QWidget *view, const QString &script, int timeoutMs = 5000);
// The tab strip of the web application's start page: "title|url" per tab.
QStringList tabs(QWidget *view);

} // namespace PageProbe
