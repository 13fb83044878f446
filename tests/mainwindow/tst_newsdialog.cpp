#include "clientfixture.h"
#include "newsappdialog.h"
#include "qcefview.h"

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
        const QList<QCefView *> views = dialog->findChildren<QCefView *>();
        QCOMPARE(views.size(), 1);
        QPointer<QCefView> view = views.constFirst();

        dialog->show();
        // Chromium starts with the first view; its first page can take a while under Xvfb.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.server.requestsTo(page).size(), 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(view->url(), QUrl(NewsAppDialog::newsPageUrl()), 30000);

        delete dialog;
        QVERIFY(view.isNull());
    }
};

QTEST_MAIN(TestNewsDialog)
#include "tst_newsdialog.moc"
