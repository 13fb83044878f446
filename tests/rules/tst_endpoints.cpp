/*
 * Tests getEndpointUrl, which resolves a "Table.entry" key to an address. Without
 * VERDO_ENDPOINTS_DIR the compiled tables answer; with it, the JSON files of that folder do, one
 * file per table. The variable belongs to the whole process, so each test sets or clears it before
 * its first lookup.
 */
#include "endpoints.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestEndpoints : public QObject
{
    Q_OBJECT

private slots:
    void keysResolveExactlyInTheCompiledTables_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("sign-in") << "Account.signInUrl"
                                 << "https://auth.verdoacc.example/v2/oauth/token";
        QTest::newRow("main domain") << "Acc.mainDomainUrl"
                                     << "https://app.verdoacc.example";
        QTest::newRow("site setting") << "Site.serviceDomain"
                                      << "verdoacc.example";
        // Both halves of a key are compared with exact letter case: this row varies the entry, the
        // next one the table.
        QTest::newRow("other letter case") << "Account.SignInUrl"
                                           << "";
        QTest::newRow("table letter case") << "account.signInUrl"
                                           << "";
        QTest::newRow("missing table") << "Nothing.signInUrl"
                                       << "";
        QTest::newRow("missing entry") << "Acc.nothing"
                                       << "";
        QTest::newRow("no dot") << "Account"
                                << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void keysResolveExactlyInTheCompiledTables()
    {
        QFETCH(QString, key);
        QFETCH(QString, expected);
        // A value inherited from the developer's shell would send the lookups to a folder instead
        // of the compiled tables.
        qunsetenv("VERDO_ENDPOINTS_DIR");
        QCOMPARE(getEndpointUrl(key), expected);
    }

    void everyProductionAddressIsHttps()
    {
        qunsetenv("VERDO_ENDPOINTS_DIR");
        // The prefix check also fails for a key that no longer resolves. The list is kept by hand,
        // so a new endpoint has to be added to be covered.
        for (const QString &key : {"Account.signInUrl", "Account.userInfoUrl", "Account.registerVerifyCodeUrl",
                                   "Account.verifyCodeSignInUrl", "Account.wxQrTokenUrl", "Account.wxQrCodeUrl",
                                   "Account.wxLoginScanedUrl", "Acc.menuUrl", "Acc.accountSetsUrl",
                                   "Acc.accountSetInitUrl", "Acc.accountSetSwitchUrl", "Acc.verdoDiskUrl"})
            QVERIFY2(getEndpointUrl(key).startsWith("https://"), qPrintable(key));
    }

    void overrideFolderReplacesTheCompiledTables()
    {
        QTemporaryDir dir;
        QFile table(dir.filePath("Account.json"));
        QVERIFY(table.open(QIODevice::WriteOnly));
        // A byte-order mark and line breaks inside a value are dropped.
        table.write("\xEF\xBB\xBF{\r\n \"signInUrl\": \"http://127.0.0.1:1/v2/\r\noauth/token\",\n \"n\": 5\n}");
        // Closing writes out the buffered bytes, so the lookup further down reads the complete
        // table.
        table.close();
        QFile broken(dir.filePath("Broken.json"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // The JSON stops after the colon, which makes the parser fail rather than merely miss an
        // entry.
        broken.write("{\"a\": ");
        broken.close();

        // Earlier tests in this process resolve the same sign-in key from the compiled tables, so
        // the lookup has to notice the variable changing between calls.
        qputenv("VERDO_ENDPOINTS_DIR", dir.path().toUtf8());
        QCOMPARE(getEndpointUrl("Account.signInUrl"), QString("http://127.0.0.1:1/v2/oauth/token"));
        QCOMPARE(getEndpointUrl("Account.n"), QString());         // not a string
        QCOMPARE(getEndpointUrl("Acc.mainDomainUrl"), QString()); // only the folder's tables count
        // This has to come before the lookup that logs. The test also fails if exactly this
        // message never appears.
        QTest::ignoreMessage(QtDebugMsg, "resolve Json failed");
        QCOMPARE(getEndpointUrl("Broken.a"), QString());
        qunsetenv("VERDO_ENDPOINTS_DIR");
    }
};

QTEST_GUILESS_MAIN(TestEndpoints)
#include "tst_endpoints.moc"
