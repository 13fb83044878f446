#pragma once

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>

// Session records filled from the service's replies (the readers in service/ know the JSON keys). Inside the
// program an account set has one id and one encrypted id, the form the service's addresses carry.

struct AccountSetInfo
{
    int id = 0;
    QString name;
    int accountStandard = 0;
};

struct AccountSetList
{
    QList<AccountSetInfo> sets;
    int currentId = 0;
    QString currentYear;
    QString currentMonth;
    QString currentEncryptedId;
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

// The encrypted account-set id counts as absent when it is empty or "0".
inline bool isEncryptedIdPresent(const QString &encryptedSetId)
{
    return !encryptedSetId.isEmpty() && encryptedSetId != u"0";
}

struct UserInfo
{
    QString UserName;
    QString Mobile;
    QString NikeName;
    QMap<QString, QString> ExtraData;
};
