/*
 * Fills named places in an HTML resource: set() and setData() collect the values, and render()
 * reads the file and replaces the places.
 */
#include "pagetemplate.h"

#include <QFile>
#include <QJsonDocument>

PageTemplate::PageTemplate(const QString &fileName)
    : m_fileName(fileName)
{
    // Makes DATA an empty object by default, so a page's script gets "{}" instead of the bare
    // place name.
    setData({});
}

PageTemplate &PageTemplate::set(const QString &name, const QString &text)
{
    m_places.insert(name, text.toHtmlEscaped());
    return *this;
}

// Inside a JSON string "\/" means "/", so scripts read the text unchanged.
PageTemplate &PageTemplate::setData(const QJsonObject &data)
{
    // "</" would end the script element early.
    m_places.insert("DATA",
                    QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact)).replace("</", "<\\/"));
    return *this;
}

QByteArray PageTemplate::render() const
{
    QString page = QString::fromUtf8(file(m_fileName));
    for (auto it = m_places.constBegin(); it != m_places.constEnd(); ++it)
        page.replace("{{" + it.key() + "}}", it.value());
    return page.toUtf8();
}

QByteArray PageTemplate::file(const QString &fileName)
{
    QFile resource(":/sandbox/pages/" + fileName);
    if (!resource.open(QIODevice::ReadOnly))
        return {};
    return resource.readAll();
}
