// The program on a Wayland desktop: started against a headless weston compositor, it shows its login dialog.
#include "clientinstall.h"
#include "sandboxserver.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// One headless weston serves the whole run: initTestCase starts it, cleanupTestCase ends it, and
// in between both the screenshot tool and the program under test reach it through the socket
// socketName inside m_runtime.
class TestWayland : public QObject
{
    Q_OBJECT
    QTemporaryDir m_runtime;
    // Emptied at the start of every screenshot(), so the path in m_lastShot holds good only until
    // the next call.
    QTemporaryDir m_shots;
    QProcess m_weston;
    QString m_lastShot;

    static constexpr char socketName[] = "verdo-test";

    // Shared by weston and its screenshot tool, so both agree on the socket. Without DISPLAY
    // neither can turn to an X server of the host.
    QProcessEnvironment compositorEnvironment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", m_runtime.path());
        environment.insert("WAYLAND_DISPLAY", socketName);
        environment.remove("DISPLAY");
        return environment;
    }

    // A screenshot of the whole output; empty when the compositor gave none.
    QImage screenshot()
    {
        QDir shots(m_shots.path());
        // With old pictures gone, the first entry found later must be the new one, and a failed
        // shot cannot pass off a stale image.
        for (const QString &old : shots.entryList({"*.png"}))
            shots.remove(old);
        QProcess shooter;
        shooter.setProcessEnvironment(compositorEnvironment());
        shooter.setWorkingDirectory(m_shots.path());
        shooter.start(WESTON_SCREENSHOOTER, {});
        // A null image has width and height 0, so brandGreenPixels() counts 0 and the polling
        // caller simply tries again.
        if (!shooter.waitForFinished(10000))
            return {};
        const QStringList taken = shots.entryList({"*.png"});
        if (taken.isEmpty())
            return {};
        m_lastShot = shots.filePath(taken.first());
        return QImage(m_lastShot);
    }

    // The login dialog's green brand panel; weston's own background and panel hold no such green.
    static int brandGreenPixels(const QImage &image)
    {
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // The comparison adds 1 or 0. Colour (20, 120, 60) counts, as 120 exceeds 80, 60
                // and 80; white does not, as 255 is not above 295.
                count += c.green() > 80 && c.green() > c.red() + 40 && c.green() > c.blue() + 20;
            }
        }
        return count;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_runtime.isValid() && m_shots.isValid());
        QFile::setPermissions(m_runtime.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_weston.setProcessEnvironment(compositorEnvironment());
        m_weston.setProcessChannelMode(QProcess::MergedChannels);
        // The screenshot tool is refused unless weston runs with --debug; an idle time of 0 keeps
        // the output from blanking.
        m_weston.start(WESTON, {"--backend=headless-backend.so", "--use-pixman", "--debug", "--idle-time=0",
                                "--width=1280", "--height=800", QString("--socket=%1").arg(socketName)});
        QVERIFY2(m_weston.waitForStarted(), qPrintable(m_weston.errorString()));
        // A started process may not accept clients yet; the socket file shows that weston has got
        // that far.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_runtime.filePath(socketName)), 20000);
    }

    void cleanupTestCase()
    {
        m_weston.terminate();
        m_weston.waitForFinished(5000);
    }

    void loginDialogShows()
    {
        SandboxServer server;
        QTemporaryDir endpoints;
        QVERIFY(server.listen() && server.writeEndpoints(endpoints.path()));

        ClientInstall client;
        QVERIFY(client.prepare(CLIENT_PROGRAM, endpoints.path(), 0));
        client.setEnvironment("QT_QPA_PLATFORM", "wayland");
        client.setEnvironment("WAYLAND_DISPLAY", socketName);
        client.setEnvironment("XDG_RUNTIME_DIR", m_runtime.path());
        client.unsetEnvironment("DISPLAY");
        QProcess *program = client.start();
        QCOMPARE(program->state(), QProcess::Running);

        // The dialog's QR page asks for its code as soon as it is built.
        QTRY_VERIFY_WITH_TIMEOUT(!server.requestsTo("/api/wxqrtoken.ashx").isEmpty(), 30000);
        // Each poll takes a fresh screenshot. The threshold is about 2% of the 1280 x 800 =
        // 1,024,000 pixels.
        QTRY_VERIFY_WITH_TIMEOUT(brandGreenPixels(screenshot()) > 20000, 30000);
        // The browser engine starts while the dialog waits, here without OpenGL (weston draws with pixman).
        QTRY_VERIFY_WITH_TIMEOUT(client.log().contains("browser engine started"), 30000);
        // Leaves time for a late crash to show in the state check.
        QTest::qWait(1000);
        QCOMPARE(program->state(), QProcess::Running);
        QVERIFY2(!client.log().contains("xcb"), client.log().constData());

        QDir().mkpath(ARTIFACTS_DIR);
        // QFile::copy() does not overwrite, so a picture from an earlier run has to go first.
        QFile::remove(ARTIFACTS_DIR "/wayland-login.png");
        QFile::copy(m_lastShot, ARTIFACTS_DIR "/wayland-login.png");
    }
};

// The test process itself opens no window, so it needs no display of its own.
QTEST_GUILESS_MAIN(TestWayland)
#include "tst_wayland.moc"
