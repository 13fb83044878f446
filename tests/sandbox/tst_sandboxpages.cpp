/*
 * Loads the sandbox's start page and account-set page in a real web engine and checks them by
 * running JavaScript in the page. Every test starts with a new server, profile and page from
 * init(). Calls then go in one order: installFakeBridge() if the test plays the client, load()
 * with a token in the query, then js() to act on the page or read its state. What the page sends
 * back is read from the server object, through its beacons and request log.
 */
#include "sandboxserver.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace {

// Stands in for the client's page-side bridge: listeners are kept so the test can announce
// "verdoClientReady" itself, and vdClient records the calls it gets.
const char fakeBridge[] = R"(
window.QCefClient = {
    listeners: {},
    addEventListener: function (name, listener) { (this.listeners[name] = this.listeners[name] || []).push(listener); }
};
window.announceClient = function () {
    window.vdCalls = [];
    window.vdClient = { init: function () { window.vdCalls.push("init"); } };
    (QCefClient.listeners["verdoClientReady"] || []).forEach(function (l) { l({}); });
};
)";

} // namespace

// The sandbox's start page and account-set page as a browser runs them, without the client.
class TestSandboxPages : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startPageOpensFocusesAndClosesTabs();
    void startPageBeaconsReadyAndShowsTheAppMessage();
    void accountSetPageCreatesSetAndCallsInit();

private:
    void installFakeBridge();
    bool load(const QString &pathAndQuery);
    QVariant js(const QString &code);
    // Gives the query part for load(), with a token taken straight from the server instead of
    // through a sign-in. The number picks the user the page is shown to.
    QString tokenQuery(const QString &mobile = "13800000000");

    std::unique_ptr<SandboxServer> m_server;
    std::unique_ptr<QWebEngineProfile> m_profile; // off the record, one per test
    std::unique_ptr<QWebEnginePage> m_page;
};

void TestSandboxPages::init()
{
    m_server = std::make_unique<SandboxServer>();
    QVERIFY(m_server->listen());
    m_profile = std::make_unique<QWebEngineProfile>();
    // The page only borrows the profile, so the profile has to outlive it.
    m_page = std::make_unique<QWebEnginePage>(m_profile.get());
}

void TestSandboxPages::cleanup()
{
    // Reverse order of init(): the page goes before the profile it uses, and the server goes last
    // so that it is there as long as the page is.
    m_page.reset();
    m_profile.reset();
    m_server.reset();
}

// Has to run before load(): a script added later would miss the creation of the document.
void TestSandboxPages::installFakeBridge()
{
    QWebEngineScript script;
    script.setSourceCode(fakeBridge);
    // At document creation the bridge exists before the page's own scripts run, so they find
    // QCefClient when they register their listeners.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    // Other script worlds have their own JavaScript objects; the page would not see
    // window.QCefClient there.
    script.setWorldId(QWebEngineScript::MainWorld);
    m_page->scripts().insert(script);
}

// Returns false both when the page reports a failed load and when 30 seconds pass. The check on
// wait() comes first because first() needs a recorded signal.
bool TestSandboxPages::load(const QString &pathAndQuery)
{
    QSignalSpy finished(m_page.get(), &QWebEnginePage::loadFinished);
    m_page->load(QUrl(m_server->baseUrl().toString() + pathAndQuery));
    return finished.wait(30000) && finished.first().first().toBool();
}

// Makes the asynchronous runJavaScript() look synchronous by running the event loop until the
// callback arrives. A timeout gives an invalid QVariant, which reads as "", 0 or false. Calls made
// for their effect also go through here, so the next query sees the result.
QVariant TestSandboxPages::js(const QString &code)
{
    QVariant result;
    bool done = false;
    m_page->runJavaScript(code, [&](const QVariant &value) {
        result = value;
        done = true;
    });
    return QTest::qWaitFor([&] { return done; }, 30000) ? result : QVariant();
}

QString TestSandboxPages::tokenQuery(const QString &mobile)
{
    return "access_token=" + m_server->issueTokens(mobile).value_or(TokenPair()).accessToken;
}

void TestSandboxPages::startPageOpensFocusesAndClosesTabs()
{
    QVERIFY(load("/App/ClientDefault.aspx?" + tokenQuery()));
    // Flattens the tab strip to one text, "title|url|active" for each tab joined by ";", so that
    // one comparison covers order, addresses and focus.
    const QString tabs = "Array.from(document.querySelectorAll('#tabStrip .tab')).map(function (t) {"
                         " return t.dataset.title + '|' + t.dataset.url + '|' + t.dataset.active; }).join(';')";
    QCOMPARE(js(tabs).toString(), "首页|/App/Home.aspx|1");

    const QString entry = m_server->baseUrl().toString() + "/MasterPages/AccountingEntry.html?1&appasid=QQ==";
    // The same title and address twice: the second call must find the first tab, so the list below
    // has two entries, not three.
    js(QStringLiteral("createNewTab('录凭证', '%1'); createNewTab('录凭证', '%1');").arg(entry));
    QCOMPARE(js(tabs).toString(), QStringLiteral("首页|/App/Home.aspx|0;录凭证|%1|1").arg(entry));

    // Same title, other address: another tab. Going back to the first focuses it.
    js("createNewTab('录凭证', '/MasterPages/AccountingEntry.html?id=2'); createNewTab('首页', "
       "'/App/Home.aspx');");
    // Home, the entry page and its "id=2" sibling. Reopening Home added none.
    QCOMPARE(js("document.querySelectorAll('#tabStrip .tab').length").toInt(), 3);
    QCOMPARE(js("document.querySelector('#tabStrip .tab.active').dataset.title").toString(), "首页");

    // Two tabs share this title, so the address decides which one closes. Home had the focus and
    // keeps it.
    js(QStringLiteral("closeByUrl('录凭证', '%1')").arg(entry));
    QCOMPARE(js(tabs).toString(), "首页|/App/Home.aspx|1;录凭证|/MasterPages/AccountingEntry.html?id=2|0");

    // Texts arrive unchanged, quotes and backslashes included.
    js(R"(createNewTab('it\'s \\ "x"', '/Voucher/VoucherList.aspx'))");
    QCOMPARE(js("document.querySelector('#tabStrip .tab.active').dataset.title").toString(), R"(it's \ "x")");
    QCOMPARE(js("document.querySelector('#frames iframe.active').dataset.url").toString(), "/Voucher/VoucherList.aspx");
    // A plain browser has no interceptor: the tab's frame carries the page's token.
    QVERIFY(js("document.querySelector('#frames iframe.active').src").toString().contains("access_token="));
}

void TestSandboxPages::startPageBeaconsReadyAndShowsTheAppMessage()
{
    installFakeBridge();
    QVERIFY(load("/App/ClientDefault.aspx?" + tokenQuery()));
    // The beacon is a request of its own and may come after loadFinished, hence the polling. It
    // comes before announceClient(), so the page does not wait for the client to send it.
    QTRY_VERIFY_WITH_TIMEOUT(m_server->beacons().contains("ready"), 30000);

    QCOMPARE(js("document.body.dataset.clientReady").toString(), "0");
    js("announceClient()");
    // announceClient() calls the listeners directly, so the change is there as soon as js()
    // returns.
    QCOMPARE(js("document.body.dataset.clientReady").toString(), "1");

    QCOMPARE(js("document.getElementById('appMessage').hidden").toBool(), true);
    js("global_AppMessage('提示', '请创建账套后使用此功能哦~')");
    QCOMPARE(js("document.getElementById('appMessage').hidden").toBool(), false);
    QCOMPARE(js("document.getElementById('appMessage').dataset.title").toString(), "提示");
    QCOMPARE(js("document.getElementById('appMessageText').textContent").toString(), "请创建账套后使用此功能哦~");
}

void TestSandboxPages::accountSetPageCreatesSetAndCallsInit()
{
    installFakeBridge();
    QVERIFY(load("/Settings/AccountSets1.aspx?" + tokenQuery("13900000000")));
    // announceClient() has to come first, since it creates vdClient and vdCalls, which the page's
    // work after the click relies on.
    js("announceClient(); document.getElementById('asName').value = '新公司'; "
       "document.getElementById('createAccountSet').click();");
    // The set is created by a request, so init() comes some time after the click. Joining the
    // calls also counts them: two would read "init,init".
    QTRY_COMPARE_WITH_TIMEOUT(js("window.vdCalls.join(',')").toString(), "init", 30000);
    QVERIFY(js("document.getElementById('createStatus').textContent").toString().contains("新公司"));

    const QList<ReceivedRequest> created = m_server->requestsTo("/Settings/services/CreateAccountSet.ashx");
    QCOMPARE(created.size(), 1);
    QCOMPARE(created.first().formFields().value("ASName"), "新公司");
}

int main(int argc, char *argv[])
{
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1"); // Chromium's own sandbox cannot run as root
    // Qt reads this attribute when the application object is created, so it has to be set before
    // that; the web engine needs the shared contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);
    TestSandboxPages test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sandboxpages.moc"
