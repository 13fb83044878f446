#pragma once

#include <QString>
#include <QStringList>

namespace PageScript {

// function('arg1','arg2'): each argument a single-quoted JavaScript literal in which backslash, quote, line
// breaks and the two Unicode line separators are escaped, so the page receives the text unchanged.
QString functionCall(const QString &function, const QStringList &arguments);

} // namespace PageScript
