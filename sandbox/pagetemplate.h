#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QString>

// The sandbox's HTML pages, compiled in as resources, with "{{NAME}}" places filled in.
class PageTemplate
{
public:
    explicit PageTemplate(const QString &fileName);

    // Text for a place; HTML special characters are escaped.
    PageTemplate &set(const QString &name, const QString &text);
    // Data for scripts, put in the place "{{DATA}}" as a JavaScript object literal.
    PageTemplate &setData(const QJsonObject &data);

    QByteArray render() const;

    // A resource file as it is (scripts, style sheets, static pages); empty when missing.
    static QByteArray file(const QString &fileName);

private:
    QString m_fileName;
    QHash<QString, QString> m_places;
};
