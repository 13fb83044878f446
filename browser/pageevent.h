#pragma once

#include <QString>
#include <QVariantMap>

// A named event with properties that BrowserView::broadcastEvent hands to page listeners; each property
// becomes a member of the object the listener receives.
class PageEvent
{
public:
    PageEvent(const QString &name = {});

    void setEventName(const QString &name);
    void setIntProperty(const QString &name, int value);
    void setDoubleProperty(const QString &name, double value);
    void setStringProperty(const QString &name, const QString &value);
    void setBoolProperty(const QString &name, bool value);

    QString eventName() const { return m_name; }
    QVariantMap properties() const { return m_properties; }

private:
    QString m_name;
    QVariantMap m_properties;
};
