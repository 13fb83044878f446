/*
 * Escapes in one pass over the input, so the ampersands it inserts are not escaped again, as
 * chained replacements could do.
 */
#include "notificationtext.h"

QString notificationBody(const QString &plainText)
{
    QString body;
    body.reserve(plainText.size());
    for (const QChar c : plainText) {
        if (c == u'&')
            body += QLatin1String("&amp;");
        else if (c == u'<')
            body += QLatin1String("&lt;");
        else if (c == u'>')
            body += QLatin1String("&gt;");
        else
            body += c;
    }
    return body;
}
