/*
 * Runs the real main window against a local sandbox server and checks what the user, the page and
 * the server see of it. A test builds a Session, waits until the page's bridge or the menu is
 * there, acts through a widget, a page script or the service, and reads the outcome from the
 * server's recorded requests, the widgets, the log or the recorded browser openings. Answers,
 * layouts and page loads come through the event loop, so most outcomes are polled with the QTRY
 * macros. Faults that start-up is to meet are queued in the function handed to Session, before its
 * first request goes out. The scale tests start this same executable again, because Qt takes the
 * scale factor when the application object is made.
 */
#include "accountstore.h"
#include "clientfixture.h"
#include "downloadwidget.h"
#include "globaldata.h"
#include "imgtipform.h"
#include "logcapture.h"
#include "mainwindow.h"
#include "savedplacement.h"
#include "mainwindowsession.h"
#include "pageprobe.h"
#include "signin.h"
#include "singleinstance.h"
#include "startup.h"
#include "trayhost.h"
#include "urlrecorder.h"
#include "verdoservice.h"
#include "verdowebview.h"

#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <QToolButton>
#include <QWebEngineView>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <optional>

namespace {

// Where the filled-in window's parts sit, in logical pixels, and pictures of its chrome (title strip, user
// block) at logical size, written into folder.
void reportLook(const QString &folder)
{
    // A failed QVERIFY or QTRY in here leaves this function alone and not the test that called it.
    // The caller therefore asks QTest::currentTestFailed() before it uses what was written into
    // the folder.
    Session s;
    // The same logical size at both scales: on the test's screen the first size is fitted to the screen, which
    // at scale 2 is smaller than the form.
    s.window->resize(1366, 731);
    QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
    // The places are later compared for equality between two processes, so both must measure the
    // same content. Name, menu and account list come with separate answers, and each of them is
    // waited for on its own.
    QTRY_COMPARE_WITH_TIMEOUT(s.find<QPushButton>("btnUserName")->text(), QString("演示用户"), 20000);
    // The menu's column is on the screen before the server's menu has come: wait for its buttons.
    QTRY_VERIFY_WITH_TIMEOUT(s.find<QWidget>("leftMenuWidget")->isVisible()
                                 && !s.find<QWidget>("leftMenuWidget")->findChildren<QToolButton *>().isEmpty(),
                             20000);
    QTRY_VERIFY_WITH_TIMEOUT(s.find<QComboBox>("comboBox")->count() > 0, 20000);
    // Nothing signals that the last answer has been laid out and painted, so a short fixed pause
    // stands in for it.
    QTest::qWait(200);

    QJsonObject places;
    // Measures from the window's own top left corner, so a place does not depend on where the
    // window sits on the screen. The window itself gives 0, 0 and its size.
    const auto place = [&](const QString &name, const QWidget *widget) {
        const QRect area(widget->mapTo(s.window.get(), QPoint()), widget->size());
        places.insert(name, QJsonArray{area.x(), area.y(), area.width(), area.height()});
    };
    place("window", s.window.get());
    for (const char *name : {"leftWidget", "widgetTitle", "labelHead", "btnUserName", "comboBox", "toolButtonHelp",
                             "toolButtonDownloads", "btnSet", "btnExitW", "leftMenuWidget"})
        place(name, s.find<QWidget>(name));
    place("view", s.view());
    const QList<QToolButton *> menu = s.find<QWidget>("leftMenuWidget")->findChildren<QToolButton *>();
    // constFirst() needs a list with something in it, so the check has to come before the first
    // entry is placed.
    QVERIFY(!menu.isEmpty());
    place("first menu entry", menu.constFirst());
    QFile file(folder + "/places.json");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(places).toJson());

    // grab() gives device pixels: an area of 100 x 40 comes out as 200 x 80 at scale 2 and is
    // brought back to 100 x 40 here. Both runs thus write pictures of one size that can be
    // compared pixel by pixel. The conversion to RGB32 drops the alpha channel, so only colours
    // are compared.
    const auto picture = [&](const QString &name, const QRect &area) {
        QImage image = s.window->grab(area).toImage();
        image = image.scaled(area.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QVERIFY(image.convertToFormat(QImage::Format_RGB32).save(folder + "/" + name + ".png"));
    };
    picture("title", s.find<QWidget>("widgetTitle")->geometry());
    picture("user", s.find<QWidget>("verticalWidget_3")->geometry());
}

// The mean difference of two pictures of the same size, per colour channel, 0 to 255.
double meanDifference(const QImage &a, const QImage &b)
{
    // Sums the absolute differences of red, green and blue and divides by channels times pixels.
    // With two pictures of 2 x 1 pixels where one pixel's red differs by 30, the result is 30 / (3
    // * 2 * 1) = 5. The loops go by the size of a, so b must be at least as large, and an empty
    // picture would divide by zero; the caller compares the sizes first.
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (3.0 * a.width() * a.height());
}

} // namespace

// What the shown page's origin keeps in the browser: IndexedDB database names, Cache Storage names and the
// number of service workers, as "databases/caches/workers".
QString siteData(QWidget *view)
{
    // The browser answers these questions through promises, whose results cannot be the value of
    // the script itself. The result is therefore parked in window.siteData for the polling below.
    // It is set to undefined first, so that an answer from an earlier call on the same page is not
    // read again. A refused promise leaves its error text there, which then shows in the failing
    // comparison.
    PageProbe::evaluate(view, R"(
        window.siteData = undefined;
        Promise.all([
            indexedDB.databases().then(function (list) { return list.map(function (d) { return d.name; }).join(); }),
            caches.keys().then(function (names) { return names.join(); }),
            navigator.serviceWorker.getRegistrations().then(function (list) { return String(list.length); })
        ]).then(function (found) { window.siteData = found.join('/'); },
                function (error) { window.siteData = String(error); });
        true)");
    QString found;
    // An undefined value reads as empty text and means that the promises are still out. An origin
    // that keeps nothing answers "//0", so empty text cannot be mistaken for an answer. After ten
    // seconds the caller gets "no answer" in place of a result.
    const bool answered = QTest::qWaitFor(
        [&] {
            found = PageProbe::evaluate(view, "window.siteData").toString();
            return !found.isEmpty();
        },
        10000);
    return answered ? found : QStringLiteral("no answer");
}

// QTest runs the private slots that take no arguments; one whose name ends in _data fills the
// table of rows for its namesake. Helpers such as closeBy and askBack stand among the slots but
// take arguments, so they are not run as tests.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void startUpShowsTheSignedInUser()
    {
        Session s;
        auto *combo = s.find<QComboBox>("comboBox");
        // The sandbox user has two account sets, 7 and 9, and the server names 9 as the current
        // one. The label and the text checked right after are filled from the same answer, so they
        // need no waiting of their own.
        QTRY_COMPARE_WITH_TIMEOUT(combo->count(), 2, 10000);
        QCOMPARE(combo->currentText(), QString("测试账套"));
        QCOMPARE(s.find<QLabel>("labelPeriod")->text(), QString("2024年3月"));
        QTRY_COMPARE(s.find<QPushButton>("btnUserName")->text(), QString("演示用户"));
        QVERIFY(!s.find<QLabel>("labelHead")->pixmap().isNull());

        // The first fill switches to the server's current set once; the switch loads the start page and menu.
        QTRY_COMPARE_WITH_TIMEOUT(s.page(), QString("/App/ClientDefault.aspx"), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(s.bridgeReady(), 15000);
        const QList<ReceivedRequest> switches =
            s.fixture.server.requestsTo("/masterpages/services/AccountSetSwitching.ashx");
        // Counted only after the page and its bridge are ready, so a second switch set off by
        // filling the selector would have had time to show. The switch names the set by its plain
        // id 9, while the menu request below carries the encrypted one.
        QCOMPARE(switches.size(), 1);
        QCOMPARE(switches[0].body, QByteArray("AS_ID=9"));
        QTRY_VERIFY(s.menuButton("报表"));
        QCOMPARE(s.fixture.server.requestsTo("/app/services/GetAccountSetMenu.ashx").last().queryValue("appasid"),
                 s.state().encryptedSetId);
        // A button is made from the menu's answer and gets its icon from a later one, so the icon
        // is waited for separately.
        QTRY_VERIFY(!s.menuButton("报表")->icon().isNull());
        QVERIFY(combo->isEnabled());
        QVERIFY(s.find<QWidget>("leftMenuWidget")->isVisible());
        QCOMPARE(s.window->webView()->loadState(), 100);

        // The page's requests carry the token only where it belongs.
        const QByteArray bearer = "Bearer " + s.state().token.m_accessToken.toUtf8();
        QCOMPARE(s.fixture.server.requestsTo("/App/ClientDefault.aspx").last().header("Authorization"), bearer);
        QTRY_VERIFY(!s.fixture.server.requestsTo("/App/Home.aspx").isEmpty());
        QCOMPARE(s.fixture.server.requestsTo("/App/Home.aspx").last().header("Authorization"), bearer);
        // Looks through what the server has received up to this moment, which is why it comes
        // after the wait for Home.aspx. Style sheets, scripts and pictures are told by the ending
        // of their path, and one of them with an Authorization header fails with that path as the
        // message.
        for (const ReceivedRequest &request : s.fixture.server.requests()) {
            if (request.path.endsWith(".css") || request.path.endsWith(".js") || request.path.endsWith(".png"))
                QVERIFY2(request.header("Authorization").isEmpty(), qPrintable(request.path));
        }
        s.screenshot("signed-in");
    }

    void titleStripShowsTipsMaximisesAndDrags()
    {
        Session s;
        QTRY_VERIFY_WITH_TIMEOUT(s.bridgeReady(), 20000);
        auto *customer = s.find<QToolButton>("toolButtonCustomer");
        ImgTipForm *tip = nullptr;
        // The tip's picture is asked for before anyone hovers. The request alone does not mean
        // that the answer has been taken in, hence the short pause before the pointer is brought
        // over the button.
        QTRY_VERIFY_WITH_TIMEOUT(s.fixture.server.requestsTo("/Img/newicon/客服二维码.png").size() == 1, 10000);
        QTest::qWait(200);
        // The enter event is made by hand, so the test does not depend on where the real pointer
        // is. Its three positions are the local one, the one in the window's scene and the one on
        // the screen.
        QEnterEvent enter(QPointF(5, 5), customer->mapToGlobal(QPointF(5, 5)), customer->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(customer, &enter);
        // The tip is a window of its own, so it is looked for among the application's top-level
        // widgets and not among the children of the main window.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *candidate = qobject_cast<ImgTipForm *>(widget); candidate && candidate->isVisible())
                tip = candidate;
        }
        QVERIFY(tip);
        QVERIFY(!tip->findChild<QLabel *>("labelImg")->pixmap().isNull());
        // The tip hangs three pixels under the button, in screen coordinates. With the button 8
        // pixels down in the window and 24 high, and the window's top at 100, the tip belongs at 8
        // + 24 + 100 + 3 = 135.
        QCOMPARE(tip->pos().y(),
                 customer->mapTo(s.window.get(), QPoint(0, 0)).y() + customer->height() + s.window->geometry().y() + 3);
        s.screenshot("tip");
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(customer, &leave);
        QVERIFY(!tip->isVisible());

        QTest::mouseClick(s.find<QPushButton>("btnMaxW"), Qt::LeftButton);
        QTRY_VERIFY(s.window->isMaximized());
        QTest::qWait(500);
        s.screenshot("maximised");
        QTest::mouseDClick(s.find<QWidget>("widgetTitle"), Qt::LeftButton, {}, QPoint(600, 10));
        QTRY_VERIFY(!s.window->isMaximized());
        // Restored, the whole page lies inside the window again (Xvfb has no window manager to maximise it).
        QTRY_VERIFY(s.window->rect().contains(QRect(s.view()->mapTo(s.window.get(), QPoint()), s.view()->size())));

        // The title strip drags the frameless window.
        const QPoint start = s.window->pos();
        QWidget *title = s.find<QWidget>("widgetTitle");
        QTest::mousePress(title, Qt::LeftButton, {}, QPoint(600, 10));
        // A move event names no button of its own; the held left button goes into the separate set
        // of pressed buttons, which is how a drag differs from a plain move. From (600, 10) to
        // (640, 40) the pointer goes 40 right and 30 down, and the window has to move by just
        // that.
        QMouseEvent drag(QEvent::MouseMove, QPointF(640, 40), title->mapToGlobal(QPointF(640, 40)), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(title, &drag);
        QTest::mouseRelease(title, Qt::LeftButton, {}, QPoint(640, 40));
        QTRY_COMPARE(s.window->pos(), start + QPoint(40, 30));
    }

    void tipPictureThatFailedIsAskedForAgainOnHover()
    {
        const QString path = "/Img/newicon/客服二维码.png";
        // The fault is queued before the session starts, because the picture is asked for during
        // start-up. With times at 0 the test counts on it lasting until clearFaults(), so start-up
        // cannot get the picture by asking once more.
        Session s("13800000000", [&path](SandboxServer &server) {
            Fault failing = Fault::reply(500);
            failing.times = 0;
            server.queueFault(path, failing);
        });
        QTRY_VERIFY_WITH_TIMEOUT(s.bridgeReady(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!s.fixture.server.requestsTo(path).isEmpty(), 10000);
        s.fixture.server.clearFaults();
        // Taken after the faults are gone and before the first hover, so that the growth waited
        // for below belongs to the hover.
        const qsizetype asked = s.fixture.server.requestsTo(path).size();

        auto *customer = s.find<QToolButton>("toolButtonCustomer");
        // The leave event comes first, so that every call looks like the pointer arriving anew,
        // even when the button still counts as hovered from the call before.
        const auto hover = [customer] {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(customer, &leave);
            QEnterEvent enter(QPointF(5, 5), customer->mapToGlobal(QPointF(5, 5)), customer->mapToGlobal(QPointF(5, 5)));
            QApplication::sendEvent(customer, &enter);
        };
        hover();
        QTRY_VERIFY(s.fixture.server.requestsTo(path).size() > asked);
        // QTRY_VERIFY calls this again and again, and each call hovers once more. A tip that was
        // shown before its picture had come is thus shown again with it, rather than being looked
        // at forever in its first state.
        const auto shownPicture = [&] {
            hover();
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *tip = qobject_cast<ImgTipForm *>(widget); tip && tip->isVisible())
                    return !tip->findChild<QLabel *>("labelImg")->pixmap().isNull();
            }
            return false;
        };
        QTRY_VERIFY(shownPicture());
    }

    void menuAndSettingsOpenTabs()
    {
        Session s;
        UrlRecorder browser;
        QTRY_VERIFY_WITH_TIMEOUT(s.bridgeReady(), 20000);
        QTRY_VERIFY(s.menuButton("报表"));
        // A tab of the page is listed as its title, a bar and its address. The encrypted id of the
        // current set is part of the addresses compared below, so it is read once start-up has
        // settled on a set.
        const QString id = s.state().encryptedSetId;

        QTest::mouseClick(s.menuButton("报表"), Qt::LeftButton);
        // The id is joined to whatever the address already has: "Report.aspx?type=balance" goes on
        // with "&appasid=", while the voucher list at the end of this test has no query and gets
        // "?appasid=".
        QTRY_VERIFY(PageProbe::tabs(s.view()).contains("报表|" + s.domain()
                                                       + "/Reports/Report.aspx?type=balance&appasid=" + id));

        // The entry is taken by its position, so an entry put in before it in the settings menu
        // shifts the index. The trailing comment names the one that is meant.
        s.find<QPushButton>("btnSet")->menu()->actions().at(1)->trigger(); // 分录大全
        QTRY_VERIFY(PageProbe::tabs(s.view()).contains("分录大全|" + s.domain()
                                                       + "/MasterPages/AccountingEntry.html?1&appasid=" + id));

        // An entry marked blank opens in the desktop's browser with the token.
        QTest::mouseClick(s.menuButton("会计学院"), Qt::LeftButton);
        // One opening in all also shows that the two entries used before stayed inside the client
        // as tabs.
        QTRY_COMPARE(browser.opened.size(), 1);
        QCOMPARE(browser.opened[0].toString(), s.maker() + "/academy/?access_token=" + s.state().token.m_accessToken);

        // Resting on an entry with children pops its sub-menu up beside it.
        QToolButton *vouchers = s.menuButton("凭证");
        QEnterEvent enter(QPointF(5, 5), vouchers->mapToGlobal(QPointF(5, 5)), vouchers->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(vouchers, &enter);
        QTRY_VERIFY(vouchers->menu()->isVisible());
        QCOMPARE(vouchers->menu()->actions().size(), 2);
        // The sub-menu overlaps its button by two pixels. A button at x = 10 that is 150 wide has
        // its menu at 10 + 150 - 2 = 158.
        QCOMPARE(vouchers->menu()->pos().x(), vouchers->mapToGlobal(QPoint(0, 0)).x() + vouchers->width() - 2);
        s.screenshot("sub-menu");
        // trigger() runs the action without closing the menu, as a click would. The menu is hidden
        // by hand, since an open popup holds on to mouse and keyboard.
        vouchers->menu()->actions().at(1)->trigger(); // 查凭证
        vouchers->menu()->hide();
        QTRY_VERIFY(
            PageProbe::tabs(s.view()).contains("查凭证|" + s.domain() + "/Voucher/VoucherList.aspx?appasid=" + id));
    }

    void bridgeOpensTabsAndWindowsWithSafeArguments()
    {
        Session s;
        UrlRecorder browser;
        QTRY_VERIFY_WITH_TIMEOUT(s.bridgeReady(), 20000);
        QTRY_VERIFY(s.menuButton("报表"));

        // Once C++ has read the literal, the script holds a title with a single quote, a backslash
        // and a line break. Each of these would end or change a script string if the title were
        // pasted between quotes as it is. The tab must show the same characters, which proves that
        // they are escaped on their way into the page.
        PageProbe::evaluate(s.view(), "vdClient.createNewTab(\"a'b\\\\c\\n\", \"/MasterPages/MessageSearch.htm\")");
        QTRY_VERIFY(PageProbe::tabs(s.view()).contains(
            "a'b\\c\n|" + s.domain() + "/MasterPages/MessageSearch.htm?appasid=" + s.state().encryptedSetId));

        PageProbe::evaluate(s.view(), "vdClient.openWindow('" + s.maker() + "/help1.aspx?x=1#')");
        PageProbe::evaluate(s.view(), "vdClient.openWindow('https://elsewhere.example/p?x=1')");
        PageProbe::evaluate(s.view(), "vdClient.openWindow('file:///etc/passwd?x=1')");
        // Two of the three addresses come to the browser. The maker's has a query already, so the
        // token is joined with "&", and its empty fragment is gone; with the "#" left in front,
        // the token would be part of the fragment and not reach the server. The other site's
        // address goes out unchanged.
        QTRY_COMPARE(browser.opened.size(), 2);
        QCOMPARE(browser.opened[0].toString(),
                 s.maker() + "/help1.aspx?x=1&access_token=" + s.state().token.m_accessToken);
        QCOMPARE(browser.opened[1].toString(), QString("https://elsewhere.example/p?x=1"));

        // Switching from the page: the start page, the menu and the list reload on the new set.
        const qsizetype loads = s.fixture.server.requestsTo("/App/ClientDefault.aspx").size();
        // The id comes as text from the page, and the switch request must carry it as AS_ID=7. The
        // selector and the period are then read from the list asked for afterwards, not from the
        // call itself.
        PageProbe::evaluate(s.view(), "vdClient.setSelectedAccount('7')");
        QTRY_COMPARE(s.fixture.server.requestsTo("/masterpages/services/AccountSetSwitching.ashx").last().body,
                     QByteArray("AS_ID=7"));
        QTRY_COMPARE(s.find<QComboBox>("comboBox")->currentText(), QString("演示公司账套"));
        QTRY_COMPARE(s.find<QLabel>("labelPeriod")->text(), QString("2023年12月"));
        QTRY_VERIFY(s.fixture.server.requestsTo("/App/ClientDefault.aspx").size() > loads);
    }

    void everyBridgeMethodReachesTheSession()
    {
        Session s;
        QTRY_VERIFY_WITH_TIMEOUT(s.bridgeReady(), 20000);
        QTRY_VERIFY(s.menuButton("报表"));
        // Each row fills in either requestedPath or logLine. The loop goes by requestedPath: where
        // it is empty, the call is looked for in the log, otherwise in the server's requests.
        struct Call
        {
            QString script;
            QString requestedPath; // what the slot asks the service for, or
            QString logLine;       // what it only logs
        };
        const QList<Call> calls{
            {"vdClient.receiveText('hello')", {}, "receiveText hello"},
            {"vdClient.showMenuMask('m')", {}, "showMenuMask:  m"},
            {"vdClient.loadMenu()", "/app/services/GetAccountSetMenu.ashx", {}},
            {"vdClient.loadTopAccounstInfo()", "/masterpages/services/GetAccountList.ashx", {}},
            {"vdClient.loadTopUserInfo()", "/v2/api/userInfo", {}},
            {"vdClient.init()", "/app/services/InitUserAccountSet.ashx", {}},
            {"vdClient.closeTab('首页')", {}, "closeTab : 首页"}, // a missing argument reads as empty text
        };
        for (const Call &call : calls) {
            LogCapture log(true); // the bridge's slots leave debug lines
            // Start-up has already asked for paths of this list, so a call is proved by the count
            // growing and not by a request being there. The count has to be taken before the
            // script runs.
            const qsizetype before =
                call.requestedPath.isEmpty() ? 0 : s.fixture.server.requestsTo(call.requestedPath).size();
            PageProbe::evaluate(s.view(), call.script);
            if (!call.requestedPath.isEmpty())
                QTRY_VERIFY2(s.fixture.server.requestsTo(call.requestedPath).size() > before, qPrintable(call.script));
            else
                QTRY_VERIFY2(!log.linesContaining({call.logLine}).isEmpty(), qPrintable(call.script));
        }
        // init asks twice for the initialisation, then reloads the start page.
        QTRY_COMPARE(s.fixture.server.requestsTo("/app/services/InitUserAccountSet.ashx").size(), 2);
    }

    void selectorSwitchesTheSet()
    {
        Session s;
        auto *combo = s.find<QComboBox>("comboBox");
        QTRY_VERIFY_WITH_TIMEOUT(s.bridgeReady(), 20000);
        // Start-up makes a switch of its own and disables the selector meanwhile. That must be
        // over, or its requests and its disabled selector would be taken for those of the choice
        // made below.
        QTRY_VERIFY(s.menuButton("报表") && combo->isEnabled());
        const qsizetype menus = s.fixture.server.requestsTo("/app/services/GetAccountSetMenu.ashx").size();

        combo->setCurrentIndex(0); // 演示公司账套, id 7
        // Checked without waiting: the selector has to be locked within the change itself, before
        // any answer, so that no second choice can be made while the first is under way.
        QVERIFY(!combo->isEnabled());
        QTRY_COMPARE(s.fixture.server.requestsTo("/masterpages/services/AccountSetSwitching.ashx").last().body,
                     QByteArray("AS_ID=7"));
        QTRY_VERIFY(s.fixture.server.requestsTo("/app/services/GetAccountSetMenu.ashx").size() > menus);
        QTRY_VERIFY(combo->isEnabled());
        QTRY_COMPARE(s.state().accountSets.currentId, 7);
        QCOMPARE(combo->currentText(), QString("演示公司账套"));
        // Later fills with the same current set switch nothing.
        const qsizetype switches = s.fixture.server.requestsTo("/masterpages/services/AccountSetSwitching.ashx").size();
        s.service->requestAccountSetList();
        // A request that must not be sent gives nothing to wait for, so the test allows it half a
        // second to turn up and then compares the counts.
        QTest::qWait(500);
        QCOMPARE(s.fixture.server.requestsTo("/masterpages/services/AccountSetSwitching.ashx").size(), switches);
    }

    // The first list names the server's current set: its page and menu go out beside the switch to that set.
    // A switch that names the same set asks for nothing more; one that names another loads both again with it.
    void pageAndMenuDoNotWaitForTheFirstSwitch_data()
    {
        QTest::addColumn<bool>("anotherSet");
        QTest::newRow("switch names the same set") << false;
        QTest::newRow("switch names another set") << true;
    }
    void pageAndMenuDoNotWaitForTheFirstSwitch()
    {
        QFETCH(bool, anotherSet);
        const QString switching = "/masterpages/services/AccountSetSwitching.ashx";
        const QString menu = "/app/services/GetAccountSetMenu.ashx";
        const QString other = AccountStore::encryptId(7);
        // Long enough for the page and the menu to go out however slowly the engine starts.
        Fault answer = Fault::delay(10000);
        // Left alone, the fault only delays the server's own answer, which names set 9 again. With
        // status and body filled in, the same late answer names set 7 by its encrypted id, as if
        // the server had moved to another set than the one asked for.
        if (anotherSet) {
            answer.status = 200;
            answer.body = QJsonDocument(QJsonObject{{"status", "200"},
                                                    {"urlTarget", "/App/ClientDefault.aspx?appasid=" + other}})
                              .toJson(QJsonDocument::Compact);
        }
        Session s("13800000000", [&](SandboxServer &server) { server.queueFault(switching, answer); });
        // The spy is attached after the session has begun, which still catches the signal: the
        // answer to the switch is held back for ten seconds.
        QSignalSpy switched(s.service.get(), &VerdoService::accountSwitched);
        QTRY_VERIFY_WITH_TIMEOUT(s.fixture.server.requestsTo("/App/ClientDefault.aspx").size() == 1
                                     && s.fixture.server.requestsTo(menu).size() == 1,
                                 10000);
        // That no switch has been reported yet shows that the page and the menu were asked for
        // without its answer. The next line shows that the switch was nevertheless already on its
        // way.
        QCOMPARE(switched.size(), 0);
        QCOMPARE(s.fixture.server.requestsTo(switching).size(), 1);

        const qsizetype lists = s.fixture.server.requestsTo("/masterpages/services/GetAccountList.ashx").size();
        QTRY_COMPARE_WITH_TIMEOUT(switched.size(), 1, 20000);
        // After a switch the list is asked for again: once it is, whatever the switch started has gone out.
        QTRY_VERIFY(s.fixture.server.requestsTo("/masterpages/services/GetAccountList.ashx").size() > lists);
        // The two rows part here. A switch to the set already being loaded must leave one load of
        // the page and one of the menu, so nothing is fetched twice for the usual start.
        if (!anotherSet) {
            QTRY_VERIFY_WITH_TIMEOUT(s.menuButton("报表") && s.bridgeReady(), 20000);
            QCOMPARE(s.fixture.server.requestsTo("/App/ClientDefault.aspx").size(), 1);
            QCOMPARE(s.fixture.server.requestsTo(menu).size(), 1);
            return;
        }
        QTRY_COMPARE(s.fixture.server.requestsTo("/App/ClientDefault.aspx").size(), 2);
        QTRY_COMPARE(s.fixture.server.requestsTo(menu).size(), 2);
        // Two requests alone could both be for the old set. The second must carry the encrypted id
        // of set 7, or the menu would belong to another set than the page.
        QCOMPARE(s.fixture.server.requestsTo(menu).last().queryValue("appasid"), other);
    }

    void failedStartUpRequestsRecover_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // The rows cover the ways an answer can be of no use: an error status, a body that is no
        // JSON, JSON cut short, an empty body with status 200, and a refused sign-in token. Status
        // 200 with a bad body matters most here, since it passes any check of the status alone.
        QTest::newRow("switch 500") << "/masterpages/services/AccountSetSwitching.ashx" << 500 << QByteArray();
        QTest::newRow("switch not JSON") << "/masterpages/services/AccountSetSwitching.ashx" << 200
                                         << QByteArray("<html>");
        QTest::newRow("menu malformed") << "/app/services/GetAccountSetMenu.ashx" << 200
                                        << QByteArray("{\"children\":");
        QTest::newRow("account list empty") << "/masterpages/services/GetAccountList.ashx" << 200 << QByteArray();
        QTest::newRow("user info 401") << "/v2/api/userInfo" << 401 << QByteArray();
    }
    void failedStartUpRequestsRecover()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        Fault fault = Fault::reply(status, body);
        // Three answers fail and the next one is the server's own. The session therefore has to
        // ask at least four times, which the last check of this test counts: 3 failures + 1 good
        // answer.
        fault.times = 3;
        Session s("13800000000", [&](SandboxServer &server) { server.queueFault(path, fault); });
        // The notice is expected while the requests fail and must be gone at the end. Its text and
        // button are read while it is showing.
        auto *panel = s.find<QWidget>("connectingPanel");
        QTRY_VERIFY(panel->isVisible());
        QCOMPARE(panel->findChild<QLabel *>()->text(), QString("正在连接服务器…"));
        QCOMPARE(panel->findChild<QPushButton *>("btnRetryConnect")->text(), QString("重试"));

        // Once the server answers again, the session has everything, and the notice goes.
        QTRY_COMPARE_WITH_TIMEOUT(s.page(), QString("/App/ClientDefault.aspx"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(s.menuButton("报表"), 10000);
        QTRY_COMPARE(s.find<QPushButton>("btnUserName")->text(), QString("演示用户"));
        QTRY_COMPARE(s.find<QComboBox>("comboBox")->currentText(), QString("测试账套"));
        QVERIFY(s.find<QComboBox>("comboBox")->isEnabled());
        QTRY_VERIFY(!panel->isVisible());
        QVERIFY(s.fixture.server.requestsTo(path).size() >= 4);
    }

    void periodFromTheServerShowsAsText()
    {
        Session s;
        auto *period = s.find<QLabel>("labelPeriod");
        QTRY_COMPARE_WITH_TIMEOUT(period->text(), QString("2024年3月"), 20000);
        // A picture of this machine's, named by the server, once showed in the label.
        const QString year = "<img src=\"" + QFINDTESTDATA("tst_mainwindow.cpp") + "\">";
        // The server's answer as the client gets it, with markup in the year and in the month. The
        // rest repeats set 9, so the list names the same current set and differs from the one
        // before in the period only.
        const QJsonObject list{
            {"CurrentASID", 9},
            {"CurrentYear", year},
            {"CurrentMonth", "<b>3</b>"},
            {"CurrentEncriyAS", s.state().encryptedSetId},
            {"AccountList", QJsonArray{QJsonObject{{"ASID", 9}, {"ASName", "测试账套"}, {"AccountStandard", 1}}}}};
        Fault markup = Fault::reply(200, QJsonDocument(list).toJson(QJsonDocument::Compact));
        markup.times = 0;
        s.fixture.server.queueFault("/masterpages/services/GetAccountList.ashx", markup);
        s.service->requestAccountSetList();
        // The label must show the markup letter by letter: the year's text, "年", "<b>3</b>" and
        // "月".
        QTRY_COMPARE(period->text(), year + "年<b>3</b>月");
        // A QLabel left at its default format guesses from the text whether it is rich text, and a
        // tag is enough for it to do so. The format has to be set to plain text, or what is shown
        // would depend on what the server sends.
        QCOMPARE(period->textFormat(), Qt::PlainText);
    }

    void failedSwitchGivesTheSelectorBack()
    {
        Session s;
        auto *combo = s.find<QComboBox>("comboBox");
        QTRY_VERIFY_WITH_TIMEOUT(s.menuButton("报表") && combo->isEnabled(), 20000);
        // Queued after start-up has finished, so the session's own first switch succeeds and only
        // the one chosen below meets the failure.
        Fault failing = Fault::reply(500);
        failing.times = 0;
        s.fixture.server.queueFault("/masterpages/services/AccountSetSwitching.ashx", failing);
        const qsizetype switches = s.fixture.server.requestsTo("/masterpages/services/AccountSetSwitching.ashx").size();

        combo->setCurrentIndex(0); // 演示公司账套, id 7
        QVERIFY(!combo->isEnabled());
        // Waits for the request to reach the server first. What follows is then the client's
        // handling of a failed switch and not the state before it was tried.
        QTRY_VERIFY(s.fixture.server.requestsTo("/masterpages/services/AccountSetSwitching.ashx").size() > switches);
        // The server still has set 9: the selector shows it and can be used again.
        QTRY_VERIFY(combo->isEnabled());
        QCOMPARE(combo->currentText(), QString("测试账套"));
        QTRY_VERIFY(s.find<QWidget>("connectingPanel")->isVisible());
    }

    void userMenuIsMadeOnce()
    {
        Session s;
        auto *name = s.find<QPushButton>("btnUserName");
        QTRY_COMPARE(name->text(), QString("演示用户"));
        // The pointer is kept to compare it at the end: further answers with the user's data must
        // leave the same menu object on the button.
        QMenu *menu = name->menu();
        // Counts the sign-out entries under the whole window, since a menu replaced on the button
        // but not deleted would still be a child of the window. Each comparison adds 1 or 0, so
        // two menus with the entry would give 2.
        const auto userMenus = [&s] {
            int count = 0;
            for (const QMenu *candidate : s.window->findChildren<QMenu *>()) {
                for (const QAction *action : candidate->actions())
                    count += action->text() == "退出登录";
            }
            return count;
        };
        for (int i = 0; i < 5; ++i)
            s.service->requestUserInfo();
        // One request from start-up and five from the loop make six. The pause after it lets the
        // last answers be taken in before the menus are counted.
        QTRY_COMPARE(s.fixture.server.requestsTo("/v2/api/userInfo").size(), 6);
        QTest::qWait(200);
        QCOMPARE(name->menu(), menu);
        QCOMPARE(userMenus(), 1);
        QCOMPARE(menu->actions().size(), 3);
    }

    // "退出登录" forgets what the service's pages left in the browser, then ends the session: the next user to
    // sign in on this computer reads nothing of it, although the page kept its database open.
    void signOutClearsTheBrowserAndEndsTheSession()
    {
        Session s;
        QTRY_VERIFY_WITH_TIMEOUT(s.bridgeReady(), 20000);
        PageProbe::evaluate(s.view(), "document.cookie = 'visit=1; max-age=3600'; localStorage.setItem('draft', 'x'); "
                                      "sessionStorage.setItem('tab', 'y'); true");
        // Joins the cookies with the number of entries in both storages. After the writes above it
        // reads "visit=1/1/1", and once everything has been cleared "/0/0".
        const QString kept = "document.cookie + '/' + localStorage.length + '/' + sessionStorage.length";
        QCOMPARE(PageProbe::evaluate(s.view(), kept).toString(), QString("visit=1/1/1"));
        // Writes to the three places that need a promise. The database connection is left open on
        // purpose, and its store is created in the upgrade step, where IndexedDB allows it. The
        // worker may already be active when registration answers; then no further state change
        // comes, so its state is looked at before listening. window.written holds the promise
        // itself at first and turns into "yes" or the error text when all three are through.
        PageProbe::evaluate(s.view(), R"(
            window.written = Promise.all([
                new Promise(function (done, failed) {
                    var open = indexedDB.open('ledger', 1);
                    open.onupgradeneeded = function () { open.result.createObjectStore('drafts'); };
                    open.onerror = failed;
                    open.onsuccess = function () {
                        var write = open.result.transaction('drafts', 'readwrite');
                        write.objectStore('drafts').put('voucher 1', 'draft');
                        write.oncomplete = done;
                    };
                }),
                caches.open('pages').then(function (cache) { return cache.put('/cached', new Response('ledger')); }),
                navigator.serviceWorker.register('/Scripts/worker.js').then(function (registration) {
                    var worker = registration.installing || registration.waiting || registration.active;
                    return new Promise(function (done) {
                        if (worker.state === 'activated')
                            return done();
                        worker.addEventListener('statechange', function () {
                            if (worker.state === 'activated')
                                done();
                        });
                    });
                })
            ]).then(function () { window.written = 'yes'; }, function (error) { window.written = String(error); });
            true)");
        QTRY_COMPARE_WITH_TIMEOUT(PageProbe::evaluate(s.view(), "String(window.written)").toString(), QString("yes"),
                                  15000);
        // One database named ledger, one cache named pages and one worker. Without this the empty
        // answer at the end of the test would prove nothing.
        QCOMPARE(siteData(s.view()), QString("ledger/pages/1"));

        QSignalSpy signedOut(s.window.get(), &MainWindow::signedOut);
        QAction *signOut = nullptr;
        // Goes through all entries and keeps the one whose text matches, or nullptr if there is
        // none; the check after the loop stops the test before a null action is triggered.
        for (QAction *action : s.find<QPushButton>("btnUserName")->menu()->actions())
            signOut = action->text() == "退出登录" ? action : signOut;
        QVERIFY(signOut);
        signOut->trigger();
        // The signal is waited for because clearing the browser takes time. The window has to be
        // hidden by then, while its page is still alive and can be asked for what is left.
        QTRY_COMPARE_WITH_TIMEOUT(signedOut.size(), 1, 10000);
        QVERIFY(!s.window->isVisible());
        QTRY_COMPARE(PageProbe::evaluate(s.view(), kept).toString(), QString("/0/0"));

        // As start-up does after a sign-out: the session's window and service go, another user signs in.
        s.window.reset();
        // The service goes after the window that was connected to it. The locals below keep the
        // same order by their declarations: the service is declared before the window and so
        // outlives it.
        s.service.reset();
        // Uses the same data folder as the first session, so that the second user would come
        // across what the first one left there.
        GlobalData next(s.fixture.dataDir());
        const std::optional<UserToken> token = signIn(s.fixture.server, "13900000000");
        QVERIFY(token);
        // The state starts with nothing but the token of the second sign-in; everything else has
        // to come from the server.
        VerdoService service(SessionState{.token = *token});
        MainWindow window(&next, service.state());
        connectSession(window, service);
        service.start();
        window.show();
        // This user has no account set and lands on the page for making one. The site is the same
        // as before, which matters because browser storage belongs to an origin. The page must
        // also be complete before its storage is asked for.
        QTRY_COMPARE_WITH_TIMEOUT(window.webView()->url().path(), QString("/Settings/AccountSets1.aspx"), 20000);
        QTRY_COMPARE(PageProbe::evaluate(window.webView(), "document.readyState").toString(), QString("complete"));
        // No database name, no cache name and no worker: two empty parts and a zero.
        QCOMPARE(siteData(window.webView()), QString("//0"));
    }

    void longMenuScrolls_data()
    {
        QTest::addColumn<int>("entries");
        QTest::newRow("30") << 30;
        QTest::newRow("100") << 100;
        QTest::newRow("2000") << 2000;
    }
    void longMenuScrolls()
    {
        QFETCH(int, entries);
        Session s("13800000000", [entries](SandboxServer &server) { server.setMenuSize(entries); });
        // The buttons are added in slices, so the count is waited for. The time allowed has to
        // cover the row with 2000 entries.
        QTRY_COMPARE_WITH_TIMEOUT(s.find<QWidget>("leftMenuWidget")->findChildren<QToolButton *>().size(), entries,
                                  30000);
        auto *scroll = s.find<QScrollArea>("leftMenuScroll");
        // A maximum above 0 means that the content is taller than the area showing it. Thirty
        // buttons of 40 pixels alone need 1200. The two height checks below show that the buttons
        // kept their size and were not squeezed to fit.
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        const QList<QToolButton *> buttons = s.find<QWidget>("leftMenuWidget")->findChildren<QToolButton *>();
        QCOMPARE(buttons.first()->height(), 40);
        QCOMPARE(buttons.last()->height(), 40);
        // The layout takes in the last slice of buttons a turn later: scrolled to the end of what it has.
        QTRY_VERIFY((scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum()),
                     buttons.last()->visibleRegion().boundingRect().height() > 0));
    }

    // Icons come a few at a time, so that none waits behind the others until its time-out runs out: a slow
    // server still gives every entry of a long menu its icon.
    void everyEntryOfALongMenuGetsItsIcon()
    {
        // At 50 ms an answer, 150 icons fetched one after another take 7.5 seconds, far beyond the
        // time-out of one second set below. An icon's time must therefore start when it is really
        // asked for, or the last entries would stay without one.
        constexpr int entries = 150;
        Session s("13800000000", [](SandboxServer &server) {
            server.setMenuSize(entries);
            server.setReplyDelay(50);
        });
        // Starts from the tests' short timings and changes just the icon time-out, so the other
        // waits of the window stay as they are in the rest of the tests.
        MainWindow::Timings timings = Session::shortTimings();
        timings.menuIconTimeoutMs = 1000;
        s.window->setTimings(timings);
        const auto withIcon = [&s] {
            const QList<QToolButton *> buttons = s.find<QWidget>("leftMenuWidget")->findChildren<QToolButton *>();
            return std::count_if(buttons.cbegin(), buttons.cend(),
                                 [](const QToolButton *button) { return !button->icon().isNull(); });
        };
        QTRY_COMPARE_WITH_TIMEOUT(withIcon(), entries, 60000);
    }

    void userWithoutAccountSetIsLedToMakeOne()
    {
        Session s("13900000000");
        auto *combo = s.find<QComboBox>("comboBox");
        // The selector holds one entry that is a notice and no set, so the count is 1 although the
        // user has none. The menu stays hidden, since its entries would need a set to open with.
        QTRY_COMPARE_WITH_TIMEOUT(combo->currentText(), QString("当前没有账套"), 10000);
        QCOMPARE(combo->count(), 1);
        QVERIFY(!s.find<QWidget>("leftMenuWidget")->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(s.page(), QString("/Settings/AccountSets1.aspx"), 15000);
        // The page for making a set needs the bridge too, although no set is chosen yet: it tells
        // the client about the new one through it.
        QTRY_VERIFY_WITH_TIMEOUT(PageProbe::evaluate(s.view(), "typeof vdClient === 'object'").toBool(), 15000);
        s.screenshot("no-account-set");

        // Creating a set in the page calls vdClient.init(): the client picks the new set up.
        PageProbe::evaluate(s.view(), "document.querySelector('button, input[type=submit]').click()");
        // The sets of the other user have the ids 7 and 9. An id from 20 on is one the sandbox
        // server has just made, so the client has taken up the new set and not some default.
        QTRY_VERIFY_WITH_TIMEOUT(s.state().accountSets.currentId >= 20, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(s.page(), QString("/App/ClientDefault.aspx"), 15000);
        QTRY_VERIFY(s.find<QWidget>("leftMenuWidget")->isVisible());
    }

    void escapeNeverClosesTheWindow()
    {
        Session s;
        QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
        // The window is a QDialog underneath, and a QDialog closes on Escape unless that is
        // overridden. The key is handled within the call, so the window can be checked at once.
        QTest::keyClick(s.window.get(), Qt::Key_Escape);
        QVERIFY(s.window->isVisible());
    }

    // The title strip's close button and the window manager's close (Alt+F4) put the window away alike.
    static void closeBy(const Session &s, const QString &way)
    {
        // Any other value is the object name of a button in the title strip, such as btnExitW or
        // btnMinW.
        if (way == "window manager")
            s.window->close();
        else
            QTest::mouseClick(s.find<QPushButton>(qPrintable(way)), Qt::LeftButton);
    }
    static QAction *menuEntry(const QWidget *window, const QString &text)
    {
        // Searches every menu under the window and returns the first entry with exactly this text,
        // or nullptr. A text found in more than one menu cannot be told apart this way, which is
        // why quitKeepsTheSignIn reaches the tray's "退出" through another entry of that menu.
        for (const QMenu *menu : window->findChildren<QMenu *>()) {
            for (QAction *action : menu->actions()) {
                if (action->text() == text)
                    return action;
            }
        }
        return nullptr;
    }
    // A later start of the program, or the tray menu's entry.
    static bool askBack(const Session &s, const QString &way)
    {
        // A show request goes the way a second start of the program takes. Other values are looked
        // up as menu entries, and a missing one gives false, so that the caller's check fails in
        // the test itself.
        if (way == "show request")
            return Session::askToShow();
        QAction *entry = menuEntry(s.window.get(), way);
        if (!entry)
            return false;
        entry->trigger();
        return true;
    }
    static void maximise(const Session &s)
    {
        QTest::mouseClick(s.find<QPushButton>("btnMaxW"), Qt::LeftButton);
        QTRY_VERIFY(s.window->isMaximized());
    }

    void hiddenWindowComesBackOnAShowRequest_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("maximised");
        QTest::addColumn<QString>("back");
        QTest::newRow("close button") << "btnExitW" << false << "show request";
        QTest::newRow("window manager's close") << "window manager" << false << "show request";
        QTest::newRow("maximised, close button") << "btnExitW" << true << "show request";
        QTest::newRow("maximised, window manager's close, tray menu") << "window manager" << true << "进入财务软件";
    }
    void hiddenWindowComesBackOnAShowRequest()
    {
        QFETCH(QString, way);
        QFETCH(bool, maximised);
        QFETCH(QString, back);
        // The tray has to be there before the session is made and must outlive it. Being declared
        // first, it is destroyed last.
        TrayHost tray;
        QVERIFY(tray.isReady());
        Session s;
        QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
        if (maximised)
            maximise(s);
        // A request while the window is on the screen leaves nothing behind for the next hide.
        QSignalSpy requests(&s.instance, &SingleInstance::showRequested);
        // The request is sent while the window is still showing, and its arrival is waited for. If
        // it were remembered, it could bring the window back right after the close below.
        QVERIFY(Session::askToShow());
        QTRY_COMPARE(requests.count(), 1);
        QCOMPARE(s.window->isMaximized(), maximised);
        closeBy(s, way);
        // With a tray, closing hides the window within the call itself, so nothing is waited for.
        // Coming back, it must not be minimised and must be maximised just as it was before.
        QVERIFY(s.window->isHidden());

        QVERIFY(askBack(s, back));
        QTRY_VERIFY(s.window->isVisible());
        QVERIFY(!s.window->isMinimized());
        QCOMPARE(s.window->isMaximized(), maximised);
    }

    // Started by the desktop session and signed in by itself, the window waits in the tray while the session
    // starts behind it; where no tray could bring it back, it shows.
    void startsInTheTrayOnlyWhereThereIsOne_data()
    {
        QTest::addColumn<bool>("withTray");
        QTest::newRow("tray") << true;
        QTest::newRow("no tray") << false;
    }
    void startsInTheTrayOnlyWhereThereIsOne()
    {
        QFETCH(bool, withTray);
        // Kept in an optional, so that the tray exists in one row only and still lives until the
        // end of the test, beyond the block that makes it.
        std::optional<TrayHost> tray;
        if (withTray) {
            tray.emplace();
            QVERIFY(tray->isReady());
        } else {
            // Makes sure that no tray is around from elsewhere, since the row would then test the
            // other case.
            QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        }
        Session s("13800000000", {}, Session::quickPolicies(), true);
        // Without a tray a hidden window could not be reached, so it must come up by itself. The
        // rest of the test is about the hidden one.
        if (!withTray) {
            QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
            return;
        }
        // The page loads and the bridge connects while nothing is on the screen. Only then does
        // the check that the window is still hidden say something about the whole of start-up.
        QTRY_VERIFY_WITH_TIMEOUT(s.bridgeReady(), 20000);
        QVERIFY(s.window->isHidden());
        QVERIFY(Session::askToShow());
        QTRY_VERIFY(s.window->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
    }

    void withoutATrayClosingMinimises_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("maximised");
        QTest::newRow("close button") << "btnExitW" << false;
        QTest::newRow("window manager's close") << "window manager" << false;
        QTest::newRow("minimise button") << "btnMinW" << false;
        QTest::newRow("maximised, close button") << "btnExitW" << true;
        QTest::newRow("maximised, minimise button") << "btnMinW" << true;
    }
    void withoutATrayClosingMinimises()
    {
        QFETCH(QString, way);
        QFETCH(bool, maximised);
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        Session s;
        QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
        if (maximised)
            maximise(s);
        // As in the test with a tray, a request that arrives while the window is showing must
        // leave no trace that undoes the minimising below.
        QSignalSpy requests(&s.instance, &SingleInstance::showRequested);
        QVERIFY(Session::askToShow());
        QTRY_COMPARE(requests.count(), 1);
        closeBy(s, way);
        // Minimised and not hidden: without a tray the desktop's task list is the place from which
        // the user gets the window back. To Qt a minimised window still counts as visible, so both
        // states are asked for.
        QVERIFY(s.window->isMinimized());
        QVERIFY(!s.window->isHidden());

        QVERIFY(Session::askToShow());
        QTRY_VERIFY(!s.window->isMinimized());
        QVERIFY(s.window->isVisible());
        QCOMPARE(s.window->isMaximized(), maximised);
    }

    // "退出" of the user menu, for desktops without a tray, ends the program as the tray's does: the event
    // loop ends with the ordinary code, not the sign-out's, and the sign-in is kept for the next start.
    void quitKeepsTheSignIn_data()
    {
        QTest::addColumn<bool>("userMenu");
        QTest::newRow("user menu") << true;
        QTest::newRow("tray menu") << false;
    }
    void quitKeepsTheSignIn()
    {
        QFETCH(bool, userMenu);
        Session s;
        QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
        const QString password = "demo123";
        // Puts a remembered sign-in in place, as a user with automatic sign-in has it. Signing out
        // would forget it, and the last checks of this test show that quitting does not.
        s.data.m_password = password;
        s.data.m_bRememberPwd = true;
        s.data.m_bAutoLogin = true;
        QSignalSpy signedOut(s.window.get(), &MainWindow::signedOut);
        QAction *quit = nullptr;
        if (userMenu) {
            // The texts are compared whole, so "退出" does not match "退出登录" in the same menu.
            for (QAction *action : s.find<QPushButton>("btnUserName")->menu()->actions())
                quit = action->text() == "退出" ? action : quit;
        } else {
            // "退出" is also in the user menu, so the tray's menu is found through an entry of its
            // own. The action's parent is the menu it was made in, and the entry to quit with is
            // the last one there, which its text confirms.
            const QAction *enter = menuEntry(s.window.get(), "进入财务软件");
            QVERIFY(enter);
            quit = qobject_cast<QMenu *>(enter->parent())->actions().constLast();
            QCOMPARE(quit->text(), QString("退出"));
        }
        QVERIFY(quit);
        // The action must run inside the event loop started below; a request to quit made before
        // exec() would have no effect. A timer of 0 ms fires as soon as the loop turns.
        QTimer::singleShot(0, quit, &QAction::trigger);
        // Bounded: a loop that never ends fails here rather than hanging.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        // Ends the loop with 1, which the comparison with 0 below reports as a failure.
        connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        watchdog.start(20000);
        // The ordinary code: start-up forgets the sign-in only for the sign-out's.
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!s.window->isVisible());
        QCOMPARE(signedOut.size(), 0);
        QCOMPARE(s.data.m_password, password);
        QVERIFY(s.data.m_bAutoLogin);
        QVERIFY(!s.data.m_bSignedOut);
    }

    void windowKeepsItsPlaceAcrossRuns_data()
    {
        // Placed is the window's normal geometry, which is kept also in the maximised rows. Hidden
        // chooses between the two moments of saving: when the window leaves the screen, and while
        // it stays there.
        QTest::addColumn<QRect>("placed");
        QTest::addColumn<bool>("maximised");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("moved and resized, hidden") << QRect(40, 30, 1450, 850) << false << true;
        QTest::newRow("moved and resized, left on the screen") << QRect(40, 30, 1450, 850) << false << false;
        QTest::newRow("maximised, hidden") << QRect(40, 30, 1450, 850) << true << true;
        QTest::newRow("maximised, left on the screen") << QRect(40, 30, 1450, 850) << true << false;
        QTest::newRow("off every screen") << QRect(5000, 4000, 1100, 700) << false << true;
    }
    void firstRunFitsTheWindowIntoTheScreen_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("placed");
        // Centred in the free area, with halves rounded down: (1600 - 1366) / 2 = 117 and (1000 -
        // 731) / 2 = 134.5, so 134.
        QTest::newRow("room to spare: centred") << QSize(1366, 731) << QRect(0, 0, 1600, 1000)
                                                << QRect(117, 134, 1366, 731);
        // The wanted size is larger than the free area both ways, so it is cut to 1280 x 696.
        // Nothing is left over to centre in, and the window starts at the area's corner.
        QTest::newRow("scale 2 on a 2560 x 1440 screen") << QSize(1366, 731) << QRect(0, 0, 1280, 696)
                                                         << QRect(0, 0, 1280, 696);
        // The area's own origin is added to the centring: 1920 + (1920 - 1366) / 2 = 2197 and 32 +
        // (1048 - 731) / 2 = 190.5, so 190. Leaving the origin out would put the window on the
        // first screen or under the panel.
        QTest::newRow("screen to the right, with a panel") << QSize(1366, 731) << QRect(1920, 32, 1920, 1048)
                                                           << QRect(2197, 190, 1366, 731);
    }
    void firstRunFitsTheWindowIntoTheScreen()
    {
        QFETCH(QSize, size);
        QFETCH(QRect, available);
        QFETCH(QRect, placed);
        QCOMPARE(SavedPlacement::firstPlacement(size, available), placed);
    }
    void windowKeepsItsPlaceAcrossRuns()
    {
        QFETCH(QRect, placed);
        QFETCH(bool, maximised);
        QFETCH(bool, hidden);
        Session s;
        QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
        // Set before maximising, so that a maximised window has a known normal geometry to go back
        // to.
        s.window->setGeometry(placed);
        if (maximised)
            QTest::mouseClick(s.find<QPushButton>("btnMaxW"), Qt::LeftButton);
        QTRY_VERIFY(s.window->isMaximized() == maximised);
        // In a state file of the program's own: the settings file's keys are shared with other clients.
        const QString file = qEnvironmentVariable("XDG_STATE_HOME") + "/VerdoClientAcc/mainwindow.ini";
        // Opens the file anew at each call, so the comparison sees what the window has stored by
        // then. The value is the byte array of saveGeometry(), which holds the normal geometry and
        // the maximised state together.
        const auto saved = [&file] { return QSettings(file, QSettings::IniFormat).value("geometry").toByteArray(); };
        if (hidden) {
            s.window->hide(); // the place is saved whenever the window leaves the screen
            QCOMPARE(saved(), s.window->saveGeometry());
        } else {
            // A program ended by the desktop never hides its window: the place is saved once it settles.
            QTRY_COMPARE(saved(), s.window->saveGeometry());
        }
        QVERIFY(!s.fixture.readSettings().contains("geometry"));

        // A second window over the same data stands for the next start of the program; it finds
        // the place in the file the first one has written.
        MainWindow nextRun(&s.data, s.state());
        nextRun.show();
        QVERIFY(QTest::qWaitForWindowExposed(&nextRun));
        QCOMPARE(nextRun.isMaximized(), maximised);
        const QRect available = nextRun.screen()->availableGeometry();
        // Three cases. For a place off every screen, such as 5000, 4000, the window need only
        // begin inside the free area. A normal window must be exactly where it was. A maximised
        // one is restored by its button first, and then shows whether the normal geometry under it
        // was kept.
        if (!available.intersects(placed)) {
            QVERIFY(available.contains(nextRun.geometry().topLeft()));
        } else if (!maximised) {
            QCOMPARE(nextRun.geometry(), placed);
        } else {
            QTest::mouseClick(nextRun.findChild<QPushButton *>("btnMaxW"), Qt::LeftButton);
            QTRY_COMPARE(nextRun.geometry(), placed);
        }
    }

    void downloadListComesBack_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("tool button") << "toolButtonDownloads";
        QTest::newRow("tray menu") << "下载列表";
    }
    void downloadListComesBack()
    {
        QFETCH(QString, way);
        Session s;
        QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
        DownloadManagerWidget &list = s.window->webView()->downloads();
        QVERIFY(!list.isVisible());
        // Two rounds, because closing must leave the list usable: it is the same object that has
        // to come up again the second time.
        for (int round = 0; round < 2; ++round) {
            // In one row the value is a button's object name, in the other a menu entry's text. No
            // button is found by the latter, and the entry is looked up in the menus.
            if (auto *button = s.window->findChild<QToolButton *>(way)) {
                QTest::mouseClick(button, Qt::LeftButton);
            } else {
                QAction *entry = nullptr;
                for (QMenu *menu : s.window->findChildren<QMenu *>()) {
                    for (QAction *action : menu->actions())
                        entry = action->text() == way ? action : entry;
                }
                QVERIFY(entry);
                entry->trigger();
            }
            QVERIFY(QTest::qWaitForWindowExposed(&list));
            QCOMPARE(list.windowTitle(), QString("下载列表"));
            list.close();
            QVERIFY(!list.isVisible());
        }
    }

    // Run by scaleTwoLooksLikeScaleOne in a process of its own with QT_SCALE_FACTOR=2.
    void lookReport()
    {
        const QString folder = qEnvironmentVariable("VERDO_TEST_LOOK_REPORT");
        if (folder.isEmpty())
            QSKIP("run by scaleTwoLooksLikeScaleOne");
        reportLook(folder);
    }
    void scaleTwoLooksLikeScaleOne()
    {
        // One folder for each scale. Both are removed with these objects, so the pictures of the
        // larger scale are copied to the artifacts before the test ends.
        QTemporaryDir one;
        QTemporaryDir two;
        reportLook(one.path());
        if (QTest::currentTestFailed())
            return;
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Qt reads the factor when the application object is made, so this process cannot change
        // its own any more. The child gets the whole environment of this one, with two variables
        // added.
        environment.insert("QT_SCALE_FACTOR", "2");
        environment.insert("VERDO_TEST_LOOK_REPORT", two.path());
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        // A function's name as argument makes QTest run that one alone. Its exit code is the
        // number of failed tests, so 0 means that the report was written in full.
        child.start(QCoreApplication::applicationFilePath(), {"lookReport"});
        QVERIFY(child.waitForFinished(120000));
        QCOMPARE(child.exitCode(), 0);

        // A file that cannot be opened gives an empty object. At scale 1 the next check catches
        // that; at scale 2 the missing values differ from those at scale 1.
        const auto read = [](const QString &path) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
        };
        const QJsonObject atOne = read(one.filePath("places.json"));
        const QJsonObject atTwo = read(two.filePath("places.json"));
        QVERIFY(!atOne.isEmpty());
        for (const QString &name : atOne.keys())
            QVERIFY2(atTwo.value(name) == atOne.value(name),
                     qPrintable(name + ": " + QJsonDocument(atTwo.value(name).toArray()).toJson(QJsonDocument::Compact)
                                + " at 2, " + QJsonDocument(atOne.value(name).toArray()).toJson(QJsonDocument::Compact)
                                + " at 1"));
        // The page fills the window beside the left column and under the title strip, inside the 1-pixel frame.
        const QJsonArray view = atTwo.value("view").toArray();
        const QJsonArray window = atTwo.value("window").toArray();
        // Left edge, width and one frame pixel add up to the window's width. In a window 1366
        // wide, a page beginning at 171 has to be 1366 - 1 - 171 = 1194 wide. The next line asks
        // the same of top edge, height and the window's height.
        QCOMPARE(view.at(0).toInt() + view.at(2).toInt() + 1, window.at(2).toInt());
        QCOMPARE(view.at(1).toInt() + view.at(3).toInt() + 1, window.at(3).toInt());

        for (const QString &name : {QString("title"), QString("user")}) {
            const QImage small(one.filePath(name + ".png"));
            const QImage large(two.filePath(name + ".png"));
            // Must hold before meanDifference() is called, which walks both pictures by the size
            // of the first.
            QCOMPARE(large.size(), small.size());
            // Two scales never give the same pixels, since text and edges are drawn finer and then
            // smoothed down. Up to 12 of 255 on average passes as such, while a part drawn
            // elsewhere or missing should differ by more.
            const double difference = meanDifference(small, large);
            QVERIFY2(difference < 12, qPrintable(name + " differs by " + QString::number(difference)));
            QDir().mkpath(ARTIFACTS_DIR);
            large.save(QString(ARTIFACTS_DIR) + "/mainwindow-scale2-" + name + ".png");
        }
    }

    // At scale 2 the test's 1600 x 1000 screen has 800 x 500 logical pixels, less than the form's minimum of
    // 1024 x 600: the window at its smallest fits the screen, with the title strip's buttons inside it.
    void smallScreenShowsTheWholeWindow()
    {
        // This test plays both parts. Without the variable it starts itself again at scale 2,
        // takes over the result and returns; with it, it goes on to the checks. The variable is
        // what keeps the child from starting a child of its own.
        if (qEnvironmentVariableIsEmpty("VERDO_TEST_SMALL_SCREEN")) {
            QProcess child;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("QT_SCALE_FACTOR", "2");
            environment.insert("VERDO_TEST_SMALL_SCREEN", "1");
            child.setProcessEnvironment(environment);
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(QCoreApplication::applicationFilePath(), {QTest::currentTestFunction()});
            QVERIFY(child.waitForFinished(120000));
            QCOMPARE(child.exitCode(), 0);
            return;
        }
        Session s;
        QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
        const QRect available = s.window->screen()->availableGeometry();
        // Makes sure that the screen really is narrower than the form's minimum, since the checks
        // below would pass on a large screen without saying anything.
        QCOMPARE_LT(available.width(), 1024);
        QTRY_VERIFY(available.contains(s.window->frameGeometry()));
        s.window->resize(1, 1);
        // The window goes down to the smaller of its minimum and the free area, each way on its
        // own. With 800 x 500 free that is 800 x 500; on a large screen it would stay at 1024 x
        // 600.
        QTRY_COMPARE(s.window->size(), available.size().boundedTo(QSize(1024, 600)));
        for (const char *name : {"btnSet", "btnMinW", "btnMaxW", "btnExitW"}) {
            const QWidget *button = s.find<QWidget>(name);
            QTRY_VERIFY2(s.window->rect().contains(QRect(button->mapTo(s.window.get(), QPoint()), button->size())),
                         name);
        }
    }

    // A screen reader lists the program's windows by their names: the page's own render window among them.
    void windowsHaveNames()
    {
        Session s;
        QTRY_VERIFY_WITH_TIMEOUT(s.bridgeReady(), 20000);
        QStringList names;
        // Popups and tool tips are passed over because they are no windows a user would look for
        // in a list. accessibleRoot() may give nothing for a window, which is then left out as
        // well.
        for (QWindow *window : QGuiApplication::topLevelWindows()) {
            if (window->type() == Qt::Popup || window->type() == Qt::ToolTip)
                continue;
            if (QAccessibleInterface *accessible = window->accessibleRoot())
                names << accessible->text(QAccessible::Name);
        }
        // The main window's name is required, while the others merely have to be one of the three
        // known. A window without a name gives an empty text and fails there.
        QVERIFY2(names.contains("Verdo云财务软件"), qPrintable(names.join(", ")));
        for (const QString &name : std::as_const(names))
            QVERIFY2(name == "Verdo云财务软件" || name == "下载列表" || name == "网页", qPrintable(names.join(", ")));
    }

    void iconButtonsHaveNames()
    {
        Session s;
        QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
        const auto nameOf = [](QWidget *widget) {
            return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
        };
        // A QDialog underneath, the program's window to a screen reader.
        QCOMPARE(QAccessible::queryAccessibleInterface(s.window.get())->role(), QAccessible::Window);
        // These buttons show an icon or a name, so the tool tip is the text that says what they
        // do. It has to be the accessible name too, word for word; for the tool buttons below it
        // is enough that both are there.
        for (const char *name : {"btnSet", "btnMinW", "btnMaxW", "btnExitW", "btnUserName"}) {
            auto *button = s.find<QPushButton>(name);
            QVERIFY2(!button->toolTip().isEmpty(), name);
            QCOMPARE(nameOf(button), button->toolTip());
        }
        for (QToolButton *button : s.find<QWidget>("widgetTitle")->findChildren<QToolButton *>()) {
            QVERIFY2(!button->toolTip().isEmpty(), qPrintable(button->objectName()));
            QVERIFY2(!nameOf(button).isEmpty(), qPrintable(button->objectName()));
        }
        auto *maximise = s.find<QPushButton>("btnMaxW");
        QTest::mouseClick(maximise, Qt::LeftButton);
        // The name tells what the next click does, so it reads "还原" while the window is maximised
        // and "最大化" once it is restored. It must change within the click, as nothing is waited
        // for.
        QCOMPARE(nameOf(maximise), QString("还原"));
        QTest::mouseClick(maximise, Qt::LeftButton);
        QCOMPARE(nameOf(maximise), QString("最大化"));
    }

    void pageOfTheMakersSiteCannotDriveTheClient()
    {
        Session s;
        QTRY_VERIFY_WITH_TIMEOUT(s.bridgeReady(), 20000);
        // The count is taken before leaving the service's page, so a menu request made on behalf
        // of the other page would show as growth.
        const qsizetype menus = s.fixture.server.requestsTo("/app/services/GetAccountSetMenu.ashx").size();
        s.window->webView()->navigateToUrl(s.maker() + "/help1.aspx");
        QTRY_COMPARE(s.window->webView()->url().host(), QString("localhost"));
        // The page of the maker's site does have the object, so the refusal is not due to a
        // missing bridge but made per call, by the site the page is from.
        QTRY_VERIFY(PageProbe::evaluate(s.view(), "typeof vdClient === 'object'").toBool());
        LogCapture log;
        PageProbe::evaluate(s.view(), "vdClient.loadMenu()");
        // The log line proves that the call has arrived and been handled. The unchanged count
        // below is therefore an answer, and not merely a request that has yet to come.
        QTRY_VERIFY(!log.linesContaining({"bridge call from another site ignored:"}).isEmpty());
        QCOMPARE(s.fixture.server.requestsTo("/app/services/GetAccountSetMenu.ashx").size(), menus);
    }

    void redirectsLeaveTheTokenBehind_data()
    {
        // request: a script of the service page's that asks for %1 (empty: the top frame goes there); kind names
        // the landing path.
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("redirected");
        QTest::addColumn<bool>("arrives");
        // All four values are put in by one arg() call, which does not look again at text it has
        // just inserted. The "%1" given for the address therefore survives as the placeholder for
        // later: element("img", "src") gives a script that sets e.src to '%1'. The extra part goes
        // in before the address, as setting the address starts the request.
        const auto element = [](const QString &tag, const QString &attribute, const QString &extra = {}) {
            return QString("var e = document.createElement('%1'); %3 e.%2 = '%4'; document.body.appendChild(e);")
                .arg(tag, attribute, extra, "%1");
        };
        const QString link = "var e = document.createElement('link'); e.rel = '%2'; e.href = '%1'; "
                             "document.head.appendChild(e);";
        QTest::newRow("image of a service page sent to another site") << element("img", "src") << "img" << true << true;
        // The one row where nothing may arrive: a frame sent on to another site is stopped before
        // its second leg.
        QTest::newRow("frame of a service page sent to another site")
            << element("iframe", "src") << "iframe" << true << false;
        QTest::newRow("top frame sent to the maker's site") << ""
                                                            << "top" << true << true;
        // Asks the other site directly, with no redirect between, so that the plain request is
        // covered as well as the redirected one.
        QTest::newRow("image of another site on a service page") << element("img", "src") << "img" << false << true;
        QTest::newRow("CSS background sent to another site")
            << "var e = document.createElement('div'); e.style.cssText = 'width:9px;height:9px;"
               "background-image:url(%1)'; document.body.appendChild(e);"
            << "background" << true << true;
        QTest::newRow("SVG image sent to another site")
            << "var ns = 'http://www.w3.org/2000/svg'; var e = document.createElementNS(ns, 'svg'); "
               "var i = document.createElementNS(ns, 'image'); i.setAttribute('href', '%1'); e.appendChild(i); "
               "document.body.appendChild(e);"
            << "svg" << true << true;
        QTest::newRow("input of type image sent to another site")
            << element("input", "src", "e.type = 'image';") << "input" << true << true;
        QTest::newRow("style sheet sent to another site") << link.arg("%1", "stylesheet") << "css" << true << true;
        QTest::newRow("script sent to another site") << element("script", "src") << "script" << true << true;
        QTest::newRow("font sent to another site")
            << "var s = document.createElement('style'); s.textContent = '@font-face { font-family: probe; "
               "src: url(%1); }'; document.head.appendChild(s); document.fonts.load('10px probe');"
            << "font" << true << true;
        QTest::newRow("audio sent to another site")
            << element("audio", "src", "e.preload = 'auto';") << "audio" << true << true;
        QTest::newRow("video sent to another site")
            << element("video", "src", "e.preload = 'auto';") << "video" << true << true;
        QTest::newRow("prefetch sent to another site") << link.arg("%1", "prefetch") << "prefetch" << true << true;
        QTest::newRow("beacon sent to another site") << "navigator.sendBeacon('%1');"
                                                     << "beacon" << true << true;
        QTest::newRow("event source sent to another site") << "new EventSource('%1');"
                                                           << "events" << true << true;
        QTest::newRow("no-cors fetch sent to another site") << "fetch('%1', {mode: 'no-cors'});"
                                                            << "fetch" << true << true;
        // The other site grants every preflight, the token's header included; the call says when it is through.
        const QString settled = ".then(function () { document.body.dataset.settled = '1'; },"
                                " function () { document.body.dataset.settled = '1'; });";
        // "%2" takes extra statements before the call is sent. onloadend fires after success and
        // failure alike, so the page reports the end in either case.
        const QString xhr = "var x = new XMLHttpRequest(); x.open('GET', '%1'); %2"
                            "x.onloadend = function () { document.body.dataset.settled = '1'; }; x.send();";
        QTest::newRow("cors fetch sent to a generous site") << "fetch('%1')" + settled << "corsfetch" << true << true;
        QTest::newRow("cors fetch with credentials sent to a generous site")
            << "fetch('%1', {credentials: 'include'})" + settled << "credfetch" << true << true;
        QTest::newRow("XMLHttpRequest sent to a generous site") << xhr.arg("%1", "") << "xhr" << true << true;
        QTest::newRow("XMLHttpRequest with credentials sent to a generous site")
            << xhr.arg("%1", "x.withCredentials = true; ") << "credxhr" << true << true;
    }
    void redirectsLeaveTheTokenBehind()
    {
        QFETCH(QString, request);
        QFETCH(QString, kind);
        QFETCH(bool, redirected);
        QFETCH(bool, arrives);
        Session s;
        QTRY_VERIFY_WITH_TIMEOUT(s.bridgeReady(), 20000);
        // A redirected request goes to the service first, with the real target as a parameter. It
        // is percent-encoded, so that its own ":" and "/" do not mix with the address around it.
        const auto through = [&s, redirected](const QString &target) {
            return redirected
                       ? s.domain() + "/Tools/Redirect.aspx?to=" + QString::fromLatin1(QUrl::toPercentEncoding(target))
                       : target;
        };
        const auto ask = [&s](const QString &script, const QString &address) {
            PageProbe::evaluate(s.view(), script.arg(address) + " true");
        };
        LogCapture log;
        QList<ReceivedRequest> landed;
        // These four kinds read the answer from a page script, and a token's header on such a call
        // to another site makes the browser ask for permission with a preflight. The other site
        // grants it for these alone; the rest of the rows do without.
        const bool pageCall = kind == "corsfetch" || kind == "credfetch" || kind == "xhr" || kind == "credxhr";
        s.foreign().setAnswersPreflights(pageCall);
        if (request.isEmpty()) {
            const QString help = s.maker() + "/help1.aspx";
            s.window->webView()->navigateToUrl(through(help));
            QTRY_COMPARE(s.window->webView()->url(), QUrl(help));
            landed = s.fixture.server.requestsTo("/help1.aspx");
        } else {
            const QString path = "/landing-" + kind;
            ask(request, through(s.foreignBase() + path));
            if (!arrives) {
                QTRY_VERIFY(!log.linesContaining({"redirect stopped"}).isEmpty());
                // A leg that got out anyway would have come before a picture asked for after it.
                ask("new Image().src = '%1';", s.foreignBase() + "/after");
                QTRY_VERIFY(!s.foreign().requestsTo("/after").isEmpty());
            }
            // One comparison serves both outcomes. Where the request should arrive it waits until
            // the path is no longer empty; where it should not, the path is still empty after the
            // later picture has come, and it passes at once.
            QTRY_COMPARE_WITH_TIMEOUT(s.foreign().requestsTo(path).isEmpty(), !arrives, 15000);
            // A preflight comes before the call's own leg.
            if (pageCall)
                QTRY_COMPARE_WITH_TIMEOUT(PageProbe::evaluate(s.view(), "document.body.dataset.settled").toString(),
                                          QString("1"), 15000);
            landed = s.foreign().requestsTo(path);
        }
        // Pages and data calls carry the token on the service's leg; a leg the server sent elsewhere must not.
        if (redirected && (request.isEmpty() || kind == "iframe" || kind == "fetch" || pageCall))
            QCOMPARE(s.fixture.server.requestsTo("/Tools/Redirect.aspx").last().header("Authorization"), s.bearer());
        // Looks at all requests that landed, a preflight among them, and not just the last. The
        // comparison is by "Bearer" and not by the whole value, so any token counts.
        const bool bearer = std::any_of(landed.cbegin(), landed.cend(), [](const ReceivedRequest &request) {
            return request.header("Authorization").contains("Bearer");
        });
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
        // Data calls need the token, and Qt WebEngine 6.4 sends their redirected leg with the first leg's
        // headers before the interceptor or the page is asked; it names an EventSource a data call as well.
        for (const char *dataCall : {"no-cors fetch sent to another site", "event source sent to another site",
                                     "cors fetch sent to a generous site",
                                     "cors fetch with credentials sent to a generous site",
                                     "XMLHttpRequest sent to a generous site",
                                     "XMLHttpRequest with credentials sent to a generous site"})
            QEXPECT_FAIL(dataCall, "Qt WebEngine 6.4 keeps the bearer on a data call's redirected leg", Continue);
#endif
        QVERIFY(!bearer);
    }

    void frameOfAnotherSiteCannotActAsTheUser()
    {
        Session s;
        QTRY_VERIFY_WITH_TIMEOUT(s.bridgeReady(), 20000);
        const QString create = "/Settings/services/CreateAccountSet.ashx";
        // A form-encoded POST in no-cors mode is one that browsers send to another site without
        // asking it first. The frame sends it as soon as it loads, and "%1%2" become the service's
        // address and the path.
        s.foreign().setPage("/frame.html", QString("<script>fetch('%1%2', {method: 'POST', mode: 'no-cors', "
                                                   "credentials: 'include', headers: {'Content-Type': "
                                                   "'application/x-www-form-urlencoded'}, body: 'Name=evil'});"
                                                   "</script>")
                                               .arg(s.domain(), create)
                                               .toUtf8());
        s.addFrame(s.foreignBase() + "/frame.html");
        // The request does reach the server, and is waited for. What must be missing is the token,
        // which is what would let it act for the user.
        QTRY_VERIFY_WITH_TIMEOUT(!s.fixture.server.requestsTo(create).isEmpty(), 15000);
        QVERIFY(!s.fixture.server.requestsTo(create).last().header("Authorization").contains("Bearer"));
    }

    void tabOfAnotherSiteOpensOutsideWithoutTheIds()
    {
        Session s;
        UrlRecorder browser;
        QTRY_VERIFY_WITH_TIMEOUT(s.bridgeReady(), 20000);
        QTRY_VERIFY(s.menuButton("报表"));
        const QString outside = s.foreignBase() + "/tab.html";
        PageProbe::evaluate(s.view(), "vdClient.createNewTab('外站', '" + outside + "')");
        QTRY_COMPARE(browser.opened.size(), 1);
        // Equal to the address the page gave, so neither the set's id nor the token has been
        // joined to it. The two checks below show that it did not become a tab and that the client
        // itself fetched nothing from there.
        QCOMPARE(browser.opened[0].toString(), outside);
        QVERIFY(!PageProbe::tabs(s.view()).join(u'\n').contains("127.0.0.2"));
        QVERIFY(s.foreign().requestsTo("/tab.html").isEmpty());
    }

    void frameOfAnotherSiteCannotReadTheServicePage()
    {
        Session s;
        QTRY_VERIFY_WITH_TIMEOUT(s.bridgeReady(), 20000);
        // The frame tries two ways of reading the service's page, through its parent and by a
        // fetch. It reports each outcome by asking its own site for a picture whose query holds
        // the result; success would report a length in place of "blocked".
        s.foreign().setPage("/reader.html",
                            QString("<script>function report(what) { new Image().src = '/report?' + what; }"
                                    "try { report('parent-' + parent.document.body.innerHTML.length); }"
                                    "catch (e) { report('parent-blocked'); }"
                                    "fetch('%1/App/Home.aspx').then(function (r) { return r.text(); })"
                                    ".then(function (t) { report('fetch-' + t.length); },"
                                    " function () { report('fetch-blocked'); });</script>")
                                .arg(s.domain())
                                .toUtf8());
        s.addFrame(s.foreignBase() + "/reader.html");
        // The two tries are independent and end in any order, so both reports are waited for and
        // sorted before they are compared.
        QTRY_COMPARE_WITH_TIMEOUT(s.foreign().requestsTo("/report").size(), 2, 15000);
        QStringList reports;
        for (const ReceivedRequest &report : s.foreign().requestsTo("/report"))
            reports << report.query;
        reports.sort();
        QCOMPARE(reports, QStringList({"fetch-blocked", "parent-blocked"}));
    }

    void menuEntryHandsTheTokenOnlyToTrustedSites_data()
    {
        QTest::addColumn<bool>("foreign");
        QTest::newRow("entry on another site") << true;
        QTest::newRow("academy entry") << false;
    }
    void menuEntryHandsTheTokenOnlyToTrustedSites()
    {
        QFETCH(bool, foreign);
        Session s;
        UrlRecorder browser;
        QTRY_VERIFY_WITH_TIMEOUT(s.menuButton("会计学院"), 20000);
        QString name = "会计学院";
        if (foreign) {
            name = "外站";
            // The entry is added on the server after start-up, so the menu has to be asked for
            // once more before its button exists.
            s.fixture.server.addBlankMenuEntry(name, s.foreignBase() + "/entry.html");
            s.service->requestMenu();
            QTRY_VERIFY(s.menuButton(name));
        }
        QTest::mouseClick(s.menuButton(name), Qt::LeftButton);
        QTRY_COMPARE(browser.opened.size(), 1);
        const QString opened = browser.opened[0].toString();
        // The token must be there for the academy and missing for the other site, one comparison
        // for both rows. The next line adds that the other site's address is otherwise unchanged
        // too.
        QCOMPARE(opened.contains("access_token=" + s.state().token.m_accessToken), !foreign);
        QVERIFY(!foreign || opened == s.foreignBase() + "/entry.html");
    }

    void pageScriptCannotStartTheBrowserOverAndOver_data()
    {
        QTest::addColumn<QString>("handOff");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("navigations to another site") << "location.href = a"
                                                     << "opening outside the client:";
        QTest::newRow("openWindow calls") << "vdClient.openWindow(a)"
                                          << "openWindow url: ";
    }
    void pageScriptCannotStartTheBrowserOverAndOver()
    {
        QFETCH(QString, handOff);
        QFETCH(QString, logLine);
        Session s;
        MainWindow::Timings timings = Session::shortTimings();
        timings.handOffIntervalMs = 600000; // one hand-off for the whole test, however slow the machine
        s.window->setTimings(timings);
        UrlRecorder browser;
        QTRY_VERIFY_WITH_TIMEOUT(s.menuButton("报表"), 20000); // the start page has reloaded on the current set
        QTRY_VERIFY_WITH_TIMEOUT(s.bridgeReady(), 20000);
        // Each hand-off the page asks for leaves a debug line, whether the browser is started or not.
        LogCapture log(true);
        // Twenty hand-offs, 20 ms apart, each to a different address. The number is passed to the
        // timer's function as an argument; read from the loop's variable it would be 20 in all of
        // them. "%2" is the row's way of handing the address over.
        PageProbe::evaluate(s.view(), QString("for (var i = 0; i < 20; ++i) setTimeout(function (n) { var a = "
                                              "'%1/outside-' + n + '?x=1'; %2; }, i * 20, i); true")
                                          .arg(s.foreignBase(), handOff));
        // All twenty must have arrived before the openings are counted, or a count of one could
        // just mean that the others were still to come.
        QTRY_COMPARE_WITH_TIMEOUT(log.linesContaining({logLine}).size(), 20, 15000);
        QCOMPARE(browser.opened.size(), 1);
    }

    void pageCannotOpenOneSaveAsAfterAnother()
    {
        Session s;
        QTRY_VERIFY_WITH_TIMEOUT(s.bridgeReady(), 20000);
        DownloadManagerWidget &list = s.window->webView()->downloads();
        QTemporaryDir folder;
        int asked = 0;
        // Takes the place of the save dialog: it counts how often the user would have been asked
        // and answers with a file in the test's own folder.
        list.chooseSavePath = [&](const QString &proposed) {
            ++asked;
            return folder.filePath(QFileInfo(proposed).fileName());
        };
        const auto rows = [&list] { return list.findChildren<DownloadWidget *>(); };
        // Expects the page's script to have set n, which names both the link and the file. The
        // link goes to the front of the page but is not clicked here; the two users of this text
        // differ in just that.
        const QString link = "var a = document.createElement('a'); a.href = '/downloads/named?name=' + n + '.txt'; "
                             "a.download = ''; a.textContent = n; document.body.prepend(a);";
        // One page-started download for the whole test, however slow the machine.
        s.window->webView()->setDownloadGate(DownloadGate(600000));
        // A quarter of a second apart: closer together, Qt 6.8's engine drops some before they reach the client.
        PageProbe::evaluate(s.view(), "for (var i = 0; i < 8; ++i) setTimeout(function (n) { " + link
                                          + " a.click(); }, i * 250, 'flood' + i); true");
        QTRY_COMPARE_WITH_TIMEOUT(rows().size(), 8, 20000);
        // The first download passes the gate and asks. The other seven still get a row in the
        // list, marked as refused, so the user can see that something was turned down: 8 - 1 = 7.
        QCOMPARE(asked, 1);
        const QList<DownloadWidget *> listed = rows();
        const qsizetype refused = std::count_if(listed.cbegin(), listed.cend(), [](const DownloadWidget *row) {
            return row->m_progressBar->format().startsWith("已拒绝");
        });
        QCOMPARE(refused, 7);

        // The user's own click on a link of the page still asks where to save.
        PageProbe::evaluate(s.view(), "var n = 'clicked'; " + link
                                          + " a.style = 'position:fixed;left:0;top:0;width:300px;height:200px;"
                                            "display:block;z-index:99999;background:#fcc'; true");
        // The web view hands keyboard and mouse to an inner widget, its focus proxy, and a click
        // has to be sent there to reach the page. At (100, 100) it falls inside the link, which
        // lies fixed at the top left and is 300 x 200.
        QWidget *page = s.view()->findChild<QWebEngineView *>()->focusProxy();
        QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(100, 100));
        QTRY_COMPARE_WITH_TIMEOUT(asked, 2, 10000);
        // Eight rows from the script and one from the click.
        QTRY_COMPARE(rows().size(), 9);
    }

    void featureRequestsAreAnsweredAtOnce_data()
    {
        QTest::addColumn<bool>("servicePage"); // else a page of the maker's site, in the client too
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("answer");
        const QString notification = "Notification.requestPermission().then(function (p) { window.answer = p; })";
        // Code 1 is the geolocation standard's "permission denied". Other codes are kept apart as
        // errors, because a position that merely cannot be found would otherwise look like a
        // refusal.
        const QString location = "navigator.geolocation.getCurrentPosition(function () { window.answer = 'granted'; },"
                                 " function (e) { window.answer = e.code === 1 ? 'denied' : 'error ' + e.code; })";
        QTest::newRow("notifications for a service page") << true << notification << "granted";
        QTest::newRow("location for a service page") << true << location << "denied";
        QTest::newRow("notifications for another site") << false << notification << "denied";
        QTest::newRow("location for another site") << false << location << "denied";
    }
    void featureRequestsAreAnsweredAtOnce()
    {
        QFETCH(bool, servicePage);
        QFETCH(QString, request);
        QFETCH(QString, answer);
        Session s;
        QTRY_VERIFY_WITH_TIMEOUT(s.bridgeReady(), 20000);
        if (!servicePage) {
            s.window->webView()->navigateToUrl(s.maker() + "/help1.aspx");
            QTRY_COMPARE(s.window->webView()->url().host(), QString("localhost"));
            QTRY_VERIFY(PageProbe::evaluate(s.view(), "document.readyState === 'complete'").toBool());
        }
        PageProbe::evaluate(s.view(), request + "; true");
        // The page's variable stays unset until its question is answered, and reads as empty text
        // until then. A request left waiting for a decision would thus run into the time-out.
        QTRY_COMPARE(PageProbe::evaluate(s.view(), "window.answer || ''").toString(), answer);
    }

    void frameOfAnotherSiteCannotNavigateTheTopFrame_data()
    {
        QTest::addColumn<bool>("toService"); // else to another site, which the desktop's browser would open
        QTest::addColumn<bool>("clicked");   // the user clicks the frame's link to the top frame
        QTest::newRow("to a service page") << true << false;
        QTest::newRow("to another site") << false << false;
        QTest::newRow("to a service page, clicked") << true << true;
        QTest::newRow("to another site, clicked") << false << true;
    }
    void frameOfAnotherSiteCannotNavigateTheTopFrame()
    {
        QFETCH(bool, toService);
        QFETCH(bool, clicked);
        Session s;
        UrlRecorder browser;
        QTRY_VERIFY_WITH_TIMEOUT(s.bridgeReady(), 20000);
        const QString start = s.page();
        const QString target = toService ? s.domain() + "/App/Home.aspx?busted=1" : s.foreignBase() + "/busted.html";
        // Without a click the frame tries on its own, then says it is done.
        const QString script = "<script>setTimeout(function () { try { top.location = '%1'; } catch (e) {}"
                               " setTimeout(function () { new Image().src = '/tried'; }, 300); }, 200);</script>";
        const QString link = "<a href='%1' target='_top' style='display:block;width:100%;height:300px'>go</a>";
        // The frame holds either the link or the script, with the target as its address. The link
        // asks for the top frame by its target attribute; the script sets top.location and
        // swallows the error a refusal may raise, so that it reaches its report.
        s.foreign().setPage("/buster.html", (clicked ? link : script).arg(target).toUtf8());
        // The frame lies over the top left 400 x 300 pixels, so a click at (100, 100) hits the
        // link in it. Its load event leaves a mark on the page, as a click before that would hit
        // an empty frame.
        PageProbe::evaluate(s.view(), "var f = document.createElement('iframe'); f.src = '" + s.foreignBase()
                                          + "/buster.html'; f.style = 'position:fixed;left:0;top:0;width:400px;"
                                            "height:300px;z-index:99999;border:0'; f.onload = function () { "
                                            "document.body.dataset.frameLoaded = '1'; }; "
                                            "document.body.appendChild(f); true");
        if (clicked) {
            // Browsers let a frame move the top frame on the user's click.
            QWidget *page = s.view()->findChild<QWebEngineView *>()->focusProxy();
            QTRY_VERIFY_WITH_TIMEOUT(
                PageProbe::evaluate(s.view(), "document.body.dataset.frameLoaded === '1'").toBool(), 15000);
            QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(100, 100));
            if (toService)
                QTRY_COMPARE_WITH_TIMEOUT(s.window->webView()->url(), QUrl(target), 15000);
            else
                QTRY_COMPARE_WITH_TIMEOUT(browser.opened, QList<QUrl>{QUrl(target)}, 15000);
            return;
        }
        // The report comes 300 ms after the try, so by now a navigation that had been let through
        // would have begun.
        QTRY_VERIFY_WITH_TIMEOUT(!s.foreign().requestsTo("/tried").isEmpty(), 15000);
        QCOMPARE(s.page(), start);
        // The start page may load Home.aspx for its own use, so a request for it proves nothing by
        // itself. The query marks the frame's attempt.
        QVERIFY(s.fixture.server.requestsTo("/App/Home.aspx").isEmpty()
                || !s.fixture.server.requestsTo("/App/Home.aspx").last().query.contains("busted"));
        QVERIFY(browser.opened.isEmpty());
        QVERIFY(s.foreign().requestsTo("/busted.html").isEmpty());
    }

    // A frame of another site that once got a click waits, then keeps trying to move the top frame: the user's
    // next click elsewhere on the service page must not let it.
    void frameClickedOnceCannotMoveTheTopFrameOnALaterClick()
    {
        Session s;
        QTRY_VERIFY_WITH_TIMEOUT(s.bridgeReady(), 20000);
        const QString start = s.page();
        const QString target = s.domain() + "/App/Home.aspx?busted=1";
        // The click starts a wait of 2.5 seconds, long enough for what that click allowed to have
        // run out. After it the frame tries every 100 ms and counts the tries in the reports, so
        // the test can tell how many there have been.
        s.foreign().setPage("/waiter.html", QString("<div id='bait' style='width:100%;height:300px'>win</div><script>"
                                                    "document.getElementById('bait').onclick = function () {"
                                                    " setTimeout(function () { var n = 0; setInterval(function () {"
                                                    " try { top.location = '%1'; } catch (e) {}"
                                                    " new Image().src = '/tried?' + (++n); }, 100); }, 2500); };"
                                                    "</script>")
                                                .arg(target)
                                                .toUtf8());
        PageProbe::evaluate(s.view(), "var f = document.createElement('iframe'); f.src = '" + s.foreignBase()
                                          + "/waiter.html'; f.style = 'position:fixed;left:0;top:0;width:400px;"
                                            "height:300px;z-index:99999;border:0'; f.onload = function () { "
                                            "document.body.dataset.frameLoaded = '1'; }; "
                                            "document.body.appendChild(f); true");
        QWidget *page = s.view()->findChild<QWebEngineView *>()->focusProxy();
        QTRY_VERIFY_WITH_TIMEOUT(PageProbe::evaluate(s.view(), "document.body.dataset.frameLoaded === '1'").toBool(),
                                 15000);
        QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(100, 100));
        QTRY_VERIFY_WITH_TIMEOUT(!s.foreign().requestsTo("/tried").isEmpty(), 15000);

        // Counted just before the second click, so that the 25 further tries waited for below come
        // after it. At 100 ms each they span about 2.5 seconds.
        const qsizetype before = s.foreign().requestsTo("/tried").size();
        // The lower right corner of the page lies outside the frame, which covers the top left 400
        // x 300 only. The user's click thus belongs to the service's page, although the frame is
        // trying at that very moment.
        QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(page->width() - 100, page->height() - 100));
        // Tries every 100 ms: a dozen of them fall inside the time a click lets a frame move the top frame.
        QTRY_VERIFY_WITH_TIMEOUT(s.foreign().requestsTo("/tried").size() >= before + 25, 15000);
        QCOMPARE(s.page(), start);
        for (const ReceivedRequest &home : s.fixture.server.requestsTo("/App/Home.aspx"))
            QVERIFY(!home.query.contains("busted"));
    }

    void servicePageCannotShowTheProgramsResources()
    {
        Session s;
        QTRY_VERIFY_WITH_TIMEOUT(s.bridgeReady(), 20000);
        const QUrl start = s.window->webView()->url();
        LogCapture log;
        PageProbe::evaluate(s.view(), "location.href = 'qrc:/qtwebchannel/qwebchannel.js'; true");
        // Waits for either outcome, the refusal in the log or a changed address, so a navigation
        // that went through fails at the next comparison rather than by a time-out.
        QTRY_VERIFY(!log.linesContaining({"navigation to the program's resources refused"}).isEmpty()
                    || s.window->webView()->url() != start);
        QCOMPARE(s.window->webView()->url(), start);
        // The page has stayed as it was, with its connection to the client still working.
        QVERIFY(s.bridgeReady());
    }

    void pageAnsweringNotFoundGetsNoBridge()
    {
        Session s;
        QTRY_VERIFY_WITH_TIMEOUT(s.bridgeReady(), 20000);
        s.window->webView()->navigateToUrl(s.domain() + "/nothing-here.aspx");
        // A load state of -1 marks a page that failed, where 100 is one loaded in full. The
        // service's own site is not enough for the bridge: the answer has to be a proper page as
        // well.
        QTRY_COMPARE(s.window->webView()->loadState(), -1);
        QCOMPARE(PageProbe::evaluate(s.view(), "typeof vdClient").toString(), QString("undefined"));
    }
};

// The browser switches the program asks for, given the way the engine applies them beside the program's own
// QTWEBENGINE_CHROMIUM_FLAGS: the pages under test run as the program's do.
int main(int argc, char *argv[])
{
    // Set before the application object and so before any web view exists, since the engine reads
    // the variable once as it starts. It replaces a value the environment may have had.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", Startup::engineSwitches().join(u' ').toLocal8Bit());
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestMainWindow test;
    // Tells QTest where this source file lies, which QFINDTESTDATA needs to find files beside it.
    // QTEST_MAIN would do this by itself, but a main function of its own is needed here for the
    // switches above.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainwindow.moc"
