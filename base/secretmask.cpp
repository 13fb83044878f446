/*
 * Masks secrets by replacing whatever follows a known name, or by cutting whole parts from a
 * parsed address; each function works on a copy.
 */
#include "secretmask.h"

#include <QRegularExpression>
#include <QUrl>

namespace SecretMask {

static QString alternation(const QStringList &keys)
{
    QStringList escaped;
    for (const QString &key : keys)
        escaped << QRegularExpression::escape(key);
    return escaped.join(u'|');
}

QString jsonBody(const QString &json, const QStringList &keys)
{
    // A member's value is either a string (with escapes) or a bare literal up to the next delimiter.
    const QRegularExpression member(
        QString::fromLatin1(R"re(("(?:%1)"\s*:\s*)(?:"(?:[^"\\]|\\.)*"|[^,}\]\s]+))re").arg(alternation(keys)));
    QString masked = json;
    // Group 1 keeps the name and colon, while the value becomes a quoted string even if it was
    // bare: "code": 12 turns into "code": "******".
    masked.replace(member, QStringLiteral("\\1\"%1\"").arg(QLatin1String(mask)));
    return masked;
}

QString formBody(const QString &body, const QStringList &keys)
{
    // The name must follow the start, & or ?, so in "zipcode=1&code=7" only the 7 is masked.
    const QRegularExpression field(QStringLiteral("(^|[&?])(%1)=[^&#]*").arg(alternation(keys)));
    QString masked = body;
    masked.replace(field, QStringLiteral("\\1\\2=%1").arg(QLatin1String(mask)));
    return masked;
}

QString url(const QString &address)
{
    static const QRegularExpression token(QStringLiteral("access_token=[^&#]*"));
    QString masked = address;
    masked.replace(token, QStringLiteral("access_token=***"));
    return masked;
}

QString address(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

} // namespace SecretMask
