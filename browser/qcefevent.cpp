/*
 * Builds an event from a name and typed values; the setters share one map, so setting a key again
 * replaces its earlier value, even one of another type.
 */
#include "qcefevent.h"

QCefEvent::QCefEvent(const QString &name)
    : m_name(name)
{
}

void QCefEvent::setEventName(const QString &name)
{
    m_name = name;
}

void QCefEvent::setIntProperty(const QString &name, int value)
{
    m_properties.insert(name, value);
}

void QCefEvent::setDoubleProperty(const QString &name, double value)
{
    m_properties.insert(name, value);
}

void QCefEvent::setStringProperty(const QString &name, const QString &value)
{
    m_properties.insert(name, value);
}

void QCefEvent::setBoolProperty(const QString &name, bool value)
{
    m_properties.insert(name, value);
}
