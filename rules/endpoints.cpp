/*
 * Looks up one address by reading and parsing its JSON table anew on each call; nothing is cached,
 * so an edited table counts from the next lookup.
 */
#include "endpoints.h"

#include "logging.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

static QString tablePath(const QString &table)
{
    const QString overrideDir = qEnvironmentVariable("VERDO_ENDPOINTS_DIR");
    if (!overrideDir.isEmpty())
        return overrideDir + u'/' + table + QStringLiteral(".json");
    return QStringLiteral(":/Resource/http/Pro/%1.json").arg(table);
}

QString getEndpointUrl(const QString &key)
{
    const QStringList parts = key.split(u'.');
    // Parts after the second are ignored: "A.b.c" reads entry "b" of table "A".
    if (parts.size() < 2)
        return {};
    const QString &table = parts.at(0);
    const QString &entry = parts.at(1);

    QByteArray content;
    QFile file(tablePath(table));
    if (file.open(QIODevice::ReadOnly))
        content = file.readAll();

    // Tables may start with a byte-order mark and hold line breaks inside values.
    QString text = QString::fromUtf8(content);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // JSON allows no raw line break inside a string, so they go before parsing; between tokens
    // they are only white space.
    text.remove(u'\r');
    text.remove(u'\n');

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Only logged: a missing or broken table leaves the document null, its object empty, and the
    // lookup below gives the empty string.
    if (error.error != QJsonParseError::NoError)
        qCDebug(lcApp) << "resolve Json failed";
    const QJsonObject members = document.object();
    const auto found = members.constFind(entry);
    return found == members.constEnd() ? QString() : found->toString();
}
