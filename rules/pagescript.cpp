/*
 * Builds the text of a JavaScript call from plain strings; only the arguments are escaped, while
 * the function name goes in as given.
 */
#include "pagescript.h"

namespace PageScript {

static QString scriptLiteral(const QString &text)
{
    QString literal;
    literal.reserve(text.size() + 2);
    literal += u'\'';
    for (const QChar c : text) {
        switch (c.unicode()) {
        // One pass handles backslashes and quotes together, so a backslash added by an escape is
        // not escaped again: a'b becomes 'a\'b'.
        case '\\':
            literal += QStringLiteral("\\\\");
            break;
        case '\'':
            literal += QStringLiteral("\\'");
            break;
        case '\r':
            literal += QStringLiteral("\\r");
            break;
        case '\n':
            literal += QStringLiteral("\\n");
            break;
        case 0x2028:
            literal += QStringLiteral("\\u2028");
            break;
        case 0x2029:
            literal += QStringLiteral("\\u2029");
            break;
        default:
            literal += c;
        }
    }
    literal += u'\'';
    return literal;
}

QString functionCall(const QString &function, const QStringList &arguments)
{
    QStringList literals;
    for (const QString &argument : arguments)
        literals << scriptLiteral(argument);
    // Without arguments the join is empty and the result is the name followed by "()".
    return function + u'(' + literals.join(u',') + u')';
}

} // namespace PageScript
