/*
 * Looks through all challenge headers, since a server may send several, and stops at the first
 * that matches.
 */
#include "bearerrefusal.h"

#include <QByteArrayView>
#include <QRegularExpression>

bool refusesBearer(const QMultiMap<QByteArray, QByteArray> &responseHeaders)
{
    // The scheme must open the value, while quotes around invalid_token are optional: Bearer
    // error=invalid_token matches as well.
    static const QRegularExpression invalidToken(QStringLiteral(R"(^\s*bearer\b.*\berror\s*=\s*"?invalid_token\b)"),
                                                 QRegularExpression::CaseInsensitiveOption);
    // The engine may report names in another letter case than the server sent.
    for (auto it = responseHeaders.cbegin(); it != responseHeaders.cend(); ++it) {
        if (QByteArrayView(it.key()).compare("WWW-Authenticate", Qt::CaseInsensitive) == 0
            && invalidToken.match(QString::fromLatin1(it.value())).hasMatch())
            return true;
    }
    return false;
}
