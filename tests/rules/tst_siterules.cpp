/*
 * Tests the rules that decide which addresses receive the access token and the account-set id, and
 * how requests, menu links and script calls are put together from them. Most tests are tables fed
 * to one free function; SiteHosts supplies the service domain and the maker's and academy's sites
 * wherever the target's host matters. Some rules look alike but differ on purpose in their rows,
 * for example in letter case or in what a missing query means, so a change to one should not be
 * copied to another unchecked.
 */
#include "pagescript.h"
#include "sessiondata.h"
#include "siterules.h"

#include <QTest>

using namespace SiteRules;

class TestSiteRules : public QObject
{
    Q_OBJECT

private slots:
    void accountSetIdIsAddedOnceToAPageAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("expected");
        // The bare "1" already counts as a query, so the id is joined with "&".
        QTest::newRow("query gets &") << "/MasterPages/AccountingEntry.html?1"
                                      << "/MasterPages/AccountingEntry.html?1&appasid=A";
        QTest::newRow("no query gets ?") << "/a.aspx"
                                         << "/a.aspx?appasid=A";
        QTest::newRow("already there") << "/a.aspx?x=1&appasid=B"
                                       << "/a.aspx?x=1&appasid=B";
        // Once there is a query, the word is searched for in the whole address, path included.
        // Without a query the search is not made: the last row has the same path and does get the
        // id.
        QTest::newRow("word in the path counts") << "/appasid/a.aspx?x=1"
                                                 << "/appasid/a.aspx?x=1";
        // This search is case-sensitive, so the address ends up with both spellings. rewritten(),
        // tested further down, does accept AppAsid as present.
        QTest::newRow("other letter case does not") << "/a.aspx?AppAsid=B"
                                                    << "/a.aspx?AppAsid=B&appasid=A";
        QTest::newRow("no query, word in path") << "/appasid/a.aspx"
                                                << "/appasid/a.aspx?appasid=A";
    }
    void accountSetIdIsAddedOnceToAPageAddress()
    {
        QFETCH(QString, address);
        QFETCH(QString, expected);
        QCOMPARE(withAppAsid(address, "A"), expected);
    }

    void zeroIdIsNoneAndRelativeTabsOpenOnTheDomain()
    {
        QCOMPARE(queryEncryptedSetId("0"), QString());
        QCOMPARE(queryEncryptedSetId(""), QString());
        // Blanks are not trimmed: only "0" and an empty id count as no account set.
        QCOMPARE(queryEncryptedSetId("  "), QString("  "));
        // The domain is put in front as plain text, so it must come without a trailing slash.
        QCOMPARE(tabTarget("/a?x", "https://d.example"), QString("https://d.example/a?x"));
        QCOMPARE(tabTarget("https://o.example/a", "https://d.example"), QString("https://o.example/a"));
        // Only a lower-case scheme marks an address as complete; in capitals it is treated as
        // relative and gets the domain in front.
        QCOMPARE(tabTarget("HTTPS://o.example/a", "https://d.example"),
                 QString("https://d.exampleHTTPS://o.example/a"));
    }

    void pageFunctionArgumentsAreEscapedAsScriptStrings_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("call");
        QTest::newRow("plain") << QStringList{"凭证", "/a?x=1"} << "createNewTab('凭证','/a?x=1')";
        // The backslash needs its own escape. Left alone, it would join with the next character
        // and change the argument the page receives.
        QTest::newRow("quote and backslash") << QStringList{"a'b\\c", "x"} << R"(createNewTab('a\'b\\c','x'))";
        // A raw line break would end the quoted script string early and make the call a syntax
        // error.
        QTest::newRow("line breaks") << QStringList{"a\r\nb", ""} << R"(createNewTab('a\r\nb',''))";
        // U+2028 counts as a line end inside string literals in older JavaScript engines, so it is
        // escaped like the other line breaks.
        QTest::newRow("line separator") << QStringList{QString("a") + QChar(0x2028) + "b", "x"}
                                        << R"(createNewTab('a\u2028b','x'))";
    }
    void pageFunctionArgumentsAreEscapedAsScriptStrings()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, call);
        QCOMPARE(PageScript::functionCall("createNewTab", arguments), call);
    }

    void openWindowAddsTokenAndIdOnlyForTrustedSites_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        // openWindow leaves an address without a query alone, even on the service, whereas
        // withAccessToken() starts a query for it.
        QTest::newRow("no query: unchanged") << "https://app.svc.example/p" << "https://app.svc.example/p";
        // The trailing "#" is dropped first; text appended after it would become part of the
        // fragment and never reach the server.
        QTest::newRow("query and #") << "https://app.svc.example/p?a=1#" << "https://app.svc.example/p?a=1&access_token=T";
        // The id is filled in right behind the empty "appasid=", and the token is then appended at
        // the end.
        QTest::newRow("empty appasid filled") << "https://app.svc.example/p?appasid=&b=2"
                                              << "https://app.svc.example/p?appasid=ID&b=2&access_token=T";
        // An empty appasid is filled only when another parameter follows it. The page's own token
        // is there to keep a second one from being added.
        QTest::newRow("appasid= at the very end stays empty") << "https://app.svc.example/p?access_token=P&appasid="
                                                              << "https://app.svc.example/p?access_token=P&appasid=";
        QTest::newRow("page's own token kept")
            << "https://app.svc.example/p?access_token=P" << "https://app.svc.example/p?access_token=P";
        // The maker's site is trusted with the token but not with the account-set id, so the empty
        // parameter stays empty.
        QTest::newRow("maker's site: token, no account-set id")
            << "https://m.example/p?appasid=&b=2" << "https://m.example/p?appasid=&b=2&access_token=T";
        QTest::newRow("other site: neither") << "https://other.example/p?appasid=&a=1"
                                             << "https://other.example/p?appasid=&a=1";
        // The host belongs to the service, so it is the scheme alone that keeps the token back.
        QTest::newRow("service over plain http: no token")
            << "http://app.svc.example/p?a=1" << "http://app.svc.example/p?a=1";
    }
    void openWindowAddsTokenAndIdOnlyForTrustedSites()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        const SiteHosts hosts("svc.example", QUrl("https://m.example/"), QUrl("https://academy.example/"));
        QCOMPARE(openWindowAddress(hosts, url, "T", "ID"), expected);
    }

    // Menu entries opened in the desktop's browser, tool sites and openWindow all add the token this way.
    void tokenIsAddedOnceAndOnlyOverHttpsOrLoopback_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no query gets ?") << "https://m.example/p"
                                         << "https://m.example/p?access_token=T";
        QTest::newRow("site root") << "https://academy.m.example/"
                                   << "https://academy.m.example/?access_token=T";
        QTest::newRow("query gets &") << "https://m.example/p?a=1"
                                      << "https://m.example/p?a=1&access_token=T";
        // An access_token already in the address wins: P is neither replaced by T nor followed by
        // it.
        QTest::newRow("own token kept") << "https://m.example/p?access_token=P"
                                        << "https://m.example/p?access_token=P";
        QTest::newRow("plain http: none") << "http://m.example/p?a=1" << "http://m.example/p?a=1";
        QTest::newRow("plain http in capitals: none") << "HTTP://m.example/p" << "HTTP://m.example/p";
        // Loopback traffic stays on the machine, which is why http is accepted here and not for
        // other hosts.
        QTest::newRow("loopback over http") << "http://127.0.0.1:8080/p" << "http://127.0.0.1:8080/p?access_token=T";
        // Without a scheme nothing shows that the address will be opened over https, so no token
        // is added.
        QTest::newRow("no scheme: none") << "m.example/p" << "m.example/p";
    }
    void tokenIsAddedOnceAndOnlyOverHttpsOrLoopback()
    {
        QFETCH(QString, address);
        QFETCH(QString, expected);
        QCOMPARE(withAccessToken(address, "T"), expected);
    }

    void menuPageIsFoundByItsAddressOnTheServiceOnly()
    {
        MenuNode root;
        MenuNode vouchers;
        vouchers.functionName = "凭证";
        MenuNode list;
        list.functionName = "查凭证";
        list.url = "/Voucher/VoucherList.aspx";
        vouchers.children = {list};
        // The tree is filled from the leaf upwards: each node is complete before it goes into its
        // parent's children.
        root.children = {vouchers};
        // The address differs from the menu entry in the letter case of host and path and in its
        // query; none of these may prevent the match. The page sits two levels down, so the search
        // has to descend.
        const MenuNode *found =
            findMenuPage(root, "https://App.example/voucher/voucherlist.aspx?appasid=X", "https://app.example");
        // QVERIFY leaves the function on a null result, so the next line can dereference the
        // pointer.
        QVERIFY(found);
        QCOMPARE(found->functionName, QString("查凭证"));
        // The path matches the entry here, so only the host can make the search fail.
        QVERIFY(!findMenuPage(root, "https://other.example/Voucher/VoucherList.aspx", "https://app.example"));
        QVERIFY(!findMenuPage(root, "https://app.example/Reports/x.aspx", "https://app.example"));
    }

    void bearerGoesOnlyToTheServicesDynamicRequestsFromItsPages_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("firstParty");
        QTest::addColumn<QString>("initiator");
        QTest::addColumn<bool>("mainFrame");
        QTest::addColumn<bool>("header");
        // Used as the first-party address, meaning the page shown in the top frame, while "own"
        // below is the origin that started the request. The rows vary one of the inputs at a time.
        const QString page = "https://app.svc.example/App/ClientDefault.aspx";
        const QString own = "https://app.svc.example";
        // The extension is read from the path without regard to letter case, and the query behind
        // it does not get in the way.
        QTest::newRow("ASHX in capitals with query")
            << "https://app.svc.example/x/Get.ASHX?a=1" << page << own << false << true;
        QTest::newRow("aspx page") << "https://svc.example/a.aspx" << page << own << false << true;
        QTest::newRow("htm") << "https://app.svc.example/a.htm" << page << own << false << false;
        QTest::newRow("css") << "https://app.svc.example/a.css" << page << own << false << false;
        QTest::newRow("js") << "https://app.svc.example/a.js" << page << own << false << false;
        // The path has to end in the extension, so one slash more is enough to lose the header.
        QTest::newRow("aspx with trailing slash") << "https://app.svc.example/a.aspx/" << page << own << false << false;
        QTest::newRow("other host") << "https://evil.example/a.aspx" << page << own << false << false;
        // "notsvc.example" ends with the letters of "svc.example", so a subdomain has to be
        // recognised at a dot and not by a bare suffix.
        QTest::newRow("look-alike host") << "https://notsvc.example/a.aspx" << page << own << false << false;
        QTest::newRow("clear-text http") << "http://app.svc.example/a.aspx" << page << own << false << false;
        QTest::newRow("page of another site") << "https://app.svc.example/a.ashx"
                                              << "https://evil.example/" << own << false << false;
        // The page on top is the service's own, but a frame inside it made the request; the
        // initiator is what gives it away.
        QTest::newRow("frame of another site in a service page")
            << "https://app.svc.example/a.ashx" << page << "https://evil.example" << false << false;
        // A missing initiator is accepted only for a top-frame navigation, as the next row shows.
        // Below the top frame it leaves the origin unknown, so the header is withheld.
        QTest::newRow("no initiator below the top frame")
            << "https://app.svc.example/a.ashx" << page << "" << false << false;
        QTest::newRow("the client's own top-frame navigation") << page << page << "" << true << true;
        // Being a top-frame navigation does not outweigh an initiator from another site.
        QTest::newRow("top-frame navigation started by another site")
            << page << page << "https://evil.example" << true << false;
    }
    void bearerGoesOnlyToTheServicesDynamicRequestsFromItsPages()
    {
        QFETCH(QString, url);
        QFETCH(QString, firstParty);
        QFETCH(QString, initiator);
        QFETCH(bool, mainFrame);
        QFETCH(bool, header);
        // The maker's and academy's addresses are left unset because the decision here rests on
        // the service domain alone.
        QCOMPARE(qualifies(SiteHosts("svc.example", QUrl(), QUrl()), QUrl(url), QUrl(firstParty), QUrl(initiator),
                           mainFrame),
                 header);
    }

    void redirectKeepsTheToken_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("keeps");
        QTest::newRow("dynamic page of the service") << "https://app.svc.example/b.aspx" << true;
        QTest::newRow("handler in capitals with query") << "https://svc.example/x/Get.ASHX?a=1" << true;
        // A static page is no reason to drop the token on a redirect, although qualifies() gives
        // the header to .aspx and .ashx requests and not to .htm.
        QTest::newRow("static page of the service") << "https://app.svc.example/b.htm" << true;
        QTest::newRow("clear-text http") << "http://app.svc.example/b.aspx" << false;
        QTest::newRow("another host") << "https://evil.example/b.aspx" << false;
    }
    void redirectKeepsTheToken()
    {
        QFETCH(QString, target);
        QFETCH(bool, keeps);
        QCOMPARE(redirectKeepsToken(SiteHosts("svc.example", QUrl(), QUrl()), QUrl(target)), keeps);
    }

    void handOffCarriesTheTokenOnlyToKnownSites_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("expected");
        QTest::newRow("maker's site") << "https://m.example/p"
                                      << "https://m.example/p?access_token=T";
        QTest::newRow("academy") << "https://academy.example/"
                                 << "https://academy.example/?access_token=T";
        // The token joins an existing query with "&", the same way withAccessToken() does it.
        QTest::newRow("service") << "https://app.svc.example/a?x=1"
                                 << "https://app.svc.example/a?x=1&access_token=T";
        QTest::newRow("any other host") << "https://evil.example/p"
                                        << "https://evil.example/p";
        // The host begins with the maker's full name, so a prefix comparison would wrongly accept
        // it; the whole host has to match.
        QTest::newRow("maker's name inside another host") << "https://m.example.evil.example/p"
                                                          << "https://m.example.evil.example/p";
    }
    void handOffCarriesTheTokenOnlyToKnownSites()
    {
        QFETCH(QString, address);
        QFETCH(QString, expected);
        const SiteHosts hosts("svc.example", QUrl("https://m.example/"), QUrl("https://academy.example/"));
        QCOMPARE(handOffAddress(hosts, address, "T"), expected);
    }

    void handOffsAreLetThroughOncePerInterval_data()
    {
        QTest::addColumn<QList<qint64>>("moments");
        QTest::addColumn<QList<bool>>("allowed");
        QTest::newRow("first always") << QList<qint64>{5} << QList<bool>{true};
        // 999 is one millisecond short of the interval counted from 0, so it is still refused.
        QTest::newRow("a burst lets one through")
            << QList<qint64>{0, 1, 10, 999} << QList<bool>{true, false, false, false};
        // Each hand-off let through starts a new wait: 1000 passes, 1500 is only 500 ms later and
        // is refused, and 2000 is exactly 1000 ms later and passes.
        QTest::newRow("again after the interval")
            << QList<qint64>{0, 1000, 1500, 2000} << QList<bool>{true, true, false, true};
        // The refused try at 900 leaves the wait counting from 0. Otherwise 1000 would be only 100
        // ms after it and refused too.
        QTest::newRow("refused ones do not extend the wait")
            << QList<qint64>{0, 900, 1000} << QList<bool>{true, false, true};
    }
    void handOffsAreLetThroughOncePerInterval()
    {
        QFETCH(QList<qint64>, moments);
        QFETCH(QList<bool>, allowed);
        // One Pace serves the whole row because it has to remember the last moment it let through.
        Pace pace(1000);
        QList<bool> results;
        for (qint64 moment : moments)
            results.append(pace.allow(moment));
        QCOMPARE(results, allowed);
    }

    void loopbackSandboxMayCarryTheToken()
    {
        const SiteHosts hosts("127.0.0.1", QUrl("http://localhost:5"), QUrl("http://localhost:5/academy/"));
        // This is plain http, allowed only because the host is a loopback address.
        QVERIFY(hosts.mayCarryToken(QUrl("http://127.0.0.1:5/a.aspx")));
        QVERIFY(!hosts.isService(QUrl("http://localhost:5/a.aspx")));
        QVERIFY(hosts.isMakerOrAcademy(QUrl("http://localhost:5/help1.aspx")));
        QVERIFY(hosts.isTrusted(QUrl("http://127.0.0.1:5/a.aspx")));
        QVERIFY(hosts.isTrusted(QUrl("http://localhost:5/help1.aspx")));
        // Trust covers the service, the maker and the academy; a host that is none of these stays
        // out.
        QVERIFY(!hosts.isTrusted(QUrl("http://elsewhere.example/a.aspx")));
    }

    void serviceRequestsAreRewrittenForTheClient_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("qualified");
        QTest::addColumn<QString>("expected");
        // An expected empty address stands for "nothing to rewrite". The id is added to .ashx
        // requests that qualify; the "plain" row shows a qualifying .aspx going without it.
        QTest::newRow("ashx gets appasid") << "https://s/a.ashx" << true << "https://s/a.ashx?appasid=ID";
        QTest::newRow("ashx query gets &appasid")
            << "https://s/a.ashx?x=1" << true << "https://s/a.ashx?x=1&appasid=ID";
        // The parameter is recognised in any letter case here, so no second one is added.
        QTest::newRow("appasid there") << "https://s/a.ashx?AppAsid=2" << true << "";
        QTest::newRow("not qualified") << "https://s/a.ashx" << false << "";
        // The theme and error-page swaps do not depend on the request qualifying; they replace the
        // file name and add no id.
        QTest::newRow("theme css") << "https://s/css/AppTheme.css" << false << "https://s/css/appthemeforclient.css";
        QTest::newRow("error page") << "https://s/error.htm" << false << "https://s/errorForClient.htm";
        // The error page is matched by exact letter case, so this spelling is left as it is.
        QTest::newRow("Error page in capitals") << "https://s/Error.htm" << false << "";
        QTest::newRow("plain") << "https://s/a.aspx" << true << "";
    }
    void serviceRequestsAreRewrittenForTheClient()
    {
        QFETCH(QString, url);
        QFETCH(bool, qualified);
        QFETCH(QString, expected);
        QCOMPARE(rewritten(QUrl(url), qualified, "ID"), QUrl(expected));
    }
};

QTEST_GUILESS_MAIN(TestSiteRules)
#include "tst_siterules.moc"
