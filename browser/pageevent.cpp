/*
 * Collects an event name and typed values in one map keyed by property name, so setting a name
 * again replaces its earlier value, even one of another type.
 */
#include "pageevent.h"

PageEvent::PageEvent(const QString &name)
    : m_name(name)
{
}

void PageEvent::setEventName(const QString &name)
{
    m_name = name;
}

void PageEvent::setIntProperty(const QString &name, int value)
{
    m_properties.insert(name, value);
}

void PageEvent::setDoubleProperty(const QString &name, double value)
{
    m_properties.insert(name, value);
}

void PageEvent::setStringProperty(const QString &name, const QString &value)
{
    m_properties.insert(name, value);
}

void PageEvent::setBoolProperty(const QString &name, bool value)
{
    m_properties.insert(name, value);
}
