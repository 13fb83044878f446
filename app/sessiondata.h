#pragma once

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>

// Session records filled from the service's replies; member names mirror the JSON keys.

struct AccountSetInfo
{
    int ASID = 0;
    QString ASName;
    int AccountStandard = 0;
};

struct AccountSetList
{
    QList<AccountSetInfo> AccountList;
    int CurrentASID = 0;
    QString CurrentYear;
    QString CurrentMonth;
    QString CurrentEncriyAS;
};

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
};
Q_DECLARE_TYPEINFO(VDMenuItem, Q_RELOCATABLE_TYPE);
Q_DECLARE_METATYPE(VDMenuItem)

// One entry of the left menu; a node owns its children.
struct MenuNode : VDMenuItem
{
    QList<MenuNode> children;
};

struct UserInfo
{
    QString UserName;
    QString Mobile;
    QString NikeName;
    QMap<QString, QString> ExtraData;
};
