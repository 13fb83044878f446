/*
 * Drives a real news dialog against the fixture's local server and judges it from outside: by the
 * requests the server received, the view's address and the addresses handed to the desktop's
 * browser. Each test readies its own fixture before creating the dialog, because the news page's
 * address is built on that server's base address. Navigation is then started by script inside the
 * loaded page, as a page itself would do it.
 */
#include "browserview.h"
#include "clientfixture.h"
#include "newsappdialog.h"
#include "pageprobe.h"
#include "urlrecorder.h"

#include <QPointer>
#include <QTest>

class TestNewsDialog : public QObject
{
    Q_OBJECT

private slots:
    void loadsTheNewsPage()
    {
        ClientFixture fixture;
        QVERIFY(fixture.isReady());
        const QString page = "/app/kuaijitoutiaopage.aspx";
        QCOMPARE(NewsAppDialog::newsPageUrl(), fixture.server.baseUrl().toString() + page);

        auto *dialog = new NewsAppDialog;
        QCOMPARE(dialog->windowTitle(), QString("会计头条"));
        QCOMPARE(dialog->size(), QSize(824, 480));
        QCOMPARE(dialog->maximumSize(), QSize(824, 480));
        QVERIFY(!dialog->windowIcon().isNull());
        const QList<BrowserView *> views = dialog->findChildren<BrowserView *>();
        QCOMPARE(views.size(), 1);
        // QPointer turns null when the view is destroyed, so the check after the delete touches no
        // freed memory.
        QPointer<BrowserView> view = views.constFirst();

        dialog->show();
        // Chromium starts with the first view; its first page can take a while under Xvfb.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.server.requestsTo(page).size(), 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(view->url(), QUrl(NewsAppDialog::newsPageUrl()), 30000);

        delete dialog;
        QVERIFY(view.isNull());
    }

    // A news page that sends the window to another site (a fake sign-in page, say) sends it to the desktop's
    // browser instead, as it is; the service's own pages stay, and no news page reaches the program's bridge.
    void newsWindowKeepsToTheServicesPages_data()
    {
        QTest::addColumn<bool>("byServer");
        QTest::newRow("page sets its location") << false;
        QTest::newRow("server redirects") << true;
    }
    void newsWindowKeepsToTheServicesPages()
    {
        QFETCH(bool, byServer);
        ClientFixture fixture;
        QVERIFY(fixture.isReady());
        UrlRecorder browser;
        NewsAppDialog dialog;
        BrowserView *view = dialog.findChild<BrowserView *>();
        dialog.show();
        QTRY_COMPARE_WITH_TIMEOUT(view->url(), QUrl(NewsAppDialog::newsPageUrl()), 30000);
        // The address can change before the document has finished loading, so scripts wait for
        // "complete".
        QTRY_COMPARE(PageProbe::evaluate(view, "document.readyState").toString(), QString("complete"));
        // For an undeclared name typeof yields "undefined" instead of throwing, so a missing
        // bridge still gives a comparable string.
        QCOMPARE(PageProbe::evaluate(view, "typeof QCefClient + '/' + typeof vdClient").toString(),
                 QString("undefined/undefined"));

        const ForeignSite &foreign = fixture.server.foreignSite();
        const QString outside = foreign.baseUrl().toString() + "/login.html?next=1";
        const QString service = fixture.server.baseUrl().toString(QUrl::StripTrailingSlash);
        // Encoding keeps the outside address whole inside the "to" parameter: "/login.html?next=1"
        // becomes "%2Flogin.html%3Fnext%3D1".
        const QString address =
            byServer ? service + "/Tools/Redirect.aspx?to=" + QString::fromLatin1(QUrl::toPercentEncoding(outside))
                     : outside;
        PageProbe::evaluate(view, "location.href = '" + address + "'; true");
        // Waiting for the hand-over first gives the immediate checks below their meaning: by then
        // the view has stayed put and the foreign site was never asked.
        QTRY_COMPARE(browser.opened.size(), 1);
        QCOMPARE(browser.opened[0].toString(), outside);
        QCOMPARE(view->url(), QUrl(NewsAppDialog::newsPageUrl()));
        QVERIFY(foreign.requestsTo("/login.html").isEmpty());

        const QString home = service + "/App/Home.aspx";
        PageProbe::evaluate(view, "location.href = '" + home + "'; true");
        QTRY_COMPARE_WITH_TIMEOUT(view->url(), QUrl(home), 15000);
        // Still one: the service's own page opened in the view without a second hand-over.
        QCOMPARE(browser.opened.size(), 1);
    }
};

QTEST_MAIN(TestNewsDialog)
#include "tst_newsdialog.moc"
