// The everyday browser tools of the main window, used as a person would: keys on the window while the page (or
// a frame in it) has the focus, the wheel, right-clicks, the find bar and the print dialog.
#include "fakenotificationserver.h"
#include "logcapture.h"
#include "mainwindowsession.h"
#include "startup.h"
#include "urlrecorder.h"
#include "zoomsteps.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>

namespace {

// The engine's widget that receives the page's input.
QWidget *pageInput(const Session &s)
{
    return s.view()->findChild<QWebEngineView *>()->focusProxy();
}

// Puts the keyboard focus in a text field inside the home tab's frame.
void focusFieldInFrame(const Session &s)
{
    s.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(s.window.get()));
    QTest::mouseClick(pageInput(s), Qt::LeftButton, {}, QPoint(400, 300));
    QTRY_VERIFY_WITH_TIMEOUT(PageProbe::evaluate(s.view(), "document.querySelector('iframe').contentDocument"
                                                           ".querySelector('button[data-url]') !== null")
                                 .toBool(),
                             15000);
    PageProbe::evaluate(s.view(), R"(
        var frame = document.querySelector('iframe').contentDocument;
        var field = frame.getElementById('probeField') || frame.body.appendChild(frame.createElement('input'));
        field.id = 'probeField';
        field.focus();)");
    QTRY_VERIFY(PageProbe::evaluate(
                    s.view(), "document.querySelector('iframe').contentDocument.activeElement.id === 'probeField'")
                    .toBool());
}

void press(const Session &s, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(s.window->windowHandle(), key, modifiers);
}

double zoomOf(const Session &s)
{
    return s.window->webView()->zoomFactor();
}

// The centre of an element of the top page, in the engine widget's coordinates.
QPoint centreOf(const Session &s, const QString &selector)
{
    const QVariant rect =
        PageProbe::evaluate(s.view(), QString("(function(){var r=document.querySelector('%1').getBoundingClientRect();"
                                              "return [r.left + r.width / 2, r.top + r.height / 2];})()")
                                          .arg(selector));
    const QVariantList xy = rect.toList();
    return xy.size() == 2 ? QPoint(xy[0].toInt(), xy[1].toInt()) : QPoint();
}

QMenu *pageMenu()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *menu = qobject_cast<QMenu *>(widget);
            menu && menu->objectName() == "pageContextMenu" && menu->isVisible())
            return menu;
    }
    return nullptr;
}

void wheel(QWidget *input, int delta)
{
    const QPointF at(300, 300);
    QWheelEvent event(at, input->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(input, &event);
}

QJsonObject savedSettings(const Session &s)
{
    return QJsonDocument::fromJson(s.fixture.readSettings()).object();
}

} // namespace

class TestBrowserTools : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // As the program does at start.
        QVERIFY(Startup::installQtTranslations(*QCoreApplication::instance()));
    }

    void zoomFollowsKeysInAFrameAndIsKept()
    {
        Session s;
        QTRY_VERIFY_WITH_TIMEOUT(s.bridgeReady(), 20000);
        focusFieldInFrame(s);
        press(s, Qt::Key_Equal, Qt::ControlModifier);
        QTRY_COMPARE(zoomOf(s), 1.1);
        press(s, Qt::Key_Equal, Qt::ControlModifier);
        QTRY_COMPARE(zoomOf(s), 1.25);
        press(s, Qt::Key_Minus, Qt::ControlModifier);
        QTRY_COMPARE(zoomOf(s), 1.1);
        QCOMPARE(savedSettings(s).value("zoom").toDouble(), 1.1);

        // The next run starts at the user's zoom, also after the page navigates.
        GlobalData nextRun(s.fixture.dataDir());
        QCOMPARE(nextRun.m_zoomFactor, 1.1);
        MainWindow window(&nextRun, s.state());
        QCOMPARE(window.webView()->zoomFactor(), 1.1);

        press(s, Qt::Key_0, Qt::ControlModifier);
        QTRY_COMPARE(zoomOf(s), 1.0);
        QVERIFY(!savedSettings(s).contains("zoom"));
    }

    void wheelWithControlZooms()
    {
        Session s;
        QTRY_VERIFY_WITH_TIMEOUT(s.bridgeReady(), 20000);
        wheel(pageInput(s), 120);
        QTRY_COMPARE(zoomOf(s), 1.1);
        wheel(pageInput(s), -120);
        wheel(pageInput(s), -120);
        QTRY_COMPARE(zoomOf(s), 0.9);
    }

    void findBarCountsAndSteps()
    {
        Session s;
        QTRY_VERIFY_WITH_TIMEOUT(s.bridgeReady(), 20000);
        focusFieldInFrame(s);
        press(s, Qt::Key_F, Qt::ControlModifier);
        auto *bar = s.find<QWidget>("findBar");
        QTRY_VERIFY(bar->isVisible());
        // A strip of its own: the page makes room instead of lying under it.
        const QWidget *page = s.view()->findChild<QWebEngineView *>();
        QTRY_VERIFY(bar->geometry().bottom() < page->geometry().top());
        QCOMPARE(bar->width(), page->width());
        auto *text = s.find<QLineEdit>("findText");
        QTRY_VERIFY(text->hasFocus());
        auto *count = s.find<QLabel>("findCount");

        // Typed through the input method, as Chinese is: the home tab's shortcuts "录凭证" and "查凭证".
        QInputMethodEvent typed;
        typed.setCommitString("凭证");
        QApplication::sendEvent(text, &typed);
        QTRY_COMPARE(count->text(), QString("1/2"));
        s.screenshot("find-bar");
        QTest::keyClick(text, Qt::Key_Return);
        QTRY_COMPARE(count->text(), QString("2/2"));
        QTest::keyClick(text, Qt::Key_Return, Qt::ShiftModifier);
        QTRY_COMPARE(count->text(), QString("1/2"));
        text->setText("没有这段文字");
        QTRY_COMPARE(count->text(), QString("无匹配"));

        // Esc closes the bar, gives the page its room and the focus back, and leaves the window as it was.
        QTest::keyClick(text, Qt::Key_Escape);
        QVERIFY(bar->isHidden());
        QTRY_COMPARE(page->geometry().top(), 0);
        QTRY_VERIFY(s.view()->isAncestorOf(s.window->focusWidget()));
        QVERIFY(s.window->isVisible());
        QTest::keyClick(s.window->windowHandle(), Qt::Key_Escape);
        QVERIFY(s.window->isVisible());
    }

    void reloadKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("F5") << int(Qt::Key_F5) << int(Qt::NoModifier);
        QTest::newRow("Ctrl+R") << int(Qt::Key_R) << int(Qt::ControlModifier);
    }
    void reloadKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        Session s;
        QTRY_VERIFY_WITH_TIMEOUT(s.bridgeReady(), 20000);
        focusFieldInFrame(s);
        const qsizetype loads = s.fixture.server.requestsTo("/App/ClientDefault.aspx").size();
        // Marks the document so that the reloaded one can be told from it: the old page stays ready until the
        // new one commits.
        PageProbe::evaluate(s.view(), "window.beforeReload = true");
        press(s, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_COMPARE(s.fixture.server.requestsTo("/App/ClientDefault.aspx").size(), loads + 1);
        // One look at one document: two scripts could straddle the new document's commit and see the old one
        // ready and the new one unmarked.
        QTRY_VERIFY_WITH_TIMEOUT(PageProbe::evaluate(s.view(), "typeof vdClient === 'object' && "
                                                               "document.body.dataset.clientReady === '1' && "
                                                               "window.beforeReload !== true")
                                     .toBool(),
                                 20000);
    }

    void fullScreenByF11AndAtThePagesRequest()
    {
        Session s;
        QTRY_VERIFY_WITH_TIMEOUT(s.bridgeReady(), 20000);
        focusFieldInFrame(s);
        press(s, Qt::Key_F11);
        QTRY_VERIFY(s.window->isFullScreen());
        press(s, Qt::Key_F11);
        QTRY_VERIFY(!s.window->isFullScreen());

        // The page may ask for full screen only from the user's click.
        PageProbe::evaluate(s.view(), R"(
            var b = document.body.appendChild(document.createElement('button'));
            b.id = 'fullScreen';
            b.style = 'position: fixed; left: 0; top: 0; width: 200px; height: 100px; z-index: 99999';
            b.onclick = function () { document.documentElement.requestFullscreen(); };
            true)");
        QTest::mouseClick(pageInput(s), Qt::LeftButton, {}, centreOf(s, "#fullScreen"));
        QTRY_VERIFY(s.window->isFullScreen());
        QTRY_VERIFY(PageProbe::evaluate(s.view(), "document.fullscreenElement !== null").toBool());
        PageProbe::evaluate(s.view(), "document.exitFullscreen(); true");
        QTRY_VERIFY(!s.window->isFullScreen());
        QVERIFY(!s.window->isMaximized());
    }

    // Full screen hides the window's chrome: a frame of another site may not take it, even on the user's click
    // and with the service page's allowfullscreen.
    void fullScreenIsRefusedToAFrameOfAnotherSite()
    {
        Session s;
        QTRY_VERIFY_WITH_TIMEOUT(s.bridgeReady(), 20000);
        // The frame reports whether it is in full screen every tenth of a second.
        s.foreign().setPage("/full.html", "<div style='width:100%;height:300px' "
                                          "onclick='document.documentElement.requestFullscreen()'>full</div><script>"
                                          "setInterval(function () { new Image().src = "
                                          "document.fullscreenElement ? '/inFullScreen' : '/inFrame'; }, 100);"
                                          "</script>");
        PageProbe::evaluate(s.view(), "var f = document.createElement('iframe'); f.allowFullscreen = true; f.src = '"
                                          + s.foreignBase()
                                          + "/full.html'; f.style = 'position:fixed;left:0;top:0;width:400px;"
                                            "height:300px;z-index:99999;border:0'; f.onload = function () { "
                                            "document.body.dataset.frameLoaded = '1'; }; "
                                            "document.body.appendChild(f); true");
        QTRY_VERIFY_WITH_TIMEOUT(PageProbe::evaluate(s.view(), "document.body.dataset.frameLoaded === '1'").toBool(),
                                 15000);
        LogCapture log(true);
        QTest::mouseClick(pageInput(s), Qt::LeftButton, {}, QPoint(100, 100));
        QTRY_VERIFY_WITH_TIMEOUT(!log.linesContaining({"full screen refused to"}).isEmpty(), 15000);
        QVERIFY(log.linesContaining({"full screen refused to"}).constFirst().contains(s.foreignBase()));
        // Two reports after the refusal: the frame stayed in the page.
        const qsizetype reports = s.foreign().requestsTo("/inFrame").size();
        QTRY_VERIFY(s.foreign().requestsTo("/inFrame").size() >= reports + 2);
        QVERIFY(s.foreign().requestsTo("/inFullScreen").isEmpty());
        QVERIFY(!s.window->isFullScreen());
    }

    // Run by the test "tst_browsertools_notice" on a private session bus.
    void pageNotificationsReachTheDesktop()
    {
        if (qEnvironmentVariable("VERDO_TEST_SESSION_BUS") != "1")
            QSKIP("needs a private session bus (tst_browsertools_notice)");
        FakeNotificationServer server;
        QVERIFY(server.start());
        Session s;
        QTRY_VERIFY_WITH_TIMEOUT(s.bridgeReady(), 20000);
        PageProbe::evaluate(s.view(), R"(
            Notification.requestPermission().then(function (answer) {
                var notice = new Notification('新消息<b>', {body: '凭证<img src=x.png>已审核'});
                notice.onclick = function () { document.body.dataset.noticeClicked = '1'; };
            });
            true)");
        QTRY_COMPARE_WITH_TIMEOUT(server.notices.size(), 1, 15000);
        const FakeNotificationServer::Notice notice = server.notices.constFirst();
        QCOMPARE(notice.summary, QString("新消息<b>"));
        QCOMPARE(notice.body, QString("凭证&lt;img src=x.png&gt;已审核")); // shown as written, fetches nothing
        QCOMPARE(notice.actions.value(0), QString("default"));

        // A click brings the window back from the tray and tells the page.
        s.window->hide();
        server.click(41);
        QTRY_VERIFY(s.window->isVisible());
        QTRY_VERIFY(PageProbe::evaluate(s.view(), "document.body.dataset.noticeClicked === '1'").toBool());
    }

    // The engine's own PDF: the page's text is text, in fonts, not one picture of the page.
    static bool isPdfWithText(const QString &filePath)
    {
        QFile file(filePath);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray content = file.readAll();
        return content.startsWith("%PDF-") && content.contains("/Font");
    }

    void printPreviewsAndSavesTextAsPdf()
    {
        Session s;
        QTRY_VERIFY_WITH_TIMEOUT(s.bridgeReady(), 20000);
        focusFieldInFrame(s);
        QTemporaryDir dir;
        const QString pdf = dir.filePath("page.pdf");
        const QString printedPdf = dir.filePath("printed.pdf");
        QString printTarget = printedPdf;
        QString failureTold;
        int previewPages = 0;
        bool ownLook = false;
        // The dialogs are modal: each is answered from the event loop it runs.
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *preview = qobject_cast<QPrintPreviewDialog *>(modal)) {
                const auto *pages = preview->findChild<QPrintPreviewWidget *>();
                previewPages = pages ? pages->pageCount() : 0;
                if (previewPages == 0)
                    return; // still painting
                // Qt's dialogs in Qt's own look: the window's style sheet stays out of them.
                ownLook = !preview->parentWidget() && preview->styleSheet().isEmpty();
                // What the preview's print button does once its print dialog chose a PDF file.
                preview->printer()->setOutputFormat(QPrinter::PdfFormat);
                preview->printer()->setOutputFileName(printTarget);
                QMetaObject::invokeMethod(const_cast<QPrintPreviewWidget *>(pages), "print");
                preview->reject();
            } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                failureTold = box->text();
                box->accept();
            } else if (auto *save = qobject_cast<QFileDialog *>(modal)) {
                save->findChild<QLineEdit *>("fileNameEdit")->setText(pdf);
                QMetaObject::invokeMethod(save, "accept");
            }
        });
        answer.start(50);
        // A dialog opened after the test gave up would wait for an answer for ever.
        QVERIFY(s.window->isActiveWindow());
        press(s, Qt::Key_P, Qt::ControlModifier);
        QVERIFY(previewPages > 0);
        QVERIFY(ownLook);
        // Printed into a PDF file from the preview, the page's text stays text as well.
        QVERIFY(isPdfWithText(printedPdf));
        QVERIFY(failureTold.isEmpty());

        // A print that cannot be written says so once the preview is gone.
        printTarget = dir.filePath("no-such-folder/printed.pdf");
        QVERIFY(QTest::qWaitForWindowActive(s.window.get()));
        press(s, Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(failureTold, QString("无法打印此页面"));
        QVERIFY(!QFile::exists(printTarget));

        LogCapture log;
        QVERIFY(QTest::qWaitForWindowActive(s.window.get()));
        press(s, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!log.linesContaining({"page saved as PDF: " + pdf}).isEmpty(), 20000);
        QVERIFY(isPdfWithText(pdf));
    }

    void contextMenuKeepsEditCommands()
    {
        Session s;
        QTRY_VERIFY_WITH_TIMEOUT(s.bridgeReady(), 20000);
        UrlRecorder browser;
        PageProbe::evaluate(s.view(), QString(R"(
            var field = document.body.appendChild(document.createElement('input'));
            field.id = 'probeField'; field.value = '借方金额';
            field.style = 'position:fixed;left:40px;top:200px;width:200px;height:30px;z-index:9';
            var link = document.body.appendChild(document.createElement('a'));
            link.id = 'probeLink'; link.href = '%1/help1.aspx'; link.textContent = '帮助中心';
            link.style = 'position:fixed;left:40px;top:260px;z-index:9';)")
                                          .arg(s.maker()));

        QTest::mouseClick(pageInput(s), Qt::RightButton, {}, centreOf(s, "#probeField"));
        QTRY_VERIFY(pageMenu());
        QStringList entries;
        for (QAction *action : pageMenu()->actions())
            entries << action->text().remove('&');
        QCOMPARE(entries, QStringList({"剪切", "复制", "粘贴", "全选"}));
        pageMenu()->close();

        QTest::mouseClick(pageInput(s), Qt::RightButton, {}, centreOf(s, "#probeLink"));
        QTRY_VERIFY(pageMenu());
        QAction *open = pageMenu()->actions().last();
        QCOMPARE(open->text(), QString("在浏览器中打开链接"));
        open->trigger();
        QTRY_COMPARE(browser.opened.size(), 1);
        QCOMPARE(browser.opened.first().path(), QString("/help1.aspx"));
        QVERIFY(!browser.opened.first().hasQuery());
    }

    void spellCheckSuggestsInTextFields()
    {
        Session s;
        QTRY_VERIFY_WITH_TIMEOUT(s.bridgeReady(), 20000);
        PageProbe::evaluate(s.view(), R"(
            var field = document.body.appendChild(document.createElement('input'));
            field.id = 'probeField';
            field.style = 'position:fixed;left:40px;top:200px;width:90px;height:30px;font-size:20px;z-index:9';
            true)");
        QTest::mouseClick(pageInput(s), Qt::LeftButton, {}, centreOf(s, "#probeField"));
        QTRY_VERIFY(PageProbe::evaluate(s.view(), "document.activeElement.id === 'probeField'").toBool());
        QTest::keyClicks(pageInput(s), "recieve ");
        QTRY_COMPARE(PageProbe::evaluate(s.view(), "document.activeElement.value").toString(), QString("recieve "));

        // The checker marks the word a moment after it is typed; until then the menu has only the edit commands.
        const QPoint word = centreOf(s, "#probeField") - QPoint(25, 0);
        const auto suggestions = [&] {
            if (QMenu *open = pageMenu())
                open->close();
            QTest::mouseClick(pageInput(s), Qt::RightButton, {}, word);
            QStringList entries;
            if (QTest::qWaitFor([] { return pageMenu() != nullptr; })) {
                for (QAction *action : pageMenu()->actions())
                    entries << action->text().remove('&');
            }
            return entries;
        };
        QStringList entries;
        QTRY_VERIFY_WITH_TIMEOUT((entries = suggestions()).contains("receive"), 15000);
        // The suggestions come first, the edit commands stay.
        QVERIFY(entries.indexOf("receive") < entries.indexOf("剪切"));
        pageMenu()->actions().at(entries.indexOf("receive"))->trigger();
        QTRY_COMPARE(PageProbe::evaluate(s.view(), "document.activeElement.value").toString(), QString("receive "));
    }
};

QTEST_MAIN(TestBrowserTools)
#include "tst_browsertools.moc"
