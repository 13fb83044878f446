// A user's day with the real program: first start, password sign-in, the signed-in window and its page, menus,
// an account-set switch from the page, a download, token refreshes, the tray, a second start, log-out and
// auto-login. The program runs as its own process; the test reads the sandbox's request log and the page's DOM.
#include "clientinstall.h"
#include "devtoolspage.h"
#include "logcapture.h"
#include "sandboxserver.h"
#include "trayhost.h"
#include "xdo.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

// Waits, with the event loop running, until the condition holds; the failure names the stage. Unlike QTRY_*, it
// does not ask again once the condition held, so a window that blinks while it is being re-created cannot fail it.
#define WAIT_UNTIL(condition, timeoutMs, what)                                                                         \
    do {                                                                                                               \
        const bool reached = QTest::qWaitFor([&] { return bool(condition); }, timeoutMs);                              \
        QVERIFY2(reached, qPrintable(at(what)));                                                                       \
    } while (false)

namespace {

const QString loginTitle = u"^登录$"_s;
const QString mainTitle = u"^Verdo云财务软件$"_s;
const QString mobile = u"13800000000"_s;
const QString password = u"demo123"_s;
// The program refreshes at half the lifetime, however short: the day sees a refresh every 5 s, and no token runs
// out between two.
constexpr int tokenLifetime = 10;
constexpr int refreshInterval = tokenLifetime / 2 * 1000;
constexpr int pageTimeout = 30000;
constexpr int startTimeout = 60000;

// Positions inside the windows, measured on screenshots of a 1600x1000 Xvfb screen.
constexpr QPoint passwordMode(436, 85);
constexpr QPoint mobileField(371, 180);
constexpr QPoint passwordField(371, 240);
constexpr QPoint rememberPassword(313, 277);
constexpr QPoint signIn(419, 335);
constexpr QPoint userName(55, 71);
constexpr QPoint autoLoginBox(91, 116);
constexpr QPoint settingsOk(158, 213);

// The left column's buttons: 40 px high, one pixel apart, under the 100 px user block.
QPoint leftMenuButton(int index)
{
    return {60, 1 + 100 + index * 41 + 20};
}

// Whether a picture in colour fills a good part of the screen area (the left column is nearly black, its texts
// white).
bool colouredAt(const QRect &area)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    const QImage shot =
        screen ? screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage() : QImage();
    if (shot.isNull())
        return false;
    int coloured = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QColor pixel = shot.pixelColor(x, y);
            if (pixel.hsvSaturationF() > 0.4 && pixel.valueF() > 0.3)
                ++coloured;
        }
    }
    return coloured * 4 > shot.width() * shot.height();
}

quint16 freeLoopbackPort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// A window search; one that failed (a window went away while xdotool read it) is asked again.
std::optional<QStringList> visibleWindowsRetried(const std::function<std::optional<QStringList>()> &search)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (std::optional<QStringList> found = search())
            return found;
        QTest::qWait(50);
    }
    return std::nullopt;
}

bool isTokenGrant(const ReceivedRequest &request, const QString &grantType)
{
    return request.formFields().value(u"grant_type"_s) == grantType;
}

QString bearerOf(const ReceivedRequest &request)
{
    const QByteArray value = request.header("Authorization");
    return value.startsWith("Bearer ") ? QString::fromLatin1(value.mid(7)) : QString();
}

} // namespace

class TestE2e : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void stage01_firstStartShowsQrPage();
    void stage02_passwordSignIn();
    void stage03_mainWindowShowsSession();
    void stage04_leftMenuOpensTab();
    void stage05_settingsMenuOpensEntryTab();
    void stage06_pageSwitchesAccountSet();
    void stage07_downloadIntoChosenFolder();
    void stage08_tokenRefreshWhilePageLoads();
    void stage09_closeHidesToTray();
    void stage10_secondStartShowsWindow();
    void stage11_settingsTurnOnAutoLogin();
    void stage12_signOutReturnsToTheLoginDialog();
    void stage13_autoLoginTurnedOnAgain();
    void stage14_noRefusalNoSecret();
    void stage15_refusedRefreshesEndTheSession();
    void stage16_theSecondEndWaitsForTheUser();
    void stage17_terminationKeepsThePlace();

private:
    void terminate();
    QString at(const QString &what) const;
    QList<ReceivedRequest> requestsSince(qsizetype mark, const QString &path) const;
    QList<ReceivedRequest> tokenGrants(const QString &grantType) const;
    std::optional<QStringList> windows(const QString &titlePattern) const;
    QString window(const QString &titlePattern) const;
    std::optional<bool> isShown(const QString &titlePattern) const;
    bool shows(const QString &titlePattern) const { return isShown(titlePattern) == true; }
    bool lacks(const QString &titlePattern) const { return isShown(titlePattern) == false; }
    bool clickIn(const QString &titlePattern, QPoint position);
    QPoint titleButton(int fromRight) const;
    bool chooseFromMenu(QPoint button, int index, int entries);
    void turnOnAutoLogin();
    void refuseRefreshesUntilTheSessionEnds();
    bool attachPage();
    QJsonValue page(const QString &expression);
    QJsonObject settings() const;
    void screenshot(const QString &name) const;

    std::unique_ptr<LogCapture> m_sandboxLog;
    // Closing hides the window only where the desktop has a tray; Xvfb has none of its own.
    std::unique_ptr<TrayHost> m_tray;
    SandboxServer m_server{SandboxOptions{.tokenLifetime = tokenLifetime}};
    QTemporaryDir m_endpoints;
    QTemporaryDir m_downloads;
    ClientInstall m_client;
    quint16 m_debuggingPort = 0;
    DevToolsPage m_page;
    QProcess *m_running = nullptr;
    QString m_stage;
    QString m_clickError;
    bool m_broken = false;
    QSet<QString> m_secrets;
};

// ---- Fixture -----------------------------------------------------------------------------------------------

void TestE2e::initTestCase()
{
    // Installed here, after QtTest's own message handler, which it passes every line on to.
    m_sandboxLog = std::make_unique<LogCapture>();
    QLoggingCategory::setFilterRules(u"verdo.sandbox.info=true"_s);
    QVERIFY(QDir().mkpath(QStringLiteral(ARTIFACTS_DIR)));
    QVERIFY2(!QStandardPaths::findExecutable(u"xdotool"_s).isEmpty(), "xdotool is not installed");
    QVERIFY(m_server.listen());
    QVERIFY(m_endpoints.isValid() && m_server.writeEndpoints(m_endpoints.path()));
    m_debuggingPort = freeLoopbackPort();
    QVERIFY(m_debuggingPort != 0);
    QVERIFY2(m_client.prepare(QStringLiteral(CLIENT_PROGRAM), m_endpoints.path(), m_debuggingPort),
             "cannot copy the program into a private folder");
    m_secrets.insert(password);
}

void TestE2e::init()
{
    if (m_broken)
        QSKIP("an earlier stage of the day failed");
    m_stage = QString::fromLatin1(QTest::currentTestFunction());
}

void TestE2e::cleanup()
{
    if (m_stage.isEmpty())
        return;
    const QRegularExpression split(u"^stage(\\d+)_(.*)$"_s);
    const QRegularExpressionMatch match = split.match(m_stage);
    QTest::qWait(300); // lets the windows paint what the stage did
    screenshot(match.hasMatch() ? match.captured(1) + u'-' + match.captured(2) : m_stage);
    if (QTest::currentTestFailed()) {
        m_broken = true;
        qWarning().noquote() << "last requests the sandbox received:";
        const QList<ReceivedRequest> requests = m_server.requests();
        for (qsizetype i = qMax<qsizetype>(0, requests.size() - 30); i < requests.size(); ++i)
            qWarning().noquote() << "  " << requests[i].method << requests[i].path;
        qWarning().noquote() << "the program's output (last lines):";
        const QList<QByteArray> lines = m_client.log().split('\n');
        for (qsizetype i = qMax<qsizetype>(0, lines.size() - 40); i < lines.size(); ++i)
            qWarning().noquote() << "  " << QString::fromUtf8(lines[i]);
    }
    m_stage.clear();
}

void TestE2e::cleanupTestCase()
{
    m_page.detach();
    m_client.stopAll();
    m_tray.reset();
    QFile log(QStringLiteral(ARTIFACTS_DIR "/e2e-client.log"));
    if (log.open(QIODevice::WriteOnly | QIODevice::Truncate))
        log.write(m_client.log());
}

// ---- Helpers -----------------------------------------------------------------------------------------------

QString TestE2e::at(const QString &what) const
{
    return u"[%1] %2"_s.arg(m_stage, what);
}

QList<ReceivedRequest> TestE2e::requestsSince(qsizetype mark, const QString &path) const
{
    const QList<ReceivedRequest> all = m_server.requests();
    QList<ReceivedRequest> found;
    for (qsizetype i = mark; i < all.size(); ++i) {
        if (all[i].path.compare(path, Qt::CaseInsensitive) == 0)
            found.append(all[i]);
    }
    return found;
}

QList<ReceivedRequest> TestE2e::tokenGrants(const QString &grantType) const
{
    QList<ReceivedRequest> grants;
    for (const ReceivedRequest &request : m_server.requestsTo(u"/v2/oauth/token"_s)) {
        if (isTokenGrant(request, grantType))
            grants.append(request);
    }
    return grants;
}

// The visible windows with that title; nothing when xdotool cannot tell.
std::optional<QStringList> TestE2e::windows(const QString &titlePattern) const
{
    return visibleWindowsRetried([&] { return Xdo::visibleWindows(titlePattern); });
}

QString TestE2e::window(const QString &titlePattern) const
{
    return windows(titlePattern).value_or(QStringList()).value(0);
}

std::optional<bool> TestE2e::isShown(const QString &titlePattern) const
{
    const std::optional<QStringList> found = windows(titlePattern);
    return found ? std::optional<bool>(!found->isEmpty()) : std::nullopt;
}

bool TestE2e::clickIn(const QString &titlePattern, QPoint position)
{
    const QString id = window(titlePattern);
    if (id.isEmpty()) {
        m_clickError = u"no visible window %1"_s.arg(titlePattern);
        return false;
    }
    if (!Xdo::click(id, position)) {
        m_clickError = Xdo::lastError();
        return false;
    }
    return true;
}

// Centre of one of the four 30x30 buttons in the main window's top-right corner; 0 is the close button.
QPoint TestE2e::titleButton(int fromRight) const
{
    const QRect frame = Xdo::geometry(window(mainTitle));
    return {frame.width() - 1 - 3 - 15 - fromRight * 33, 1 + 15};
}

// Opens a menu of the main window with a click on its button and clicks one of its entries. The menu is the
// untitled window of the program that opened nearest the button; its entries are stacked evenly.
bool TestE2e::chooseFromMenu(QPoint button, int index, int entries)
{
    const QString main = window(mainTitle);
    if (main.isEmpty() || !Xdo::click(main, button))
        return false;
    const QPoint clicked = Xdo::geometry(main).topLeft() + button;
    QString popup;
    QRect menu;
    const bool shown = QTest::qWaitFor(
        [&] {
            const std::optional<QStringList> windows =
                visibleWindowsRetried([this] { return Xdo::visibleWindowsOf(m_running->processId()); });
            int nearest = 200;
            for (const QString &id : windows.value_or(QStringList())) {
                const QRect frame = Xdo::geometry(id);
                const int distance = (frame.topLeft() - clicked).manhattanLength();
                if (Xdo::title(id) == u"VerdoClientAcc" && distance < nearest) {
                    nearest = distance;
                    popup = id;
                    menu = frame;
                }
            }
            return !popup.isEmpty();
        },
        5000);
    return shown && Xdo::click(popup, QPoint(menu.width() / 2, (2 * index + 1) * menu.height() / (2 * entries)));
}

bool TestE2e::attachPage()
{
    return m_page.isAttached() || m_page.attach(m_debuggingPort, u"/App/ClientDefault.aspx"_s);
}

QJsonValue TestE2e::page(const QString &expression)
{
    if (!attachPage())
        return QJsonValue::Undefined;
    return m_page.evaluate(expression);
}

QJsonObject TestE2e::settings() const
{
    QFile file(m_client.settingsFile());
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

void TestE2e::screenshot(const QString &name) const
{
    if (QScreen *screen = QGuiApplication::primaryScreen())
        screen->grabWindow(0).save(QStringLiteral(ARTIFACTS_DIR "/e2e-%1.png").arg(name));
}

// ---- The day -----------------------------------------------------------------------------------------------

void TestE2e::stage01_firstStartShowsQrPage()
{
    QVERIFY(!QFile::exists(m_client.settingsFile()));
    m_running = m_client.start();
    QVERIFY2(m_running->state() == QProcess::Running, qPrintable(at(u"the program did not start"_s)));
    WAIT_UNTIL(shows(loginTitle), startTimeout, u"no login window"_s);
    WAIT_UNTIL(!m_server.requestsTo(u"/api/wxqrtoken.ashx"_s).isEmpty(), pageTimeout, u"no QR token request"_s);
    WAIT_UNTIL(!m_server.requestsTo(u"/api/qrcodeproxy.ashx"_s).isEmpty(), pageTimeout, u"no QR picture request"_s);
    QVERIFY2(tokenGrants(u"password"_s).isEmpty(), qPrintable(at(u"signed in without settings"_s)));

    // The browser engine starts while the dialog waits for the user; nothing of the session reaches the
    // server before a token does.
    WAIT_UNTIL(m_client.log().contains("browser engine started"), startTimeout,
               u"the engine did not start while the dialog waits"_s);
    for (const ReceivedRequest &request : m_server.requests()) {
        QVERIFY2(bearerOf(request).isEmpty(), qPrintable(at(u"a token before sign-in: "_s + request.path)));
        QVERIFY2(request.routePath().startsWith(u"/api/"_s),
                 qPrintable(at(u"a session request before sign-in: "_s + request.path)));
    }

    // A quiet start: the engine's start report and Qt's word on the late OpenGL attribute stay out of the
    // output, and the engine keeps to the program's folders, off the per-user data folder.
    const QByteArray output = m_client.log();
    for (const QByteArray &noise : {QByteArray("must be set before QCoreApplication"), QByteArray("qt.webenginecontext"),
                                    QByteArray("GL Type:")})
        QVERIFY2(!output.contains(noise), qPrintable(at(u"the start printed "_s + QString::fromUtf8(noise))));
    const QString dataFolder = m_client.homeDir() + u"/.local/share/VerdoClientAcc"_s;
    QVERIFY2(!QFileInfo::exists(dataFolder), qPrintable(at(u"the start wrote into "_s + dataFolder)));
}

void TestE2e::stage02_passwordSignIn()
{
    QVERIFY2(clickIn(loginTitle, passwordMode), qPrintable(at(m_clickError)));
    QTest::qWait(300);
    QVERIFY2(clickIn(loginTitle, mobileField), qPrintable(at(m_clickError)));
    QVERIFY(Xdo::key(u"ctrl+a"_s));
    QVERIFY(Xdo::typeText(mobile));
    QVERIFY2(clickIn(loginTitle, passwordField), qPrintable(at(m_clickError)));
    QVERIFY(Xdo::typeText(password));
    QVERIFY2(clickIn(loginTitle, rememberPassword), qPrintable(at(m_clickError)));
    screenshot(u"02-filled-in"_s);
    QVERIFY2(clickIn(loginTitle, signIn), qPrintable(at(m_clickError)));

    WAIT_UNTIL(!tokenGrants(u"password"_s).isEmpty(), pageTimeout, u"no password grant"_s);
    const QHash<QString, QString> form = tokenGrants(u"password"_s).first().formFields();
    QCOMPARE(form.value(u"username"_s), mobile);
    QCOMPARE(form.value(u"password"_s), password);
    WAIT_UNTIL(lacks(loginTitle), pageTimeout, u"the login window stays"_s);

    // "记住密码" keeps the credentials, the password sealed (saved again once the key is there).
    WAIT_UNTIL(!settings().value(u"p"_s).toString().isEmpty(), pageTimeout, u"no remembered password"_s);
    const QJsonObject stored = settings();
    QCOMPARE(stored.value(u"re"_s).toInt(), 1);
    QCOMPARE(stored.value(u"u"_s).toString(), mobile);
}

void TestE2e::stage03_mainWindowShowsSession()
{
    WAIT_UNTIL(shows(mainTitle), pageTimeout, u"no main window"_s);
    WAIT_UNTIL(!m_server.requestsTo(u"/v2/api/userInfo"_s).isEmpty(), pageTimeout, u"no user details request"_s);
    WAIT_UNTIL(!m_server.requestsTo(u"/masterpages/services/GetAccountList.ashx"_s).isEmpty(), pageTimeout,
               u"no account list request"_s);
    WAIT_UNTIL(!m_server.requestsTo(u"/masterpages/services/AccountSetSwitching.ashx"_s).isEmpty(), pageTimeout,
               u"no account-set switch"_s);
    QCOMPARE(
        m_server.requestsTo(u"/masterpages/services/AccountSetSwitching.ashx"_s).first().formFields().value(u"AS_ID"_s),
        u"9"_s);
    WAIT_UNTIL(!m_server.requestsTo(u"/app/services/GetAccountSetMenu.ashx"_s).isEmpty(), pageTimeout,
               u"no menu request"_s);
    for (int id = 101; id <= 107; ++id) {
        const QString icon = u"/Image/App/Default/menuicon_3%1.png"_s.arg(id);
        WAIT_UNTIL(!m_server.requestsTo(icon).isEmpty(), pageTimeout, u"no request for "_s + icon);
    }
    // Each of the seven buttons shows its icon at its left end.
    const QPoint origin = Xdo::geometry(window(mainTitle)).topLeft();
    for (int index = 0; index < 7; ++index) {
        const QRect icon(origin + leftMenuButton(index) + QPoint(-42, -12), QSize(24, 24));
        WAIT_UNTIL(colouredAt(icon), pageTimeout, u"no icon on left-menu button %1"_s.arg(index));
    }

    WAIT_UNTIL(!m_server.requestsTo(u"/App/ClientDefault.aspx"_s).isEmpty(), pageTimeout,
               u"the start page was not loaded"_s);
    const ReceivedRequest start = m_server.requestsTo(u"/App/ClientDefault.aspx"_s).first();
    QVERIFY2(!bearerOf(start).isEmpty(), qPrintable(at(u"the start page came without a bearer token"_s)));
    WAIT_UNTIL(m_server.beacons().contains(u"ready"_s), pageTimeout, u"no ready beacon"_s);
    WAIT_UNTIL(attachPage(), pageTimeout, u"no DevTools page for the start page"_s);
    WAIT_UNTIL(page(u"document.body.dataset.clientReady"_s).toString() == u"1", pageTimeout,
               u"the page did not see verdoClientReady: "_s + m_page.lastError());
    QCOMPARE(page(u"typeof window.vdClient.setSelectedAccount"_s).toString(), u"function"_s);
    // Signed in and with a page on the screen, the engine still keeps to the program's own folders.
    const QString dataFolder = m_client.homeDir() + u"/.local/share/VerdoClientAcc"_s;
    QVERIFY2(!QFileInfo::exists(dataFolder), qPrintable(at(u"the session wrote into "_s + dataFolder)));
}

void TestE2e::stage04_leftMenuOpensTab()
{
    const qsizetype mark = m_server.requests().size();
    QVERIFY2(clickIn(mainTitle, leftMenuButton(2)), qPrintable(at(m_clickError)));
    WAIT_UNTIL(
        page(u"[...document.querySelectorAll('#tabStrip .tab')].some(t => t.dataset.title === '报表')"_s).toBool(),
        pageTimeout, u"no 报表 tab in the page"_s);
    WAIT_UNTIL(!requestsSince(mark, u"/Reports/Report.aspx"_s).isEmpty(), pageTimeout,
               u"the tab's page was not requested"_s);
    const ReceivedRequest report = requestsSince(mark, u"/Reports/Report.aspx"_s).first();
    QCOMPARE(report.queryValue(u"type"_s), u"balance"_s);
    QVERIFY2(!report.queryValue(u"appasid"_s).isEmpty(), qPrintable(at(u"no appasid on the tab's page"_s)));
    QVERIFY2(!bearerOf(report).isEmpty(), qPrintable(at(u"the tab's page came without a bearer token"_s)));
}

void TestE2e::stage05_settingsMenuOpensEntryTab()
{
    const qsizetype mark = m_server.requests().size();
    QVERIFY2(chooseFromMenu(titleButton(3), 1, 4), qPrintable(at(u"no settings menu: "_s + Xdo::lastError())));
    WAIT_UNTIL(page(u"[...document.querySelectorAll('#tabStrip .tab')].some(t => t.dataset.title === '分录大全' && "
                    "t.dataset.url.includes('/MasterPages/AccountingEntry.html?1&appasid='))"_s)
                   .toBool(),
               pageTimeout, u"no 分录大全 tab in the page"_s);
    WAIT_UNTIL(!requestsSince(mark, u"/MasterPages/AccountingEntry.html"_s).isEmpty(), pageTimeout,
               u"the entry page was not requested"_s);
    QVERIFY(requestsSince(mark, u"/MasterPages/AccountingEntry.html"_s).first().query.startsWith(u"1&appasid="_s));
}

void TestE2e::stage06_pageSwitchesAccountSet()
{
    const qsizetype mark = m_server.requests().size();
    page(u"vdClient.setSelectedAccount('7')"_s);
    QVERIFY2(m_page.lastError().isEmpty(), qPrintable(at(m_page.lastError())));
    WAIT_UNTIL(!requestsSince(mark, u"/masterpages/services/AccountSetSwitching.ashx"_s).isEmpty(), pageTimeout,
               u"no account-set switch"_s);
    QCOMPARE(
        requestsSince(mark, u"/masterpages/services/AccountSetSwitching.ashx"_s).first().formFields().value(u"AS_ID"_s),
        u"7"_s);
    for (const QString &path : {u"/App/ClientDefault.aspx"_s, u"/app/services/GetAccountSetMenu.ashx"_s,
                                u"/masterpages/services/GetAccountList.ashx"_s}) {
        WAIT_UNTIL(!requestsSince(mark, path).isEmpty(), pageTimeout,
                   u"not requested again after the switch: "_s + path);
    }
    // The reloaded start page belongs to the new set.
    WAIT_UNTIL(page(u"document.getElementById('accountSet').textContent"_s).toString() == u"演示公司账套"_s,
               pageTimeout, u"the start page does not show set 7"_s);
    WAIT_UNTIL(page(u"document.body.dataset.clientReady"_s).toString() == u"1", pageTimeout,
               u"the reloaded page did not see verdoClientReady"_s);
}

void TestE2e::stage07_downloadIntoChosenFolder()
{
    QVERIFY(m_downloads.isValid());
    const QString target = m_downloads.path() + u"/ledger-saved.dat"_s;
    QVERIFY2(clickIn(mainTitle, leftMenuButton(6)), qPrintable(at(m_clickError)));
    const QString link = u"(() => { const f = document.querySelector('iframe[data-title=\"导出\"]');"
                         " const a = f && f.contentDocument && f.contentDocument.getElementById('downloadSized');"
                         " if (!a) return false; a.click(); return true; })()"_s;
    WAIT_UNTIL(page(link).toBool(), pageTimeout, u"no 导出 tab with its download link"_s);
    WAIT_UNTIL(shows(u"^另存为$"_s), pageTimeout, u"no 另存为 dialog"_s);
    // The keys go to the dialog once it has the focus; its file name field has it and holds the proposed name.
    WAIT_UNTIL(Xdo::focusedWindow() == window(u"^另存为$"_s), pageTimeout, u"the 另存为 dialog has no focus"_s);
    screenshot(u"07-save-as"_s);
    QVERIFY2(Xdo::key(u"ctrl+a"_s), qPrintable(at(Xdo::lastError())));
    QVERIFY(Xdo::typeText(target));
    QVERIFY(Xdo::key(u"Return"_s));
    WAIT_UNTIL(lacks(u"^另存为$"_s), pageTimeout, u"the 另存为 dialog stays"_s);

    // The file the sandbox serves, fetched here for comparison.
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    QNetworkReply *reply = manager.get(QNetworkRequest(m_server.baseUrl().resolved(u"/Downloads/ledger-2024.dat"_s)));
    WAIT_UNTIL(reply->isFinished(), pageTimeout, u"the sandbox did not serve the file"_s);
    const QByteArray expected = reply->readAll();
    reply->deleteLater();
    QCOMPARE(expected.size(), 3 * 1024 * 1024);

    WAIT_UNTIL(QFileInfo(target).size() == expected.size(), pageTimeout,
               u"the download did not complete into "_s + target);
    QFile saved(target);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY2(saved.readAll() == expected, qPrintable(at(u"the saved file differs from the served one"_s)));
    WAIT_UNTIL(shows(u"^下载列表$"_s), pageTimeout, u"no download list"_s);
    // The list opens over the main window's corner; the user drags it aside.
    QVERIFY(Xdo::move(window(u"^下载列表$"_s), QPoint(1190, 760)));
}

void TestE2e::stage08_tokenRefreshWhilePageLoads()
{
    const QString reportStatus = u"(() => { const f = document.querySelector('iframe[data-title=\"试算平衡表\"]');"
                                 " const s = f && f.contentDocument && f.contentDocument.getElementById('loadStatus');"
                                 " return s ? s.dataset.status + '/' + s.dataset.serial : ''; })()"_s;
    const QString reportData = u"/Reports/services/GetReportData.ashx"_s;
    page(u"vdClient.createNewTab('试算平衡表', '/Reports/Report.aspx?type=T&auto=1')"_s);
    WAIT_UNTIL(page(reportStatus).toString().startsWith(u"200/"_s), pageTimeout,
               u"the report did not load: "_s + page(reportStatus).toString());

    // The sandbox's own refresh replies, several since sign-in.
    WAIT_UNTIL(tokenGrants(u"refresh_token"_s).size() >= 2, 3 * refreshInterval, u"fewer than two refresh grants"_s);

    // Two refreshes answered with tokens the test knows: the program must send the newest refresh token and
    // put the newest access token on the page's data requests.
    const auto mint = [this](int expiresIn) {
        m_server.setTokenLifetime(120); // outlives the stage, whatever the reply says
        const TokenPair pair = m_server.issueTokens(mobile).value_or(TokenPair());
        m_server.setTokenLifetime(tokenLifetime);
        m_secrets << pair.accessToken << pair.refreshToken;
        const QJsonObject reply{{u"access_token"_s, pair.accessToken},
                                {u"refresh_token"_s, pair.refreshToken},
                                {u"expires_in"_s, expiresIn},
                                {u"token_type"_s, u"bearer"_s}};
        m_server.queueFault(u"/v2/oauth/token"_s, Fault::reply(200, QJsonDocument(reply).toJson()));
        return pair;
    };
    const auto nextRefresh = [this] {
        const qsizetype before = tokenGrants(u"refresh_token"_s).size();
        return QTest::qWaitFor([&] { return tokenGrants(u"refresh_token"_s).size() > before; }, 2 * refreshInterval);
    };
    QVERIFY2(nextRefresh(), qPrintable(at(u"the token is no longer refreshed"_s)));
    const TokenPair first = mint(tokenLifetime);
    QVERIFY(!first.accessToken.isEmpty());
    QVERIFY2(nextRefresh(), qPrintable(at(u"the token is no longer refreshed"_s)));
    const TokenPair second = mint(30);
    QVERIFY2(nextRefresh(), qPrintable(at(u"the token is no longer refreshed"_s)));
    QCOMPARE(tokenGrants(u"refresh_token"_s).last().formFields().value(u"refresh_token"_s), first.refreshToken);

    const qsizetype delivered = m_server.requests().size();
    WAIT_UNTIL(requestsSince(delivered, reportData).size() >= 2, pageTimeout, u"the page stopped loading its data"_s);
    QCOMPARE(bearerOf(requestsSince(delivered, reportData).at(1)), second.accessToken);
    QVERIFY2(page(reportStatus).toString().startsWith(u"200/"_s),
             qPrintable(at(u"the report's last load failed: "_s + page(reportStatus).toString())));
}

void TestE2e::stage09_closeHidesToTray()
{
    // The tray comes after the screenshots of the earlier stages, which are cut to the window's size.
    m_tray = std::make_unique<TrayHost>();
    QVERIFY2(m_tray->isReady(), "no tray host (trayer)");
    QVERIFY2(clickIn(mainTitle, titleButton(0)), qPrintable(at(m_clickError)));
    WAIT_UNTIL(lacks(mainTitle), pageTimeout, u"the main window is still visible"_s);
    QVERIFY2(m_running->state() == QProcess::Running, qPrintable(at(u"the program ended"_s)));
}

void TestE2e::stage10_secondStartShowsWindow()
{
    QProcess *second = m_client.start();
    WAIT_UNTIL(second->state() == QProcess::NotRunning, 20000, u"the second copy keeps running"_s);
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    WAIT_UNTIL(shows(mainTitle), pageTimeout, u"the window did not come back"_s);
    QVERIFY(m_running->state() == QProcess::Running);
}

void TestE2e::stage11_settingsTurnOnAutoLogin()
{
    turnOnAutoLogin();
}

void TestE2e::turnOnAutoLogin()
{
    QVERIFY2(chooseFromMenu(titleButton(3), 0, 4), qPrintable(at(u"no settings menu: "_s + Xdo::lastError())));
    WAIT_UNTIL(shows(u"^设置$"_s), pageTimeout, u"no settings dialog"_s);
    QTest::qWait(300);
    QVERIFY2(clickIn(u"^设置$"_s, autoLoginBox), qPrintable(at(m_clickError)));
    screenshot(u"11-settings-dialog"_s);
    QVERIFY2(clickIn(u"^设置$"_s, settingsOk), qPrintable(at(m_clickError)));
    WAIT_UNTIL(lacks(u"^设置$"_s), pageTimeout, u"the settings dialog stays"_s);
    WAIT_UNTIL(settings().value(u"isautologin"_s).toInt() == 1, 5000, u"auto-login was not saved"_s);
}

void TestE2e::stage12_signOutReturnsToTheLoginDialog()
{
    m_page.detach();
    const qsizetype grants = tokenGrants(u"password"_s).size();
    QVERIFY2(chooseFromMenu(userName, 1, 3), qPrintable(at(u"no user menu: "_s + Xdo::lastError())));
    WAIT_UNTIL(lacks(mainTitle), pageTimeout, u"the main window stays"_s);
    WAIT_UNTIL(shows(loginTitle), pageTimeout, u"no login dialog after signing out"_s);
    QVERIFY2(m_running->state() == QProcess::Running, qPrintable(at(u"the program ended"_s)));

    // Nothing signs this user in by itself any more: automatic sign-in is off and the password forgotten; the
    // name and the choice to remember stay.
    const QJsonObject stored = settings();
    QCOMPARE(stored.value(u"isautologin"_s).toInt(), 0);
    QCOMPARE(stored.value(u"p"_s).toString(), QString());
    QCOMPARE(stored.value(u"u"_s).toString(), mobile);
    QTest::qWait(1000);
    QCOMPARE(tokenGrants(u"password"_s).size(), grants);
    screenshot(u"12-signed-out"_s);

    // The password page waits with the user's name: the password is all there is to type.
    QVERIFY2(clickIn(loginTitle, passwordField), qPrintable(at(m_clickError)));
    QVERIFY(Xdo::typeText(password));
    QVERIFY2(clickIn(loginTitle, signIn), qPrintable(at(m_clickError)));
    WAIT_UNTIL(tokenGrants(u"password"_s).size() > grants, pageTimeout, u"no password grant"_s);
    QCOMPARE(tokenGrants(u"password"_s).last().formFields().value(u"username"_s), mobile);
    WAIT_UNTIL(shows(mainTitle), pageTimeout, u"no main window"_s);
    WAIT_UNTIL(page(u"document.body.dataset.clientReady"_s).toString() == u"1", pageTimeout,
               u"the page did not see verdoClientReady"_s);
    WAIT_UNTIL(!settings().value(u"p"_s).toString().isEmpty(), pageTimeout, u"the password is not remembered"_s);
}

void TestE2e::stage13_autoLoginTurnedOnAgain()
{
    turnOnAutoLogin();
}

void TestE2e::stage14_noRefusalNoSecret()
{
    // No page or data request of the day was refused for its token (the sandbox logs each reply's status).
    QStringList answered;
    QStringList refused;
    for (const QString &line : m_sandboxLog->lines()) {
        if (line.endsWith(u"-> 200"_s))
            answered << line;
        if (line.endsWith(u"-> 401"_s))
            refused << line;
    }
    QVERIFY2(!answered.isEmpty(), qPrintable(at(u"the sandbox's request log was not captured"_s)));
    QVERIFY2(refused.isEmpty(), qPrintable(at(u"refused: "_s + refused.join(u"; "_s))));

    // Every secret of the day: the password, the tokens the program sent and the ones the test handed out.
    for (const ReceivedRequest &request : m_server.requests()) {
        if (const QString token = bearerOf(request); !token.isEmpty())
            m_secrets << token;
        if (const QString token = request.formFields().value(u"refresh_token"_s); !token.isEmpty())
            m_secrets << token;
    }
    const QByteArray log = m_client.log();
    QFile stored(m_client.settingsFile());
    QVERIFY(stored.open(QIODevice::ReadOnly));
    const QByteArray settingsText = stored.readAll();
    for (const QString &secret : std::as_const(m_secrets)) {
        QVERIFY2(!log.contains(secret.toUtf8()), qPrintable(at(u"a secret in the program's output"_s)));
        QVERIFY2(!settingsText.contains(secret.toUtf8()), qPrintable(at(u"a secret in the settings file"_s)));
    }
}

void TestE2e::refuseRefreshesUntilTheSessionEnds()
{
    // The server refuses the refresh token three times in a row: the session is over.
    const QJsonObject refused{{u"error"_s, u"invalid_grant"_s}};
    Fault refusal = Fault::reply(400, QJsonDocument(refused).toJson());
    refusal.times = 3;
    m_page.detach();
    m_server.queueFault(u"/v2/oauth/token"_s, refusal);
    const qsizetype refreshes = tokenGrants(u"refresh_token"_s).size();
    const qsizetype ends = m_client.log().count("session ended by the server");
    WAIT_UNTIL(tokenGrants(u"refresh_token"_s).size() >= refreshes + 3, 6 * refreshInterval,
               u"fewer than three refresh grants"_s);
    // Told by the program's log: with automatic sign-in the window may be gone and back between two looks.
    WAIT_UNTIL(m_client.log().count("session ended by the server") > ends, pageTimeout,
               u"the session did not end"_s);
}

void TestE2e::stage15_refusedRefreshesEndTheSession()
{
    const qsizetype passwordGrants = tokenGrants(u"password"_s).size();
    refuseRefreshesUntilTheSessionEnds();
    QVERIFY2(m_client.log().contains("session ended by the server"),
             qPrintable(at(u"the program did not say why the session ended"_s)));
    // Automatic sign-in is on and the password remembered: the program signs in once more by itself.
    WAIT_UNTIL(tokenGrants(u"password"_s).size() > passwordGrants, pageTimeout, u"no new sign-in"_s);
    WAIT_UNTIL(shows(mainTitle), pageTimeout, u"the main window did not come back"_s);
    QVERIFY2(m_running->state() == QProcess::Running, qPrintable(at(u"the program ended"_s)));
    WAIT_UNTIL(page(u"document.body.dataset.clientReady"_s).toString() == u"1", pageTimeout,
               u"the page did not see verdoClientReady"_s);
}

void TestE2e::stage16_theSecondEndWaitsForTheUser()
{
    const qsizetype passwordGrants = tokenGrants(u"password"_s).size();
    refuseRefreshesUntilTheSessionEnds();
    WAIT_UNTIL(shows(loginTitle), pageTimeout, u"no login dialog after the session ended"_s);
    screenshot(u"16-session-ended"_s);
    // The session that signed in by itself ended too: this time the dialog waits for the user.
    QTest::qWait(3000);
    QCOMPARE(tokenGrants(u"password"_s).size(), passwordGrants);
    QVERIFY(shows(loginTitle));
    QVERIFY2(m_running->state() == QProcess::Running, qPrintable(at(u"the program ended"_s)));
}

// The desktop ends the program (a logout, a shutdown): it ends as its "退出" does.
void TestE2e::terminate()
{
    m_page.detach();
    QVERIFY(::kill(pid_t(m_running->processId()), SIGTERM) == 0);
    WAIT_UNTIL(m_running->state() == QProcess::NotRunning, pageTimeout, u"the program did not end on SIGTERM"_s);
    QCOMPARE(m_running->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_running->exitCode(), 0);
}

// The top left corner of the window's frame in the place file the program saves (QWidget::saveGeometry's data:
// a magic number, two version numbers, then the frame as a QRect); nothing while there is none.
static std::optional<QPoint> savedTopLeft(const QString &placeFile)
{
    const QByteArray geometry = QSettings(placeFile, QSettings::IniFormat).value(u"geometry"_s).toByteArray();
    QDataStream in(geometry);
    quint32 magic = 0;
    quint16 major = 0;
    quint16 minor = 0;
    QRect frame;
    in >> magic >> major >> minor >> frame;
    if (in.status() != QDataStream::Ok || magic != 0x1D9D0CB)
        return std::nullopt;
    return frame.topLeft();
}

void TestE2e::stage17_terminationKeepsThePlace()
{
    // What the day's last stages left queued would end the next sessions.
    m_server.clearFaults();
    terminate();
    if (QTest::currentTestFailed())
        return;
    // Automatic sign-in is on and the password kept: each start comes back to the main window by itself.
    m_running = m_client.start();
    WAIT_UNTIL(shows(mainTitle), startTimeout, u"no main window after a start"_s);
    const QPoint moved(93, 71);
    const QString place = m_client.homeDir() + u"/.local/state/VerdoClientAcc/mainwindow.ini"_s;
    // Asked again while the window is still being put up.
    WAIT_UNTIL(Xdo::move(window(mainTitle), moved) && Xdo::geometry(window(mainTitle)).topLeft() == moved, pageTimeout,
               u"the window did not move: "_s + Xdo::lastError());
    // The program has learnt of the move once it saves the moved place (a moment after the move settles; a save
    // of the place it was put up at may come first); a signal that came before would end it with that place. A
    // move made while the window was being mapped can be undone by the mapping's own placement: moved again then.
    WAIT_UNTIL((Xdo::geometry(window(mainTitle)).topLeft() == moved || Xdo::move(window(mainTitle), moved))
                   && savedTopLeft(place) == moved,
               pageTimeout, u"the window's moved place was not saved"_s);
    terminate();
    if (QTest::currentTestFailed())
        return;
    m_running = m_client.start();
    WAIT_UNTIL(shows(mainTitle), startTimeout, u"no main window after a start"_s);
    WAIT_UNTIL(Xdo::geometry(window(mainTitle)).topLeft() == moved, pageTimeout,
               u"the window is not where it was moved to"_s);
}

QTEST_MAIN(TestE2e)
#include "tst_e2e.moc"
