/*
 * Turns page addresses and function calls into the text the browser needs. The functions keep no
 * state and work on their arguments alone. The two that add a query parameter look at the address
 * they are given, so they can be chained in either order: the first adds "?", the second "&".
 */
#include "navigation.h"

#include "globaldata.h"

namespace Navigation {

QString currentAppAsid(const QString &encryptASID)
{
    return isEncryptedIdPresent(encryptASID) ? encryptASID : QString();
}

QString withAppAsid(const QString &address, const QString &appAsid)
{
    if (!address.contains(u'?'))
        return address + QStringLiteral("?appasid=") + appAsid;
    if (!address.contains(QStringLiteral("appasid")))
        return address + QStringLiteral("&appasid=") + appAsid;
    return address;
}

QString tabTarget(const QString &address, const QString &mainDomainUrl)
{
    // No slash is added between the two, so a relative address must bring its own.
    return address.startsWith(QStringLiteral("http")) ? address : mainDomainUrl + address;
}

// Quotes and escapes one argument for pageFunctionCall: it's becomes 'it\'s'.
static QString scriptLiteral(const QString &text)
{
    QString literal;
    literal.reserve(text.size() + 2);
    literal += u'\'';
    for (const QChar c : text) {
        switch (c.unicode()) {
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
        // Before ECMAScript 2019 this character and the next ended a line inside a string literal,
        // making the script invalid.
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

QString pageFunctionCall(const QString &function, const QStringList &arguments)
{
    QStringList literals;
    for (const QString &argument : arguments)
        literals << scriptLiteral(argument);
    // Only the arguments are escaped; the function name goes in as it is and must be a plain
    // script name. No arguments give an empty pair of brackets.
    return function + u'(' + literals.join(u',') + u')';
}

QString withAccessToken(const QString &address, const QString &token)
{
    if (!address.contains(u'?'))
        return address + QStringLiteral("?access_token=") + token;
    if (!address.contains(QStringLiteral("access_token")))
        return address + QStringLiteral("&access_token=") + token;
    return address;
}

} // namespace Navigation
