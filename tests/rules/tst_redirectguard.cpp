/*
 * Tests how RedirectGuard judges a redirect from the navigation legs reported before it. Each row
 * is a small script: its steps feed legSent() and topFrameLoaded() in order, then one last
 * redirect() gives the verdict that is compared. The top frame is judged by its own latest leg,
 * while frames are judged together by whether one belonging to the shown document carried the
 * token. The order of the steps therefore matters as much as their content.
 */
#include "redirectguard.h"

#include <QTest>

class TestRedirectGuard : public QObject
{
    Q_OBJECT

private slots:
    // Steps: "top URL" / "frame URL" (a navigation leg; "+" after the word: it carries the token),
    // "loaded URL" (the top frame shows the document from URL), "redirect URL" (a frame's redirect, whatever
    // its verdict).
    void redirectIsJudgedByTheLegsThatCarriedTheToken_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("mainFrame");
        QTest::addColumn<QString>("verdict");
        const QString shell = "https://app.svc.example/App/ClientDefault.aspx";
        const QString tab = "https://app.svc.example/App/Home.aspx";
        const QString maker = "https://m.example/help1.aspx";
        const QString foreign = "https://evil.example/landing";
        // The maker's site is known to the guard, yet a redirect there still counts as leaving the
        // service, so the target is loaded afresh instead of followed.
        QTest::newRow("top frame's token sent elsewhere: loaded afresh")
            << QStringList{"top+ " + shell} << maker << true << "afresh";
        QTest::newRow("top frame within the service's dynamic pages")
            << QStringList{"top+ " + shell} << "https://svc.example/b.ashx" << true << "follow";
        QTest::newRow("top frame to a static page of the service")
            << QStringList{"top+ " + shell} << "https://app.svc.example/a.htm" << true << "follow";
        QTest::newRow("top frame without the token") << QStringList{"top " + maker} << foreign << true << "follow";
        // The last top leg went to the maker without the token. Neither the earlier shell leg nor
        // the frame's leg, both with the token, changes the verdict for the top frame.
        QTest::newRow("top frame judged by its last leg")
            << QStringList{"top+ " + shell, "frame+ " + tab, "top " + maker} << foreign << true << "follow";
        // A later frame leg without the token does not undo the earlier one, because frames are
        // not told apart: one token leg counts for them all.
        QTest::newRow("frame once a frame carried the token")
            << QStringList{"top+ " + shell, "frame+ " + tab, "frame https://app.svc.example/a.htm"} << foreign << false
            << "refuse";
        // The token on the top leg does not count against frames.
        QTest::newRow("frame while no frame carried the token")
            << QStringList{"top+ " + shell, "frame https://app.svc.example/a.htm"} << foreign << false << "follow";
        QTest::newRow("frame within the service's dynamic pages")
            << QStringList{"top+ " + shell, "frame+ " + tab} << "https://svc.example/b.aspx" << false << "follow";
        // The frame's leg was sent after the shell's top leg, so it belongs to the document that
        // has now loaded and is kept.
        QTest::newRow("frames of the shown document stay once it has loaded")
            << QStringList{"top+ " + shell, "frame+ " + tab, "loaded " + shell} << foreign << false << "refuse";
        // Sending a top leg is not enough to forget the frames, since the old document stays on
        // show until the next one has loaded.
        QTest::newRow("frames of the old document until the next one has loaded")
            << QStringList{"top+ " + shell, "frame+ " + tab, "top " + maker} << foreign << false << "refuse";
        // The first load keeps the frame's leg, which is newer than the shell's leg. The second
        // matches the maker's leg, which is newer than the frame's, so the frame's leg is dropped.
        // The "#a" shows that a fragment does not stop a loaded address from matching its leg.
        QTest::newRow("frames of the old document gone once the next one has loaded")
            << QStringList{"top+ " + shell, "frame+ " + tab, "loaded " + shell, "top " + maker,
                           "loaded " + maker + "#a"}
            << foreign << false << "follow";
        // What counts is the order in which legs were sent: this frame leg came after the maker's
        // top leg, so the maker's load does not clear it.
        QTest::newRow("a frame's leg sent after the next top leg stays")
            << QStringList{"top+ " + shell, "top " + maker, "frame+ " + tab, "loaded " + maker} << foreign << false
            << "refuse";
        QTest::newRow("a load of an address no leg went to clears nothing")
            << QStringList{"top+ " + shell, "frame+ " + tab, "top " + maker, "loaded https://m.example/other"}
            << foreign << false << "refuse";
        QTest::newRow("frame to a static page of the service")
            << QStringList{"top+ " + shell, "frame+ " + tab} << "https://app.svc.example/error.htm" << false << "follow";
        // The right host is not enough; over http the service is treated like a foreign target.
        QTest::newRow("frame to the service over clear-text http")
            << QStringList{"top+ " + shell, "frame+ " + tab} << "http://app.svc.example/b.aspx" << false << "refuse";
    }
    void redirectIsJudgedByTheLegsThatCarriedTheToken()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, target);
        QFETCH(bool, mainFrame);
        QFETCH(QString, verdict);
        RedirectGuard guard(SiteHosts("svc.example", QUrl("https://m.example/"), QUrl("https://academy.example/")));
        for (const QString &step : steps) {
            const QString word = step.section(u' ', 0, 0);
            // Takes everything after the first space, so the address reaches QUrl whole.
            const QUrl url(step.section(u' ', 1));
            const bool token = word.endsWith(u'+');
            // Matched by prefix because the word may end in "+"; the same test tells legSent()
            // whether it is a top leg.
            if (word.startsWith(u"top") || word.startsWith(u"frame"))
                guard.legSent(url, word.startsWith(u"top"), token);
            else if (word == u"loaded")
                guard.topFrameLoaded(url);
            else if (word == u"redirect")
                guard.redirect(url, false);
            else
                QFAIL(qPrintable("unknown step: " + step));
        }
        const QHash<QString, RedirectGuard::Verdict> verdicts{{"follow", RedirectGuard::Verdict::Follow},
                                                              {"refuse", RedirectGuard::Verdict::Refuse},
                                                              {"afresh", RedirectGuard::Verdict::LoadAfresh}};
        // value() returns a default Verdict for an unknown word, so a misspelt row could otherwise
        // pass or fail for the wrong reason.
        QVERIFY(verdicts.contains(verdict));
        QCOMPARE(guard.redirect(QUrl(target), mainFrame), verdicts.value(verdict));
    }
};

QTEST_GUILESS_MAIN(TestRedirectGuard)
#include "tst_redirectguard.moc"
