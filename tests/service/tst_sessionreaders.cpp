/*
 * Feeds hand-written reply bodies to the SessionReaders functions and checks what each hands back,
 * with no server or service involved. A reader gives its verdict on the body apart from the value
 * it read, so a test can tell a reply that replaces stored data from one that leaves it alone. The
 * table-driven tests take their rows from the matching _data function, while the menu, user and
 * shown-name tests build their replies inline. Replies that parse but carry odd types are expected
 * to fall back to defaults.
 */
#include "sessionreaders.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace SessionReaders;

class TestSessionReaders : public QObject
{
    Q_OBJECT

private slots:
    // An absent list still counts as a read reply: the rows without AccountList expect zero sets
    // but a value all the same. Only the last two rows expect no value, and there the remaining
    // columns are fillers that the test does not look at.
    void accountSetReplyReplacesTheListUnlessItIsNoObject_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("parsed");
        QTest::addColumn<bool>("read"); // a list to replace the stored one; without it the old data stays
        QTest::addColumn<int>("sets");
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("encrypted");
        QTest::newRow("full") << QByteArray(
            R"({"CurrentASID":9,"CurrentYear":"2024","CurrentMonth":"3","CurrentEncriyAS":"E9==",
            "AccountList":[{"ASID":7,"ASName":"A","AccountStandard":1},{"ASID":9,"ASName":"B","AccountStandard":2}]})")
                              << true << true << 2 << 9 << "E9==";
        QTest::newRow("list not an array still stores the scalars")
            << QByteArray(R"({"CurrentASID":9,"CurrentEncriyAS":"E","AccountList":{}})") << true << true << 0 << 9
            << "E";
        // A JSON string is not converted to a number, so "12" gives the default 0 and not 12.
        QTest::newRow("current id as text reads 0")
            << QByteArray(R"({"CurrentASID":"12","CurrentEncriyAS":"E"})") << true << true << 0 << 0 << "E";
        QTest::newRow("no encrypted id empties it")
            << QByteArray(R"({"CurrentASID":9})") << true << true << 0 << 9 << "";
        // The element 5 is no object, yet it still takes a place in the list: one set is expected,
        // not zero.
        QTest::newRow("non-object element reads as empty")
            << QByteArray(R"({"AccountList":[5],"CurrentEncriyAS":"E"})") << true << true << 1 << 0 << "E";
        // Valid JSON that is no object: the body counts as understood but yields no value, unlike
        // the HTML row below, which fails on both.
        QTest::newRow("array keeps old data") << QByteArray("[]") << true << false << 0 << 0 << "";
        QTest::newRow("not json keeps old data") << QByteArray("<html>") << false << false << 0 << 0 << "";
    }
    void accountSetReplyReplacesTheListUnlessItIsNoObject()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, parsed);
        QFETCH(bool, read);
        QFETCH(int, sets);
        QFETCH(int, current);
        QFETCH(QString, encrypted);
        const Reading<AccountSetList> reading = readAccountSetList(body);
        QCOMPARE(reading.understood, parsed);
        QCOMPARE(reading.value.has_value(), read);
        // Without a value there is nothing to compare, and reading through the empty optional
        // below would be undefined behaviour.
        if (!read)
            return;
        QCOMPARE(reading.value->sets.size(), sets);
        QCOMPARE(reading.value->currentId, current);
        QCOMPARE(reading.value->currentEncryptedId, encrypted);
    }

    void accountSwitchStoresTheNewIdOrZeroOnFailure_data()
    {
        QTest::addColumn<QByteArray>("body");
        // The outcome travels as an int, so the enum needs no metatype to be a test column; the
        // test casts the reading's outcome the same way.
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("encrypted"); // "before": the stored id stays
        // The id is everything after the first equals sign. Encrypted ids can end in equals signs
        // themselves: splitting "/x?appasid=AbC==" at the last one would leave an empty id in
        // place of "AbC==".
        QTest::newRow("split at the first equals sign")
            << QByteArray(R"({"status":"200","urlTarget":"/x?appasid=AbC=="})") << int(SwitchOutcome::Applied)
            << "AbC==";
        QTest::newRow("no equals sign") << QByteArray(R"({"status":"200","urlTarget":"Zz"})")
                                        << int(SwitchOutcome::Applied) << "Zz";
        QTest::newRow("success without target keeps it")
            << QByteArray(R"({"status":"200"})") << int(SwitchOutcome::Applied) << "before";
        // The status is compared as text, so the number 200 is no success. The outcome is still
        // Applied because an object was read; the failure shows in the id, which becomes "0"
        // although urlTarget carries B.
        QTest::newRow("status as number fails")
            << QByteArray(R"({"status":200,"urlTarget":"/x?a=B"})") << int(SwitchOutcome::Applied) << "0";
        // The two unusable bodies differ in effect: JSON that is no object sets the id to "0",
        // while a body that does not parse gives no id and leaves the stored one.
        QTest::newRow("empty array") << QByteArray("[]") << int(SwitchOutcome::NotObject) << "0";
        QTest::newRow("not json") << QByteArray("oops") << int(SwitchOutcome::NotJson) << "before";
    }
    void accountSwitchStoresTheNewIdOrZeroOnFailure()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, outcome);
        QFETCH(QString, encrypted);
        const SwitchReading reading = readAccountSwitch(body);
        QCOMPARE(int(reading.outcome), outcome);
        // An empty optional means that the stored id is to stay. The text "before" plays the
        // stored id here, so rows can tell "keep it" from "set it to 0".
        QCOMPARE(reading.encryptedId.value_or("before"), encrypted);
    }

    void initialisationStoresTheIdOnlyWhenBothCodesAreZero_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("encrypted");
        QTest::newRow("ok") << QByteArray(R"({"R":0,"SubSc":0,"Msg":"k9"})") << "k9";
        QTest::newRow("R 1") << QByteArray(R"({"R":1,"Msg":"k9"})") << "0";
        QTest::newRow("SubSc 2") << QByteArray(R"({"SubSc":2,"Msg":"k9"})") << "0";
        // Missing codes read as 0, so the empty object counts as success, and its missing Msg
        // gives an empty id.
        QTest::newRow("empty object") << QByteArray("{}") << "";
    }
    void initialisationStoresTheIdOnlyWhenBothCodesAreZero()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, encrypted);
        // The comparison is with a filled optional, so an empty id must come back as a value and
        // not as no value.
        QCOMPARE(readInitUserAccountSet(body), std::optional<QString>(encrypted));
    }

    void menuReplyBuildsTheTreeAndABrokenOneKeepsIt()
    {
        // Qt Test fails the test if this exact message does not appear, so the line also checks
        // that the reader logs the number of top-level children.
        QTest::ignoreMessage(QtDebugMsg, "menu size 2");
        const Reading<MenuNode> reading = readMenu(R"({"children":[{"node":{"functionId":5},"children":[]},"text"]})");
        QVERIFY(reading.understood && reading.value);
        const MenuNode &root = *reading.value;
        QCOMPARE(root.functionId, 0);
        QCOMPARE(root.children.size(), 2);
        QCOMPARE(root.children[0].functionId, 5);
        QCOMPARE(root.children[0].functionName, QString());
        QCOMPARE(root.children[1].functionId, 0); // a string element is a node at its defaults
        QVERIFY(root.children[1].children.isEmpty());

        // Goes straight to parseMenuNode, which takes an object, to check every field and the
        // recursion: node 8 sits two levels below the root, and its missing children array must do
        // no harm.
        const MenuNode full = parseMenuNode(QJsonDocument::fromJson(R"({"node":{"url":"/u","icon":"i","fType":2,
            "order":3,"parent":4,"readOnly":true,"functionId":6,"functionName":"凭证","isBlank":1},
            "children":[{"node":{"functionId":7},"children":[{"node":{"functionId":8}}]}]})")
                                                .object());
        QCOMPARE(full.url, QString("/u"));
        QCOMPARE(full.fType, 2);
        QCOMPARE(full.order, 3);
        QCOMPARE(full.parent, 4);
        QVERIFY(full.readOnly);
        QCOMPARE(full.functionName, QString("凭证"));
        QCOMPARE(full.isBlank, 1);
        QCOMPARE(full.children[0].children[0].functionId, 8);

        const Reading<MenuNode> broken = readMenu("{broken"); // a bad reply gives no tree: the stored one stays
        QVERIFY(!broken.understood && !broken.value);
    }

    void userInfoReplacesTheUserWholeWithExtrasAsText()
    {
        const Reading<UserInfo> full =
            readUserInfo(R"({"UserName":"u","Mobile":"1","NikeName":"n","ExtraData":{"HeadImg":"AAA","Age":5}})");
        QVERIFY(full.understood && full.value);
        QCOMPARE(full.value->NikeName, QString("n"));
        QCOMPARE(full.value->ExtraData.value("HeadImg"), QString("AAA"));
        // An extra that is not text keeps its key but has an empty value: Age is 5 in the reply,
        // present in the map and read as "".
        QVERIFY(full.value->ExtraData.contains("Age"));
        QCOMPARE(full.value->ExtraData.value("Age"), QString());
        const Reading<UserInfo> bare = readUserInfo(R"({"UserName":"v"})"); // replaces the user whole
        QVERIFY(bare.understood && bare.value);
        QVERIFY(bare.value->ExtraData.isEmpty());
        QVERIFY(bare.value->NikeName.isEmpty());
    }

    // Names the program shows in its own labels and menus cannot read backwards.
    void shownNamesLoseTheirDirectionControls()
    {
        // U+202E is the right-to-left override, which makes the text after it display backwards.
        // It goes into the replies as a raw character, and arg() puts it in each place marked %1.
        const QString reversed = QString::fromUtf8("\u202E");
        const auto user = readUserInfo(QString(R"({"UserName":"u%1","NikeName":"%1nimda"})").arg(reversed).toUtf8());
        QVERIFY(user.value);
        QCOMPARE(user.value->NikeName, QString("nimda"));
        QCOMPARE(user.value->UserName, QString("u"));
        const auto sets = readAccountSetList(
            QString(R"({"CurrentASID":7,"AccountList":[{"ASID":7,"ASName":"%1账套\u2066"}]})").arg(reversed).toUtf8());
        QVERIFY(sets.value);
        // value(0) gives a default set when the list is empty, so a reader that lost the element
        // fails this comparison instead of stopping on an out-of-range index.
        QCOMPARE(sets.value->sets.value(0).name, QString("账套"));
        const auto menu = readMenu(
            QString(R"({"children":[{"node":{"functionName":"%1表报","url":"/r.aspx"}}]})").arg(reversed).toUtf8());
        QVERIFY(menu.value);
        QCOMPARE(menu.value->children.value(0).functionName, QString("表报"));
    }
};

QTEST_GUILESS_MAIN(TestSessionReaders)
#include "tst_sessionreaders.moc"
