#include "aboutdialog.h"
#include "downloadmanagerwidget.h"
#include "globaldata.h"
#include "privatehome.h"
#include "screenfit.h"
#include "settingssecondverdialog.h"
#include "verdomessagebox.h"
#include "windowplacement.h"

#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QWindow>

#include <functional>
#include <memory>

using WindowMaker = std::function<std::unique_ptr<QWidget>(GlobalData *)>;
Q_DECLARE_METATYPE(WindowMaker)

class TestWindowPlacement : public QObject
{
    Q_OBJECT
    // GlobalData creates the documents folders.
    PrivateHome m_home;
    // Run by windowsShowInsideTheScreenUnderAWindowManager on a display of its own.
    QProcess m_windowManager;

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        if (!qEnvironmentVariableIsSet("VERDO_TEST_WINDOW_MANAGER"))
            return;
        m_windowManager.start(qEnvironmentVariable("VERDO_TEST_WINDOW_MANAGER"), {});
        QVERIFY(m_windowManager.waitForStarted());
        // The manager runs once it frames a window that shows; one shown before it ran keeps its bare look.
        const auto framed = [] {
            QWidget probe;
            probe.show();
            return QTest::qWaitForWindowExposed(&probe) && probe.frameGeometry() != probe.geometry();
        };
        QTRY_VERIFY_WITH_TIMEOUT(framed(), 10000);
    }

    void cleanupTestCase()
    {
        m_windowManager.kill();
        m_windowManager.waitForFinished();
    }

    void fitIntoScreen_data()
    {
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("fitted");
        const QRect screen(0, 0, 1600, 1000);
        QTest::newRow("inside stays") << QRect(100, 100, 400, 212) << screen << QRect(100, 100, 400, 212);
        QTest::newRow("below the bottom edge") << QRect(0, 803, 400, 212) << screen << QRect(0, 788, 400, 212);
        QTest::newRow("past the right edge") << QRect(1500, 10, 400, 212) << screen << QRect(1200, 10, 400, 212);
        QTest::newRow("above and left") << QRect(-30, -5, 400, 212) << screen << QRect(0, 0, 400, 212);
        QTest::newRow("taller than the screen") << QRect(50, 40, 400, 1200) << screen << QRect(50, 0, 400, 1000);
        QTest::newRow("panel on top, second screen") << QRect(1700, 0, 300, 300) << QRect(1600, 30, 1280, 994)
                                                     << QRect(1700, 30, 300, 300);
        QTest::newRow("no screen known") << QRect(5000, 5000, 10, 10) << QRect() << QRect(5000, 5000, 10, 10);
    }

    void fitIntoScreen()
    {
        QFETCH(QRect, window);
        QFETCH(QRect, available);
        QFETCH(QRect, fitted);
        QCOMPARE(::fitIntoScreen(window, available), fitted);
    }

    void minimumOnScreen_data()
    {
        QTest::addColumn<QSize>("form");
        QTest::addColumn<QSize>("available");
        QTest::addColumn<QSize>("minimum");
        QTest::newRow("room to spare") << QSize(1024, 600) << QSize(1600, 960) << QSize(1024, 600);
        QTest::newRow("main window, scale 2 on 1600 x 1000") << QSize(1024, 600) << QSize(800, 484) << QSize(800, 484);
        QTest::newRow("login, scale 2 on 1366 x 768") << QSize(620, 430) << QSize(683, 384) << QSize(620, 384);
        QTest::newRow("only narrower") << QSize(1024, 600) << QSize(960, 1040) << QSize(960, 600);
        QTest::newRow("no screen known") << QSize(1024, 600) << QSize() << QSize(1024, 600);
    }

    void minimumOnScreen()
    {
        QFETCH(QSize, form);
        QFETCH(QSize, available);
        QFETCH(QSize, minimum);
        QCOMPARE(::minimumOnScreen(form, available), minimum);
    }

    // Each window we open, put where part of it would leave the screen, shows whole.
    void windowsShowInsideTheScreen_data()
    {
        QTest::addColumn<WindowMaker>("make");
        QTest::newRow("download list")
            << WindowMaker([](GlobalData *) { return std::make_unique<DownloadManagerWidget>(); });
        QTest::newRow("settings")
            << WindowMaker([](GlobalData *data) { return std::make_unique<SettingsSecondVerDialog>(data); });
        QTest::newRow("about") << WindowMaker([](GlobalData *data) { return std::make_unique<AboutDialog>(data); });
        QTest::newRow("message box") << WindowMaker([](GlobalData *) {
            auto box = std::make_unique<VerdoMessageBox>();
            box->setMessage(QStringLiteral("错误"), QStringLiteral("数据为空"), 0);
            return box;
        });
    }

    void windowsShowInsideTheScreen()
    {
        QFETCH(WindowMaker, make);
        GlobalData data(m_home.path());
        const std::unique_ptr<QWidget> window = make(&data);
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        window->move(available.right() - 40, available.bottom() - 40);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The frame as the window system has it now: QWidget::frameGeometry() keeps what it read at the last move.
        const auto frame = [&window] {
            return window->geometry().marginsAdded(window->windowHandle()->frameMargins());
        };
        QTRY_VERIFY2_WITH_TIMEOUT(available.contains(frame()),
                                  qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                 .arg(frame().x())
                                                 .arg(frame().y())
                                                 .arg(frame().width())
                                                 .arg(frame().height())),
                                  40000);
    }

    // A window manager frames a window only after it shows: the frame is known late, and a window fitted
    // without it would leave the screen by its title bar.
    void windowsShowInsideTheScreenUnderAWindowManager()
    {
        if (qEnvironmentVariableIsSet("VERDO_TEST_WINDOW_MANAGER"))
            QSKIP("the display's own run");
        QVERIFY2(!QStandardPaths::findExecutable("openbox").isEmpty(), "openbox is not installed");
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("VERDO_TEST_WINDOW_MANAGER", "openbox");
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start("xvfb-run", {"-a", "-s", "-screen 0 1600x1000x24", QCoreApplication::applicationFilePath(),
                                 "windowsShowInsideTheScreen"});
        QVERIFY(child.waitForFinished(240000));
        QCOMPARE(child.exitCode(), 0);
    }
};

QTEST_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
