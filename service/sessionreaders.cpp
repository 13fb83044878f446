/*
 * Parses reply bodies into plain values and keeps no state of its own. Most readers go through
 * parse(), which separates a body that is not JSON from one that is, and then read fields
 * leniently: a missing key or a wrong type becomes 0, false or empty text instead of an error.
 * Names meant for display pass through withoutDirectionControls, while ids, URLs and numbers are
 * taken as they are.
 */
#include "sessionreaders.h"

#include "displaytext.h"
#include "logging.h"
#include "replyvalue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace SessionReaders {

static std::optional<QJsonDocument> parse(const QByteArray &body)
{
    QJsonParseError error;
    // An empty body is a parse error too, so it counts as not JSON.
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        qCDebug(lcService) << "resolve Json failed";
        return std::nullopt;
    }
    return document;
}

// Numbers only: a string, null or absent key gives 0 (a string "12" too).
static int intOf(const QJsonValue &value)
{
    // The fraction is cut off: 12.9 gives 12.
    return value.isDouble() ? int(value.toDouble()) : 0;
}

Reading<UserInfo> readUserInfo(const QByteArray &body)
{
    const auto document = parse(body);
    if (!document)
        return {};
    // Set before the kind of document is checked, so a body of [] returns understood with no
    // value.
    Reading<UserInfo> reading{.understood = true};
    if (document->isObject()) {
        const QJsonObject reply = document->object();
        UserInfo info;
        info.UserName = withoutDirectionControls(reply.value(u"UserName").toString());
        info.Mobile = reply.value(u"Mobile").toString();
        info.NikeName = withoutDirectionControls(reply.value(u"NikeName").toString());
        const QJsonObject extra = reply.value(u"ExtraData").toObject();
        // A value that is not a string keeps its key but is stored as empty text.
        for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
            info.ExtraData.insert(it.key(), it.value().toString());
        reading.value = info;
    }
    return reading;
}

Reading<AccountSetList> readAccountSetList(const QByteArray &body)
{
    const auto document = parse(body);
    if (!document)
        return {};
    Reading<AccountSetList> reading{.understood = true};
    if (document->isObject()) {
        const QJsonObject reply = document->object();
        AccountSetList list;
        list.currentId = intOf(reply.value(u"CurrentASID"));
        list.currentYear = reply.value(u"CurrentYear").toString();
        list.currentMonth = reply.value(u"CurrentMonth").toString();
        list.currentEncryptedId = reply.value(u"CurrentEncriyAS").toString();
        const QJsonArray sets = reply.value(u"AccountList").toArray();
        // An element that is not an object still adds a set, with id 0 and an empty name, so the
        // list stays as long as the array in the reply.
        for (const QJsonValue &element : sets) {
            const QJsonObject set = element.toObject();
            list.sets.append({intOf(set.value(u"ASID")), withoutDirectionControls(set.value(u"ASName").toString()),
                              intOf(set.value(u"AccountStandard"))});
        }
        reading.value = list;
    }
    return reading;
}

// Calls itself for each child, so the tree keeps the depth and order of the reply; "order" is
// stored but not used for sorting. An object without "node", like the root, keeps the default
// fields.
MenuNode parseMenuNode(const QJsonObject &object)
{
    MenuNode node;
    if (object.contains(u"node")) {
        const QJsonObject fields = object.value(u"node").toObject();
        node.url = fields.value(u"url").toString();
        node.icon = fields.value(u"icon").toString();
        node.fType = intOf(fields.value(u"fType"));
        node.order = intOf(fields.value(u"order"));
        node.parent = intOf(fields.value(u"parent"));
        node.readOnly = fields.value(u"readOnly").toBool();
        node.functionId = intOf(fields.value(u"functionId"));
        node.functionName = withoutDirectionControls(fields.value(u"functionName").toString());
        node.isBlank = intOf(fields.value(u"isBlank"));
    }
    const QJsonArray children = object.value(u"children").toArray();
    for (const QJsonValue &child : children)
        node.children.append(parseMenuNode(child.toObject()));
    return node;
}

Reading<MenuNode> readMenu(const QByteArray &body)
{
    const auto document = parse(body);
    if (!document)
        return {};
    Reading<MenuNode> reading{.understood = true};
    if (document->isObject()) {
        reading.value = parseMenuNode(document->object());
        qCDebug(lcService) << "menu size" << reading.value->children.size();
    }
    return reading;
}

SwitchReading readAccountSwitch(const QByteArray &body)
{
    qCDebug(lcService).noquote() << "doAccountSwitch: " << logExcerpt(body);
    const auto document = parse(body);
    if (!document)
        return {SwitchOutcome::NotJson, std::nullopt};
    if (!document->isObject())
        return {SwitchOutcome::NotObject, QStringLiteral("0")};
    const QJsonObject reply = document->object();
    // Only the text "200" counts; the number 200 does not.
    if (reply.value(u"status").toString() != u"200")
        return {SwitchOutcome::Applied, QStringLiteral("0")};
    if (!reply.contains(u"urlTarget"))
        return {SwitchOutcome::Applied, std::nullopt};
    const QString target = reply.value(u"urlTarget").toString();
    // Only the first "=" splits, so an id that itself ends in "=" stays whole:
    // "/App/ClientDefault.aspx?appasid=Ab1=" gives "Ab1=". A target without "=" is taken as the
    // id.
    const qsizetype equals = target.indexOf(u'=');
    const QString id = equals < 0 ? target : target.mid(equals + 1);
    qCDebug(lcService).noquote() << "EncryptAsid :" << id;
    return {SwitchOutcome::Applied, id};
}

std::optional<QString> readInitUserAccountSet(const QByteArray &body)
{
    const auto document = parse(body);
    if (!document)
        return std::nullopt;
    // For valid JSON that is not an object this is an empty object: both codes read as 0 and the
    // result is an empty string, not an empty optional.
    const QJsonObject reply = document->object();
    const int r = intOf(reply.value(u"R"));
    const int subSc = intOf(reply.value(u"SubSc"));
    return (r != 0 || subSc != 0) ? QStringLiteral("0") : reply.value(u"Msg").toString();
}

bool hasNews(const QByteArray &body)
{
    // A body that is not JSON gives an empty object and so false, without a log line. The text
    // "true" gives false as well, since toBool accepts only a JSON boolean.
    return QJsonDocument::fromJson(body).object().value(u"HasNews").toBool();
}

} // namespace SessionReaders
