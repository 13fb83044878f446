#include "aboutdialog.h"
#include "downloadmanagerwidget.h"
#include "mainwindowsession.h"
#include "programlook.h"
#include "settingssecondverdialog.h"
#include "startup.h"
#include "startupwindow.h"
#include "textcontrast.h"
#include "verdomessagebox.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolTip>

#include <functional>

// Every text of the program's own windows stays readable (WCAG AA: 4.5:1, 3:1 for large text) whatever the
// desktop's colours: the start-up look is applied over the desktop's palette, as the program does at start,
// and each window is read from its own pixels.
class TestContrast : public QObject
{
    Q_OBJECT

    // A dark desktop as a dark Qt palette gives it (qt6ct's dark scheme, a dark GTK theme): light texts on
    // dark windows and fields.
    static QPalette darkDesktop()
    {
        QPalette dark(QColor(53, 53, 53), QColor(45, 45, 45));
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            dark.setColor(group, QPalette::WindowText, QColor(238, 238, 236));
            dark.setColor(group, QPalette::Text, QColor(238, 238, 236));
            dark.setColor(group, QPalette::ButtonText, QColor(238, 238, 236));
            dark.setColor(group, QPalette::Base, QColor(30, 30, 30));
            dark.setColor(group, QPalette::PlaceholderText, QColor(160, 160, 160));
            dark.setColor(group, QPalette::ToolTipBase, QColor(20, 20, 20));
            dark.setColor(group, QPalette::ToolTipText, QColor(238, 238, 236));
        }
        return dark;
    }

    // Readings of the window below what they need, one line each; the grab is kept for a look.
    static QStringList unreadable(QWidget *window, const QString &name)
    {
        QDir().mkpath(ARTIFACTS_DIR);
        window->grab().save(QString(ARTIFACTS_DIR) + "/contrast-" + name + ".png");
        QStringList lines;
        for (const TextContrast::Reading &reading : TextContrast::readWindow(window)) {
            if (reading.ratio < reading.required)
                lines << QString("%1: %2 %3:1 (needs %4:1)")
                             .arg(name, reading.widget, QString::number(reading.ratio, 'f', 2),
                                  QString::number(reading.required));
        }
        return lines;
    }
    // A menu draws its entries itself, a tool tip is one label: the whole picture is read as one text.
    static QStringList unreadablePicture(QWidget *popup, const QString &name)
    {
        const QImage picture = popup->grab().toImage();
        picture.save(QString(ARTIFACTS_DIR) + "/contrast-" + name + ".png");
        const double ratio = TextContrast::ofPicture(picture);
        if (ratio >= 4.5)
            return {};
        return {QString("%1: %2:1 (needs 4.5:1)").arg(name, QString::number(ratio, 'f', 2))};
    }
    // The window as it first shows, then with every field filled in (its typed text instead of its
    // placeholder).
    static QStringList unreadableEmptyAndFilled(QWidget *window, const QString &name)
    {
        QStringList lines = unreadable(window, name);
        for (QLineEdit *field : window->findChildren<QLineEdit *>()) {
            if (field->isVisible() && field->isEnabled() && field->window() == window)
                QTest::keyClicks(field, "13800000000");
        }
        return lines + unreadable(window, name + "-filled");
    }
    // Labels that are empty until something goes wrong (the error lines, the QR code's place when the picture
    // cannot be had) are read with a text in them.
    static void fillEmptyLabels(QWidget *window)
    {
        for (QLabel *label : window->findChildren<QLabel *>()) {
            if (label->isVisible() && label->text().isEmpty() && label->pixmap().isNull())
                label->setText(QStringLiteral("示例文字"));
        }
    }
    static QWidget *toolTipWindow()
    {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->inherits("QTipLabel") && window->isVisible())
                return window;
        }
        return nullptr;
    }
    static bool shown(QWidget &window)
    {
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }
    // The run under a dark desktop theme reads the windows over that theme's palette only.
    static bool darkDesktopRun() { return qEnvironmentVariableIsSet("VERDO_TEST_DARK_DESKTOP"); }

private slots:
    void initTestCase()
    {
        if (darkDesktopRun() && QApplication::palette().color(QPalette::Window).lightness() >= 128)
            QSKIP("the desktop's theme gives no dark palette here (qt6-gtk-platformtheme not installed?)");
        // As the program does at start.
        QVERIFY(Startup::installQtTranslations(*QCoreApplication::instance()));
    }

    void cleanup() { QApplication::setPalette(QPalette()); }

    void textsAreReadable_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("windows");
        const QStringList windows{"login-qr", "login-password", "login-sms", "message-box", "signed-in"};
        for (const QString &name : windows) {
            // Under plain Xvfb the desktop's palette is Qt's light default; ctest runs the test again under a
            // dark GTK theme.
            QTest::newRow(qPrintable("desktop's palette, " + name)) << false << name;
            if (!darkDesktopRun())
                QTest::newRow(qPrintable("dark palette, " + name)) << true << name;
        }
    }

    void textsAreReadable()
    {
        QFETCH(bool, dark);
        QFETCH(QString, windows);
        if (dark)
            QApplication::setPalette(darkDesktop());
        ProgramLook::apply();
        const QString prefix = QString(dark ? "dark-" : darkDesktopRun() ? "gtkdark-" : "desktop-") + windows;
        QStringList lines;
        if (windows.startsWith("login-")) {
            ClientFixture fixture;
            QVERIFY(fixture.isReady());
            GlobalData data(fixture.dataDir());
            StartUpWindow dialog(&data);
            QVERIFY(shown(dialog));
            const char *mode = windows == "login-qr"         ? "btnMicroMsgMode"
                               : windows == "login-password" ? "btnPwdMode"
                                                             : "btnSmsMode";
            QTest::mouseClick(dialog.findChild<QPushButton *>(mode), Qt::LeftButton);
            // What the QR page shows over an expired code or an unbound account.
            for (const char *name : {"btnRefreshQr", "labelError"}) {
                if (QWidget *notice = dialog.findChild<QWidget *>(name))
                    notice->show();
            }
            fillEmptyLabels(&dialog);
            lines << unreadableEmptyAndFilled(&dialog, prefix);
        } else if (windows == "message-box") {
            VerdoMessageBox box;
            box.setMessage(QStringLiteral("错误"), QStringLiteral("请求地址不能为空"), 1);
            QVERIFY(shown(box));
            lines << unreadable(&box, prefix);
        } else {
            Session s;
            QTRY_VERIFY_WITH_TIMEOUT(s.find<QComboBox>("comboBox")->count() > 0
                                         && !s.find<QLabel>("labelPeriod")->text().isEmpty()
                                         && s.menuButton(QStringLiteral("凭证")),
                                     20000);
            lines << unreadable(s.window.get(), prefix + "-main");

            QMenu *menu = s.find<QPushButton>("btnSet")->menu();
            menu->popup(s.window->mapToGlobal(QPoint(200, 80)));
            QVERIFY(QTest::qWaitForWindowExposed(menu));
            lines << unreadablePicture(menu, prefix + "-menu");
            menu->close();

            auto *help = s.find<QToolButton>("toolButtonHelp");
            QToolTip::showText(help->mapToGlobal(QPoint(10, 10)), help->toolTip(), help);
            QWidget *tip = nullptr;
            QTRY_VERIFY((tip = toolTipWindow()));
            QVERIFY(QTest::qWaitForWindowExposed(tip));
            lines << unreadablePicture(tip, prefix + "-tooltip");
            QToolTip::hideText();

            SettingsSecondVerDialog settings(&s.data, s.window.get());
            QVERIFY(shown(settings));
            lines << unreadable(&settings, prefix + "-settings");
            settings.close();

            AboutDialog about(&s.data);
            QVERIFY(shown(about));
            lines << unreadable(&about, prefix + "-about");
            about.close();

            QTest::mouseClick(s.find<QToolButton>("toolButtonDownloads"), Qt::LeftButton);
            DownloadManagerWidget &downloads = s.window->webView()->downloads();
            QVERIFY(QTest::qWaitForWindowExposed(&downloads));
            lines << unreadable(&downloads, prefix + "-downloads");
        }
        for (const QString &line : std::as_const(lines))
            qWarning().noquote() << line;
        QVERIFY2(lines.isEmpty(),
                 qPrintable(QString::number(lines.size()) + " texts too faint, the first: " + lines.value(0)));
    }
};

QTEST_MAIN(TestContrast)
#include "tst_contrast.moc"
