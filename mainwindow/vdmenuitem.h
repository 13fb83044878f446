/*
 * A flat, copyable value taken from a menu tree node and made known to Qt's meta-type system, so
 * that a QVariant can hold it.
 */
#pragma once

#include "sessiondata.h"

#include <QMetaType>
#include <QString>

// One menu entry without its children; rides in QAction data.
struct VDMenuItem
{
    int functionId = 0;
    QString functionName;
    QString url;
    int parent = 0;
    int order = 0;
    int fType = 0;
    int isBlank = 0;
    QString icon;
    bool readOnly = false;

    static VDMenuItem fromNode(const MenuNode &node)
    {
        // Filled by position: the values must stay in the order the fields are declared.
        return {node.functionId, node.functionName, node.url,  node.parent,  node.order,
                node.fType,      node.isBlank,      node.icon, node.readOnly};
    }
};
Q_DECLARE_TYPEINFO(VDMenuItem, Q_RELOCATABLE_TYPE);
Q_DECLARE_METATYPE(VDMenuItem)
