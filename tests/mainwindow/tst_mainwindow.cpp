#include "clientfixture.h"
#include "globaldata.h"
#include "imgtipform.h"
#include "logcapture.h"
#include "mainwindow.h"
#include "pageprobe.h"
#include "signin.h"
#include "singleinstance.h"
#include "urlrecorder.h"
#include "verdoservice.h"
#include "verdowebview.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSharedMemory>
#include <QTest>

#include <QToolButton>
#include <functional>

// A signed-in client as start-up leaves it: the main window and the service, started in start-up's order.
struct Session
{
    // prepare puts faults in place before the first request goes out.
    explicit Session(const QString &mobile = "13800000000", const std::function<void(SandboxServer &)> &prepare = {})
        : data(fixture.dataDir())
        , segment("VerdoTestSegment-" + QString::number(QCoreApplication::applicationPid()))
    {
        signIn(fixture.server, data, mobile);
        segment.create(1);
        data.m_pSharedMemory = &segment;
        window = std::make_unique<MainWindow>(&data);
        window->setTimings(shortTimings());
        service = std::make_unique<VerdoService>(&data);
        window->m_pService = service.get();
        if (prepare) {
            service->setSessionRetry(Backoff(100, 2, 400, Backoff::unlimited));
            prepare(fixture.server);
        }
        service->start();
        window->show();
    }
    // The product's waits, with the retries and the show-request poll made short.
    static MainWindow::Timings shortTimings()
    {
        MainWindow::Timings timings;
        timings.accountListRetry = Backoff(20, 2, 200, Backoff::unlimited);
        timings.showPollMs = 20;
        return timings;
    }
    ~Session()
    {
        service.reset();
        window.reset();
    }

    template <typename T> T *find(const char *name) const { return window->findChild<T *>(name); }
    QWidget *view() const { return window->webView(); }
    QString page() const { return window->webView()->url().path(); }
    QString domain() const { return fixture.server.baseUrl().toString(QUrl::StripTrailingSlash); }
    QString maker() const { return fixture.server.makerSiteUrl().toString(QUrl::StripTrailingSlash); }
    bool bridgeReady() const
    {
        return PageProbe::evaluate(view(), "typeof vdClient === 'object' && document.body.dataset.clientReady === '1'")
            .toBool();
    }
    QToolButton *menuButton(const QString &name) const
    {
        for (QToolButton *button : find<QWidget>("leftMenuWidget")->findChildren<QToolButton *>()) {
            if (button->text().trimmed() == name)
                return button;
        }
        return nullptr;
    }
    void screenshot(const QString &name) const
    {
        QDir().mkpath(ARTIFACTS_DIR);
        window->screen()->grabWindow(window->winId()).save(QString(ARTIFACTS_DIR) + "/mainwindow-" + name + ".png");
    }

    ClientFixture fixture;
    GlobalData data;
    QSharedMemory segment;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<VerdoService> service;
};

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void startUpShowsTheSignedInUser()
    {
        Session s;
        auto *combo = s.find<QComboBox>("comboBox");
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
        QCOMPARE(switches.size(), 1);
        QCOMPARE(switches[0].body, QByteArray("AS_ID=9"));
        QTRY_VERIFY(s.menuButton("报表"));
        QCOMPARE(s.fixture.server.requestsTo("/app/services/GetAccountSetMenu.ashx").last().queryValue("appasid"),
                 s.data.m_encryptASID);
        QTRY_VERIFY(!s.menuButton("报表")->icon().isNull());
        QVERIFY(combo->isEnabled());
        QVERIFY(s.find<QWidget>("leftMenuWidget")->isVisible());
        QCOMPARE(s.window->webView()->loadState(), 100);

        // The page's requests carry the token only where it belongs.
        const QByteArray bearer = "Bearer " + s.data.m_userToken.m_accessToken.toUtf8();
        QCOMPARE(s.fixture.server.requestsTo("/App/ClientDefault.aspx").last().header("Authorization"), bearer);
        QTRY_VERIFY(!s.fixture.server.requestsTo("/App/Home.aspx").isEmpty());
        QCOMPARE(s.fixture.server.requestsTo("/App/Home.aspx").last().header("Authorization"), bearer);
        for (const ReceivedRequest &request : s.fixture.server.requests()) {
            if (request.path.endsWith(".css") || request.path.endsWith(".js") || request.path.endsWith(".png"))
                QVERIFY2(request.header("Authorization").isEmpty(), qPrintable(request.path));
        }
        s.screenshot("signed-in");
    }

    void titleStripTipsAndMaximise()
    {
        Session s;
        QTRY_VERIFY_WITH_TIMEOUT(s.bridgeReady(), 20000);
        auto *customer = s.find<QToolButton>("toolButtonCustomer");
        ImgTipForm *tip = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(s.fixture.server.requestsTo("/Img/newicon/客服二维码.png").size() == 1, 10000);
        QTest::qWait(200);
        QEnterEvent enter(QPointF(5, 5), customer->mapToGlobal(QPointF(5, 5)), customer->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(customer, &enter);
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *candidate = qobject_cast<ImgTipForm *>(widget); candidate && candidate->isVisible())
                tip = candidate;
        }
        QVERIFY(tip);
        QVERIFY(!tip->findChild<QLabel *>("labelImg")->pixmap().isNull());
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

        // The title strip drags the frameless window.
        const QPoint start = s.window->pos();
        QWidget *title = s.find<QWidget>("widgetTitle");
        QTest::mousePress(title, Qt::LeftButton, {}, QPoint(600, 10));
        QMouseEvent drag(QEvent::MouseMove, QPointF(640, 40), title->mapToGlobal(QPointF(640, 40)), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(title, &drag);
        QTest::mouseRelease(title, Qt::LeftButton, {}, QPoint(640, 40));
        QTRY_COMPARE(s.window->pos(), start + QPoint(40, 30));
    }

    void menuAndSettingsOpenTabs()
    {
        Session s;
        UrlRecorder browser;
        QTRY_VERIFY_WITH_TIMEOUT(s.bridgeReady(), 20000);
        QTRY_VERIFY(s.menuButton("报表"));
        const QString id = s.data.m_encryptASID;

        QTest::mouseClick(s.menuButton("报表"), Qt::LeftButton);
        QTRY_VERIFY(PageProbe::tabs(s.view()).contains("报表|" + s.domain()
                                                       + "/Reports/Report.aspx?type=balance&appasid=" + id));

        s.find<QPushButton>("btnSet")->menu()->actions().at(1)->trigger(); // 分录大全
        QTRY_VERIFY(PageProbe::tabs(s.view()).contains("分录大全|" + s.domain()
                                                       + "/MasterPages/AccountingEntry.html?1&appasid=" + id));

        // An entry marked blank opens in the desktop's browser with the token.
        QTest::mouseClick(s.menuButton("会计学院"), Qt::LeftButton);
        QTRY_COMPARE(browser.opened.size(), 1);
        QCOMPARE(browser.opened[0].toString(),
                 s.maker() + "/academy/?access_token=" + s.data.m_userToken.m_accessToken);

        // Resting on an entry with children pops its sub-menu up beside it.
        QToolButton *vouchers = s.menuButton("凭证");
        QEnterEvent enter(QPointF(5, 5), vouchers->mapToGlobal(QPointF(5, 5)), vouchers->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(vouchers, &enter);
        QTRY_VERIFY(vouchers->menu()->isVisible());
        QCOMPARE(vouchers->menu()->actions().size(), 2);
        QCOMPARE(vouchers->menu()->pos().x(), vouchers->mapToGlobal(QPoint(0, 0)).x() + vouchers->width() - 2);
        s.screenshot("sub-menu");
        vouchers->menu()->actions().at(1)->trigger(); // 查凭证
        vouchers->menu()->hide();
        QTRY_VERIFY(
            PageProbe::tabs(s.view()).contains("查凭证|" + s.domain() + "/Voucher/VoucherList.aspx?appasid=" + id));
    }

    void bridgeCallsFromThePage()
    {
        Session s;
        UrlRecorder browser;
        QTRY_VERIFY_WITH_TIMEOUT(s.bridgeReady(), 20000);
        QTRY_VERIFY(s.menuButton("报表"));

        PageProbe::evaluate(s.view(), "vdClient.createNewTab(\"a'b\\\\c\\n\", \"/MasterPages/MessageSearch.htm\")");
        QTRY_VERIFY(PageProbe::tabs(s.view()).contains(
            "a'b\\c\n|" + s.domain() + "/MasterPages/MessageSearch.htm?appasid=" + s.data.m_encryptASID));

        PageProbe::evaluate(s.view(), "vdClient.openWindow('" + s.maker() + "/help1.aspx?x=1#')");
        PageProbe::evaluate(s.view(), "vdClient.openWindow('https://elsewhere.example/p?x=1')");
        PageProbe::evaluate(s.view(), "vdClient.openWindow('file:///etc/passwd?x=1')");
        QTRY_COMPARE(browser.opened.size(), 2);
        QCOMPARE(browser.opened[0].toString(),
                 s.maker() + "/help1.aspx?x=1&access_token=" + s.data.m_userToken.m_accessToken);
        QCOMPARE(browser.opened[1].toString(), QString("https://elsewhere.example/p?x=1"));

        // Switching from the page: the start page, the menu and the list reload on the new set.
        const qsizetype loads = s.fixture.server.requestsTo("/App/ClientDefault.aspx").size();
        PageProbe::evaluate(s.view(), "vdClient.setSelectedAccount('7')");
        QTRY_COMPARE(s.fixture.server.requestsTo("/masterpages/services/AccountSetSwitching.ashx").last().body,
                     QByteArray("AS_ID=7"));
        QTRY_COMPARE(s.find<QComboBox>("comboBox")->currentText(), QString("演示公司账套"));
        QTRY_COMPARE(s.find<QLabel>("labelPeriod")->text(), QString("2023年12月"));
        QTRY_VERIFY(s.fixture.server.requestsTo("/App/ClientDefault.aspx").size() > loads);
    }

    void everyBridgeMethodReachesItsSlot()
    {
        Session s;
        QTRY_VERIFY_WITH_TIMEOUT(s.bridgeReady(), 20000);
        QTRY_VERIFY(s.menuButton("报表"));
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
            LogCapture log;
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
        QTRY_VERIFY(s.menuButton("报表") && combo->isEnabled());
        const qsizetype menus = s.fixture.server.requestsTo("/app/services/GetAccountSetMenu.ashx").size();

        combo->setCurrentIndex(0); // 演示公司账套, id 7
        QVERIFY(!combo->isEnabled());
        QTRY_COMPARE(s.fixture.server.requestsTo("/masterpages/services/AccountSetSwitching.ashx").last().body,
                     QByteArray("AS_ID=7"));
        QTRY_VERIFY(s.fixture.server.requestsTo("/app/services/GetAccountSetMenu.ashx").size() > menus);
        QTRY_VERIFY(combo->isEnabled());
        QTRY_COMPARE(s.data.m_lMAccountSetList.CurrentASID, 7);
        QCOMPARE(combo->currentText(), QString("演示公司账套"));
        // Later fills with the same current set switch nothing.
        const qsizetype switches = s.fixture.server.requestsTo("/masterpages/services/AccountSetSwitching.ashx").size();
        s.service->requestAccountSetList();
        QTest::qWait(500);
        QCOMPARE(s.fixture.server.requestsTo("/masterpages/services/AccountSetSwitching.ashx").size(), switches);
    }

    void failedStartUpRequestsRecover_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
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
        fault.times = 3;
        Session s("13800000000", [&](SandboxServer &server) { server.queueFault(path, fault); });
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

    void failedSwitchGivesTheSelectorBack()
    {
        Session s;
        auto *combo = s.find<QComboBox>("comboBox");
        QTRY_VERIFY_WITH_TIMEOUT(s.menuButton("报表") && combo->isEnabled(), 20000);
        Fault failing = Fault::reply(500);
        failing.times = 0;
        s.fixture.server.queueFault("/masterpages/services/AccountSetSwitching.ashx", failing);
        const qsizetype switches = s.fixture.server.requestsTo("/masterpages/services/AccountSetSwitching.ashx").size();

        combo->setCurrentIndex(0); // 演示公司账套, id 7
        QVERIFY(!combo->isEnabled());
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
        QMenu *menu = name->menu();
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
        QTRY_COMPARE(s.fixture.server.requestsTo("/v2/api/userInfo").size(), 6);
        QTest::qWait(200);
        QCOMPARE(name->menu(), menu);
        QCOMPARE(userMenus(), 1);
        QCOMPARE(menu->actions().size(), 2);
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
        QTRY_COMPARE_WITH_TIMEOUT(s.find<QWidget>("leftMenuWidget")->findChildren<QToolButton *>().size(), entries,
                                  30000);
        auto *scroll = s.find<QScrollArea>("leftMenuScroll");
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        const QList<QToolButton *> buttons = s.find<QWidget>("leftMenuWidget")->findChildren<QToolButton *>();
        QCOMPARE(buttons.first()->height(), 40);
        QCOMPARE(buttons.last()->height(), 40);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QTRY_VERIFY(buttons.last()->visibleRegion().boundingRect().height() > 0);
    }

    void userWithoutAccountSet()
    {
        Session s("13900000000");
        auto *combo = s.find<QComboBox>("comboBox");
        QTRY_COMPARE_WITH_TIMEOUT(combo->currentText(), QString("当前没有账套"), 10000);
        QCOMPARE(combo->count(), 1);
        QVERIFY(!s.find<QWidget>("leftMenuWidget")->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(s.page(), QString("/Settings/AccountSets1.aspx"), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(PageProbe::evaluate(s.view(), "typeof vdClient === 'object'").toBool(), 15000);
        s.screenshot("no-account-set");

        // Creating a set in the page calls vdClient.init(): the client picks the new set up.
        PageProbe::evaluate(s.view(), "document.querySelector('button, input[type=submit]').click()");
        QTRY_VERIFY_WITH_TIMEOUT(s.data.m_lMAccountSetList.CurrentASID >= 20, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(s.page(), QString("/App/ClientDefault.aspx"), 15000);
        QTRY_VERIFY(s.find<QWidget>("leftMenuWidget")->isVisible());
    }

    void escapeNeverClosesTheWindow()
    {
        Session s;
        QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
        QTest::keyClick(s.window.get(), Qt::Key_Escape);
        QVERIFY(s.window->isVisible());
    }

    void hiddenWindowComesBackOnAShowRequest()
    {
        Session s;
        QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
        // A request left while the window was visible is forgotten at the next hide.
        SingleInstance::requestShow(&s.segment);
        QTest::mouseClick(s.find<QPushButton>("btnExitW"), Qt::LeftButton);
        QVERIFY(s.window->isHidden());
        QVERIFY(!SingleInstance::isShowRequested(&s.segment));

        SingleInstance::requestShow(&s.segment); // what a second start writes
        QTRY_VERIFY(s.window->isVisible());
        QVERIFY(SingleInstance::isShowRequested(&s.segment));
    }

    void pageOfTheMakersSiteCannotDriveTheClient()
    {
        Session s;
        QTRY_VERIFY_WITH_TIMEOUT(s.bridgeReady(), 20000);
        const qsizetype menus = s.fixture.server.requestsTo("/app/services/GetAccountSetMenu.ashx").size();
        s.window->webView()->navigateToUrl(s.maker() + "/help1.aspx");
        QTRY_COMPARE(s.window->webView()->url().host(), QString("localhost"));
        QTRY_VERIFY(PageProbe::evaluate(s.view(), "typeof vdClient === 'object'").toBool());
        LogCapture log;
        PageProbe::evaluate(s.view(), "vdClient.loadMenu()");
        QTRY_VERIFY(!log.linesContaining({"bridge call from another site ignored:"}).isEmpty());
        QCOMPARE(s.fixture.server.requestsTo("/app/services/GetAccountSetMenu.ashx").size(), menus);
    }

    void pageAnsweringNotFoundGetsNoBridge()
    {
        Session s;
        QTRY_VERIFY_WITH_TIMEOUT(s.bridgeReady(), 20000);
        s.window->webView()->navigateToUrl(s.domain() + "/nothing-here.aspx");
        QTRY_COMPARE(s.window->webView()->loadState(), -1);
        QCOMPARE(PageProbe::evaluate(s.view(), "typeof vdClient").toString(), QString("undefined"));
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
