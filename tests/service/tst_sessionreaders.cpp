#include "globaldata.h"
#include "sessionreaders.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace SessionReaders;

class TestSessionReaders : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase() { qputenv("HOME", m_dir.path().toUtf8()); }

    void accountSetReplyReplacesTheListUnlessItIsNoObject_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("parsed");
        QTest::addColumn<int>("sets");
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("encrypted");
        QTest::newRow("full") << QByteArray(
            R"({"CurrentASID":9,"CurrentYear":"2024","CurrentMonth":"3","CurrentEncriyAS":"E9==",
            "AccountList":[{"ASID":7,"ASName":"A","AccountStandard":1},{"ASID":9,"ASName":"B","AccountStandard":2}]})")
                              << true << 2 << 9 << "E9==";
        QTest::newRow("list not an array still stores the scalars")
            << QByteArray(R"({"CurrentASID":9,"CurrentEncriyAS":"E","AccountList":{}})") << true << 0 << 9 << "E";
        QTest::newRow("current id as text reads 0")
            << QByteArray(R"({"CurrentASID":"12","CurrentEncriyAS":"E"})") << true << 0 << 0 << "E";
        QTest::newRow("no encrypted id empties it") << QByteArray(R"({"CurrentASID":9})") << true << 0 << 9 << "";
        QTest::newRow("non-object element reads as empty")
            << QByteArray(R"({"AccountList":[5],"CurrentEncriyAS":"E"})") << true << 1 << 0 << "E";
        QTest::newRow("array keeps old data") << QByteArray("[]") << true << 1 << 3 << "old";
        QTest::newRow("not json keeps old data") << QByteArray("<html>") << false << 1 << 3 << "old";
    }
    void accountSetReplyReplacesTheListUnlessItIsNoObject()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, parsed);
        QFETCH(int, sets);
        QFETCH(int, current);
        QFETCH(QString, encrypted);
        GlobalData data(m_dir.path());
        data.m_lMAccountSetList.AccountList = {{3, "old", 0}};
        data.m_lMAccountSetList.CurrentASID = 3;
        data.m_encryptASID = "old";
        QCOMPARE(readAccountSetList(body, data), parsed);
        QCOMPARE(data.m_lMAccountSetList.AccountList.size(), sets);
        QCOMPARE(data.m_lMAccountSetList.CurrentASID, current);
        QCOMPARE(data.m_encryptASID, encrypted);
    }

    void accountSwitchStoresTheNewIdOrZeroOnFailure_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("encrypted");
        QTest::newRow("split at the first equals sign")
            << QByteArray(R"({"status":"200","urlTarget":"/x?appasid=AbC=="})") << int(SwitchOutcome::Applied)
            << "AbC==";
        QTest::newRow("no equals sign") << QByteArray(R"({"status":"200","urlTarget":"Zz"})")
                                        << int(SwitchOutcome::Applied) << "Zz";
        QTest::newRow("success without target keeps it")
            << QByteArray(R"({"status":"200"})") << int(SwitchOutcome::Applied) << "before";
        QTest::newRow("status as number fails")
            << QByteArray(R"({"status":200,"urlTarget":"/x?a=B"})") << int(SwitchOutcome::Applied) << "0";
        QTest::newRow("empty array") << QByteArray("[]") << int(SwitchOutcome::NotObject) << "0";
        QTest::newRow("not json") << QByteArray("oops") << int(SwitchOutcome::NotJson) << "before";
    }
    void accountSwitchStoresTheNewIdOrZeroOnFailure()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, outcome);
        QFETCH(QString, encrypted);
        GlobalData data(m_dir.path());
        data.m_encryptASID = "before";
        QCOMPARE(int(readAccountSwitch(body, data)), outcome);
        QCOMPARE(data.m_encryptASID, encrypted);
    }

    void initialisationStoresTheIdOnlyWhenBothCodesAreZero_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("encrypted");
        QTest::newRow("ok") << QByteArray(R"({"R":0,"SubSc":0,"Msg":"k9"})") << "k9";
        QTest::newRow("R 1") << QByteArray(R"({"R":1,"Msg":"k9"})") << "0";
        QTest::newRow("SubSc 2") << QByteArray(R"({"SubSc":2,"Msg":"k9"})") << "0";
        QTest::newRow("empty object") << QByteArray("{}") << "";
    }
    void initialisationStoresTheIdOnlyWhenBothCodesAreZero()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, encrypted);
        GlobalData data(m_dir.path());
        data.m_encryptASID = "before";
        QVERIFY(readInitUserAccountSet(body, data));
        QCOMPARE(data.m_encryptASID, encrypted);
    }

    void menuReplyBuildsTheTreeAndABrokenOneKeepsIt()
    {
        GlobalData data(m_dir.path());
        QTest::ignoreMessage(QtDebugMsg, "menu size 2");
        QVERIFY(readMenu(R"({"children":[{"node":{"functionId":5},"children":[]},"text"]})", data));
        const MenuNode &root = data.m_menuRoot;
        QCOMPARE(root.functionId, 0);
        QCOMPARE(root.children.size(), 2);
        QCOMPARE(root.children[0].functionId, 5);
        QCOMPARE(root.children[0].functionName, QString());
        QCOMPARE(root.children[1].functionId, 0); // a string element is a node at its defaults
        QVERIFY(root.children[1].children.isEmpty());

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

        QVERIFY(!readMenu("{broken", data)); // a bad reply keeps the tree
        QCOMPARE(data.m_menuRoot.children.size(), 2);
    }

    void userInfoReplacesTheUserWholeWithExtrasAsText()
    {
        GlobalData data(m_dir.path());
        QVERIFY(readUserInfo(R"({"UserName":"u","Mobile":"1","NikeName":"n","ExtraData":{"HeadImg":"AAA","Age":5}})",
                             data));
        QCOMPARE(data.m_userInfo.NikeName, QString("n"));
        QCOMPARE(data.m_userInfo.ExtraData.value("HeadImg"), QString("AAA"));
        QVERIFY(data.m_userInfo.ExtraData.contains("Age"));
        QCOMPARE(data.m_userInfo.ExtraData.value("Age"), QString());
        QVERIFY(readUserInfo(R"({"UserName":"v"})", data)); // replaced whole
        QVERIFY(data.m_userInfo.ExtraData.isEmpty());
    }

    // Names the program shows in its own labels and menus cannot read backwards.
    void shownNamesLoseTheirDirectionControls()
    {
        GlobalData data(m_dir.path());
        const QString reversed = QString::fromUtf8("\u202E");
        QVERIFY(readUserInfo(QString(R"({"UserName":"u%1","NikeName":"%1nimda"})").arg(reversed).toUtf8(), data));
        QCOMPARE(data.m_userInfo.NikeName, QString("nimda"));
        QCOMPARE(data.m_userInfo.UserName, QString("u"));
        QVERIFY(readAccountSetList(
            QString(R"({"CurrentASID":7,"AccountList":[{"ASID":7,"ASName":"%1账套\u2066"}]})").arg(reversed).toUtf8(),
            data));
        QCOMPARE(data.m_lMAccountSetList.AccountList.value(0).ASName, QString("账套"));
        QVERIFY(readMenu(QString(R"({"children":[{"node":{"functionName":"%1表报","url":"/r.aspx"}}]})")
                             .arg(reversed)
                             .toUtf8(),
                         data));
        QCOMPARE(data.m_menuRoot.children.value(0).functionName, QString("表报"));
    }
};

QTEST_GUILESS_MAIN(TestSessionReaders)
#include "tst_sessionreaders.moc"
