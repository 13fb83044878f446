/*
 * Runs BrowserView with the real Chromium engine against a small HTTP server on the loopback
 * address. The pages are registered and the engine settings recorded once, before the first view
 * exists. Each test then creates an ObservedView, which turns the view's callbacks into lists,
 * loads a page and waits until the lists show what it expects. What the server received is
 * collected in m_served, which outlives the single test: tests therefore clear it, read its last
 * entry or rely on a path never having been asked for.
 */
#include "browsersettings.h"
#include "browserview.h"
#include "downloaditem.h"
#include "pageevent.h"
#include <QWebEngineUrlRequestInfo>

#include <QDir>
#include <QFileInfo>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <memory>
#include <type_traits>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// Chromium starts with the first view; its first page can take a while under Xvfb.
constexpr int loadTimeout = 30000;
// 6291579 bytes: large enough to arrive in many pieces, and not a round number, so a size rounded
// to whole blocks would not match.
constexpr qint64 downloadSize = 6 * 1024 * 1024 + 123;

// One call from page script to the program. Frame 0 is the main frame; the tests expect another
// number for a call from an embedded frame.
struct Invocation
{
    int browserId;
    int frameId;
    QString method;
    QVariantList arguments;
    QUrl frameUrl;
};

// One navigation the view was asked about, whether it was then allowed or refused.
struct Navigation
{
    QUrl url;
    bool isMainFrame;
    bool isRedirect;
};

// Records every notification of the view so that tests can wait for them.
class ObservedView : public BrowserView
{
public:
    using BrowserView::BrowserView;

    QStringList loadEvents;
    QList<Invocation> invocations;
    QList<Navigation> navigations;
    QStringList urlRequests;
    QList<QPoint> contextMenus;
    QList<DownloadItem *> downloads;
    QList<int> downloadStates; // at every updated() of any item
    // Navigations to exactly this path are refused. Left empty it matches none of the addresses
    // loaded here, as each has a path.
    QString blockedPath;
    // While this is empty, onBeforeDownload sets no path, and the download is expected to be
    // cancelled.
    QString downloadTarget;

    // Returns copies, so a result does not grow when later calls arrive; waiting tests must ask
    // again each time.
    QList<Invocation> invocationsOf(const QString &method) const
    {
        QList<Invocation> found;
        for (const Invocation &invocation : invocations) {
            if (invocation.method == method)
                found.append(invocation);
        }
        return found;
    }

    // Looks at the last event only. An old "state 0" would pass as well, so the list has to be
    // cleared before a new load is waited for.
    bool loadsFinished() const { return !loadEvents.isEmpty() && loadEvents.constLast() == "state 0"; }

protected:
    void onLoadingStateChanged(bool isLoading, bool, bool) override
    {
        // The bool is written as a number, which gives "state 1" and "state 0".
        loadEvents.append(QStringLiteral("state %1").arg(isLoading));
    }
    void onLoadStart() override { loadEvents.append(QStringLiteral("start")); }
    void onLoadEnd(int httpStatusCode) override { loadEvents.append(QStringLiteral("end %1").arg(httpStatusCode)); }
    void onLoadError(int errorCode, const QString &, const QString &) override
    {
        loadEvents.append(QStringLiteral("error %1").arg(errorCode));
    }
    void onClientLinkRequest(const QString &url) override { urlRequests.append(url); }
    void onInvokeMethodNotify(int browserId, int frameId, const QString &method, const QVariantList &arguments) override
    {
        // The frame's address is asked for here, while its call is being delivered, and stored
        // with the call.
        invocations.append({browserId, frameId, method, arguments, invokingFrameUrl()});
    }
    void onBeforeDownload(DownloadItem *item) override
    {
        downloads.append(item);
        // Connected before a path is set, so that state changes caused by setting it are recorded
        // too. The view is the context object, so the connection ends with it.
        connect(item, &DownloadItem::updated, this, [this, item] { downloadStates.append(item->GetState()); });
        if (!downloadTarget.isEmpty())
            item->SetPath(downloadTarget);
    }
    bool onBeforeBrowse(const QUrl &url, bool isMainFrame, bool, bool isRedirect) override
    {
        // Recorded before the answer is given, so refused navigations are in the list as well.
        navigations.append({url, isMainFrame, isRedirect});
        return url.path() != blockedPath;
    }
    // The base class is not called: the event is only noted.
    void contextMenuEvent(QContextMenuEvent *event) override { contextMenus.append(event->pos()); }
};

struct SeenRequest
{
    QString url;
    QString firstPartyUrl;
    QString method;
    bool mainFrame;
    bool subFrame;
    bool onGuiThread;
};

// Notes each request it is shown, adds a header to it and sends /old on to /echo. The view gets
// only a pointer to it, so it has to live as long as it is set there.
class HeaderInterceptor : public QWebEngineUrlRequestInterceptor
{
public:
    QList<SeenRequest> seen;

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        // The values are copied out, because the info object is only lent for the duration of this
        // call.
        seen.append({info.requestUrl().toString(), info.firstPartyUrl().toString(),
                     QString::fromLatin1(info.requestMethod()),
                     info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame,
                     info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeSubFrame,
                     QThread::currentThread() == qApp->thread()});
        // The server stores this header, which proves that the change made here really went out.
        info.setHttpHeader("X-Verdo-Test", "added");
        if (info.requestUrl().path() == "/old")
            info.redirect(info.requestUrl().resolved(QUrl("/echo?from=old")));
    }

    // Gives the first request with this path, or null. The pointer leads into the list, so it must
    // not be used after another request may have been appended.
    const SeenRequest *find(const QString &path) const
    {
        for (const SeenRequest &request : seen) {
            if (QUrl(request.url).path() == path)
                return &request;
        }
        return nullptr;
    }
};

struct ServedRequest
{
    QString query;
    QByteArray userAgent;
    QByteArray acceptLanguage;
    QByteArray testHeader;
};

QHttpServerResponse html(const QString &body)
{
    return QHttpServerResponse("text/html", body.toUtf8());
}

// Qt HttpServer 6.8 takes a response's headers as QHttpHeaders, and listens through a QTcpServer of the caller's.
QHttpServerResponse withHeader(QHttpServerResponse response, const QByteArray &name, const QByteArray &value)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // setHeaders replaces the whole set, so the present headers are taken over first; otherwise
    // the content type would be lost.
    QHttpHeaders headers = response.headers();
    headers.append(name, value);
    response.setHeaders(std::move(headers));
#else
    response.setHeader(name, value);
#endif
    return response;
}

quint16 listenOnLoopback(QHttpServer &server)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // Port 0 lets the system choose a free port, so parallel runs do not collide. The listener is
    // a child of the server and is deleted with it. A return value of 0 means failure.
    auto *listener = new QTcpServer(&server);
    if (!listener->listen(QHostAddress::LocalHost, 0) || !server.bind(listener))
        return 0;
    return listener->serverPort();
#else
    return server.listen(QHostAddress::LocalHost, 0);
#endif
}

} // namespace

class TestBrowserLayer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void loadStartEndAndErrorAreReported_data();
    void loadStartEndAndErrorAreReported();
    void bridgeReachesViewFromPageAndFrames();
    void broadcastReachesListeners();
    void settingsReachTheEngine();
    void storageLivesApartFromTheCache();
    void interceptorSeesAndChangesRequests();
    void refusedBearerIsReported_data();
    void refusedBearerIsReported();
    void downloadIsSavedOrCancelledWhereTheViewSays_data();
    void downloadIsSavedOrCancelledWhereTheViewSays();
    void viewBlocksNavigationsAndTracksUserInput();

private:
    QString address(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path); }
    void record(const QString &path, const QHttpServerRequest &request);
    // A timeout ends only this helper, not the test that called it; the failure is recorded all
    // the same.
    static void loadAndWait(ObservedView &view, const QString &url);

    QTemporaryDir m_cacheDir;
    QTemporaryDir m_storageDir;
    QTemporaryDir m_downloadDir;
    QHttpServer m_server;
    quint16 m_port = 0;
    // Requests by path, oldest first. Only routes that call record() add to it.
    QHash<QString, QList<ServedRequest>> m_served;
};

void TestBrowserLayer::record(const QString &path, const QHttpServerRequest &request)
{
    m_served[path].append({request.query().toString(), request.value("User-Agent"), request.value("Accept-Language"),
                           request.value("X-Verdo-Test")});
}

void TestBrowserLayer::loadAndWait(ObservedView &view, const QString &url)
{
    // Without this the "state 0" of an earlier load would end the wait at once.
    view.loadEvents.clear();
    view.navigateToUrl(url);
    QTRY_VERIFY_WITH_TIMEOUT(view.loadsFinished(), loadTimeout);
}

void TestBrowserLayer::initTestCase()
{
    QVERIFY(m_cacheDir.isValid());
    QVERIFY(m_storageDir.isValid());
    QVERIFY(m_downloadDir.isValid());

    m_server.route("/plain", [] { return html("<p>plain</p>"); });
    // A page that keeps a cookie and an entry in its local storage.
    m_server.route("/store", [] {
        // Max-Age makes it a lasting cookie; a session cookie need not be written to disk, where
        // the storage test looks for it.
        return withHeader(html("<script>localStorage.setItem('kept', 'yes');</script><p>stored</p>"), "Set-Cookie",
                          "kept=yes; Max-Age=86400; Path=/");
    });
    m_server.route("/missing", [] {
        return QHttpServerResponse("text/html", "<p>gone</p>", QHttpServerResponse::StatusCode::NotFound);
    });
    // A page whose scripts use the bridge at once, with a same-origin and a cross-origin frame
    // (localhost and 127.0.0.1 are different origins).
    m_server.route("/page", [this] {
        // The port is filled in when the page is requested, not when the route is registered: at
        // that moment m_port is still 0. The listeners name themselves in their first argument,
        // and main-first also reports the type of window.injected.
        return html(QStringLiteral(R"(<!DOCTYPE html><html><head><script>
QCefClient.invokeMethod('early', typeof window.QCefClient, 2, true);
window.first = function (event) { QCefClient.invokeMethod('heard', 'main-first', event, typeof window.injected); };
window.second = function (event) { QCefClient.invokeMethod('heard', 'main-second', event); };
QCefClient.addEventListener('ping', first);
QCefClient.addEventListener('ping', second);
window.addEventListener('message', function (message) { QCefClient.invokeMethod('crossOrigin', message.data); });
</script></head><body>
<iframe src="/frame"></iframe><iframe src="http://localhost:%1/foreign"></iframe>
</body></html>)")
                        .arg(m_port));
    });
    m_server.route("/frame", [] {
        // The listener is added before fromFrame is called, so a test that has seen fromFrame
        // knows that this frame listens.
        return html(R"(<script>
QCefClient.addEventListener('ping', function (event) { QCefClient.invokeMethod('heard', 'frame', event); });
QCefClient.invokeMethod('fromFrame', typeof window.QCefClient);
</script>)");
    });
    // This frame is expected to have no bridge, so it tells its parent what it sees, and the
    // parent passes that on as crossOrigin.
    m_server.route("/foreign",
                   [] { return html("<script>parent.postMessage(typeof window.QCefClient, '*');</script>"); });
    m_server.route("/echo", [this](const QHttpServerRequest &request) {
        record("/echo", request);
        // The picture causes a second request from the same page, which lets a test compare a page
        // with its subresource.
        return html(R"(<img src="/pixel"><script>
QCefClient.invokeMethod('languages', Intl.DateTimeFormat().resolvedOptions().locale, navigator.language);
</script>)");
    });
    m_server.route("/pixel", [this](const QHttpServerRequest &request) {
        record("/pixel", request);
        return QHttpServerResponse("image/gif", QByteArray::fromBase64("R0lGODlhAQABAAAAACw="));
    });
    m_server.route("/download", [] {
        // The attachment header makes the engine download the reply instead of showing it, and
        // supplies the suggested file name.
        return withHeader(QHttpServerResponse("application/octet-stream", QByteArray(downloadSize, 'v')),
                          "Content-Disposition", "attachment; filename=\"payload.bin\"");
    });
    // A server's redirect to the path the navigation tests refuse.
    m_server.route("/hop", [] {
        return withHeader(QHttpServerResponse("text/plain", QByteArray(), QHttpServerResponse::StatusCode::Found),
                          "Location", "/blocked");
    });
    m_server.route("/blocked", [this](const QHttpServerRequest &request) {
        // Recorded so that a test can show that a refused request never came this far.
        record("/blocked", request);
        return html("<p>blocked</p>");
    });
    // A 401 with the challenge the query names.
    m_server.route("/challenge", [](const QHttpServerRequest &request) {
        // Undoes the percent-encoding with which the test packed the challenge into the address.
        return withHeader(QHttpServerResponse("text/plain", "refused", QHttpServerResponse::StatusCode::Unauthorized),
                          "WWW-Authenticate", request.query().queryItemValue("answer", QUrl::FullyDecoded).toLatin1());
    });
    m_server.route("/links", [] {
        // Without a margin, page and widget coordinates agree: the link covers y 0 to 100 and the
        // plain block y 100 to 200, both 200 wide. The clicks in the navigation test depend on
        // this.
        return html(R"(<body style="margin:0">
<a href="qcef://open/report" style="display:block;width:200px;height:100px;background:#c00"></a>
<div style="width:200px;height:100px;background:#00c"></div>
<iframe src="/frame"></iframe></body>)");
    });
    m_port = listenOnLoopback(m_server);
    QVERIFY(m_port != 0);

    // Recorded now, applied when the first view starts the engine; the missing paths must be ignored.
    BrowserSettings::setResourceDirectoryPath(m_cacheDir.filePath("missing/resources"));
    BrowserSettings::setLocalesDirectoryPath(m_cacheDir.filePath("missing/resources/locales"));
    BrowserSettings::setUserAgent("VerdoTest/1.0 (browser layer)");
    // The locale and the accepted languages differ on purpose of the check: if one were used in
    // place of the other, the comparison in settingsReachTheEngine would fail.
    BrowserSettings::setLocale("fr-FR");
    BrowserSettings::setAcceptLanguageList("de-CH,de");
    BrowserSettings::setCachePath(m_cacheDir.path());
    BrowserSettings::setStoragePath(m_storageDir.path());
}

void TestBrowserLayer::loadStartEndAndErrorAreReported_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QStringList>("events");

    // Listening for a moment yields a port that was free; once it is closed nobody answers there
    // and the connection is refused.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const QString refused = QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort());
    closed.close();

    QTest::newRow("ok") << address("/plain") << QStringList{"state 1", "start", "end 200", "state 0"};
    QTest::newRow("http 404") << address("/missing") << QStringList{"state 1", "start", "end 404", "state 0"};
    // A failed connection still ends its load: the error comes first, then an end with status 0
    // because there was no HTTP reply.
    QTest::newRow("connection refused") << refused
                                        << QStringList{"state 1", "start", "error -102", "end 0", "state 0"};
}

void TestBrowserLayer::loadStartEndAndErrorAreReported()
{
    QFETCH(QString, url);
    QFETCH(QStringList, events);

    ObservedView view;
    view.navigateToUrl(url);
    view.show();
    // The whole list is compared, so the order counts and a missing or doubled event fails.
    QTRY_COMPARE_WITH_TIMEOUT(view.loadEvents, events, loadTimeout);
    QCOMPARE(view.url(), QUrl(url));
}

void TestBrowserLayer::bridgeReachesViewFromPageAndFrames()
{
    ObservedView view;
    view.show();
    loadAndWait(view, address("/page"));
    // The frames make their calls on their own, and the load may be reported as finished before
    // these arrive.
    QTRY_VERIFY(!view.invocationsOf("fromFrame").isEmpty() && !view.invocationsOf("crossOrigin").isEmpty());

    // Called by the page's first script, before the channel was up: the call was queued, not lost.
    const QList<Invocation> early = view.invocationsOf("early");
    QCOMPARE(early.size(), 1);
    QCOMPARE(early[0].frameId, 0);
    QCOMPARE(early[0].frameUrl, QUrl(address("/page")));
    // Numbers from JavaScript arrive as double, hence 2.0 for the 2 in the page.
    QCOMPARE(early[0].arguments, (QVariantList{"object", 2.0, true}));

    const Invocation fromFrame = view.invocationsOf("fromFrame").constFirst();
    // Same view, other frame: the browser id agrees with that of the early call while the frame id
    // does not.
    QVERIFY(fromFrame.frameId != 0);
    QCOMPARE(fromFrame.browserId, early[0].browserId);
    QCOMPARE(fromFrame.frameUrl, QUrl(address("/frame")));
    QCOMPARE(fromFrame.arguments, QVariantList{"object"});

    QCOMPARE(view.invocationsOf("crossOrigin").constFirst().arguments, QVariantList{"undefined"});

    QVERIFY(view.runJavascript("QCefClient.invokeMethod('ran', 6 * 7, location.pathname)", "probe.js"));
    QTRY_COMPARE(view.invocationsOf("ran").size(), 1);
    // The script computes 6 * 7 in the page, so 42 shows that it ran there, and the path shows
    // that it ran in the main frame.
    QCOMPARE(view.invocationsOf("ran").constFirst().arguments, (QVariantList{42.0, "/page"}));
}

void TestBrowserLayer::broadcastReachesListeners()
{
    ObservedView view;
    view.show();
    loadAndWait(view, address("/page"));
    // From here on the frame's listener exists too; a broadcast sent earlier could miss it.
    QTRY_VERIFY(!view.invocationsOf("fromFrame").isEmpty());

    // The ready event of a bridge script follows the script itself: the listener must see what it defined.
    view.runJavascript("window.injected = 1;", "inject.js");
    PageEvent event("pingEvent");
    event.setIntProperty("count", 7);
    event.setDoubleProperty("ratio", 1.5);
    event.setStringProperty("text", "hello");
    event.setBoolProperty("flag", true);
    QVERIFY(view.broadcastEvent("ping", event));
    // Two listeners in the main page and one in the frame make three calls.
    QTRY_COMPARE(view.invocationsOf("heard").size(), 3);

    QStringList heardBy;
    for (const Invocation &heard : view.invocationsOf("heard")) {
        heardBy.append(heard.arguments.value(0).toString());
        const QVariantMap received = heard.arguments.value(1).toMap();
        QCOMPARE(received.value("count").toInt(), 7);
        QCOMPARE(received.value("ratio").toDouble(), 1.5);
        QCOMPARE(received.value("text").toString(), QString("hello"));
        QCOMPARE(received.value("flag").toBool(), true);
    }
    // Sorted, because this comparison is about who heard the event and not in which order.
    heardBy.sort();
    QCOMPARE(heardBy, (QStringList{"frame", "main-first", "main-second"}));
    // Only main-first passes a third argument, so its call also has to be the first to arrive.
    // "number" means that the injected script had run before the event was delivered.
    QCOMPARE(view.invocationsOf("heard").constFirst().arguments.value(2).toString(), QString("number"));

    // Drops the three earlier calls, so that only answers to the second broadcast are counted.
    view.invocations.clear();
    view.runJavascript("QCefClient.removeEventListener('ping', window.second);", "remove.js");
    view.broadcastEvent("ping", PageEvent("pingEvent"));
    // Calls reach the view in the order the page made them, so this one comes after every listener's.
    view.runJavascript("QCefClient.invokeMethod('barrier');", "barrier.js");
    QTRY_COMPARE(view.invocationsOf("barrier").size(), 1);
    heardBy.clear();
    for (const Invocation &heard : view.invocationsOf("heard"))
        heardBy.append(heard.arguments.value(0).toString());
    heardBy.sort();
    QCOMPARE(heardBy, (QStringList{"frame", "main-first"}));
}

void TestBrowserLayer::settingsReachTheEngine()
{
    ObservedView view;
    view.show();
    loadAndWait(view, address("/echo"));
    QTRY_COMPARE(view.invocationsOf("languages").size(), 1);

    // Other tests load /echo as well, so the newest entry is the one that belongs to this view.
    const ServedRequest served = m_served.value("/echo").constLast();
    QCOMPARE(served.userAgent, QByteArray("VerdoTest/1.0 (browser layer)"));
    // Only the start is compared, since the engine may add further languages and quality values.
    QVERIFY2(served.acceptLanguage.startsWith("de-CH"), served.acceptLanguage);
    // The locale decides how the page formats dates, the accepted languages what
    // navigator.language says.
    QCOMPARE(view.invocationsOf("languages").constFirst().arguments, (QVariantList{"fr-FR", "de-CH"}));
    QTRY_VERIFY(QFileInfo(m_cacheDir.filePath("Cache")).isDir());
#ifdef Q_OS_UNIX
    // Chromium does not start as root with its sandbox on, so the variable must have been set by
    // the time the engine runs.
    if (geteuid() == 0)
        QCOMPARE(qgetenv("QTWEBENGINE_DISABLE_SANDBOX"), QByteArray("1"));
#endif
}

// Cookies and local storage go to the storage folder: emptying the cache folder, as a user or a cleaner of
// ~/.cache may at any time, signs nobody out of a site.
void TestBrowserLayer::storageLivesApartFromTheCache()
{
    ObservedView view;
    view.show();
    loadAndWait(view, address("/store"));
    // The engine writes its files some time after the page has loaded, so both are waited for.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(m_storageDir.filePath("Local Storage")).isDir(), loadTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_storageDir.filePath("Cookies")), loadTimeout);
    for (const char *kept : {"Local Storage", "Cookies"})
        QVERIFY2(!QFileInfo::exists(m_cacheDir.filePath(kept)), kept);
}

void TestBrowserLayer::interceptorSeesAndChangesRequests()
{
    // Declared before the view and so destroyed after it: the view never holds a pointer to an
    // interceptor that is gone.
    HeaderInterceptor interceptor;
    ObservedView view;
    view.setRequestInterceptor(&interceptor);
    view.show();
    // Earlier loads of /echo fetched the picture too; without clearing, the wait below could end
    // on an old entry.
    m_served.clear();
    loadAndWait(view, address("/echo"));
    QTRY_VERIFY(m_served.contains("/pixel"));

    QCOMPARE(m_served.value("/echo").constLast().testHeader, QByteArray("added"));
    QCOMPARE(m_served.value("/pixel").constLast().testHeader, QByteArray("added"));

    const SeenRequest *page = interceptor.find("/echo");
    const SeenRequest *pixel = interceptor.find("/pixel");
    QVERIFY(page && pixel);
    QVERIFY(page->mainFrame);
    QVERIFY(!pixel->mainFrame);
    QVERIFY(!page->subFrame && !pixel->subFrame);
    QCOMPARE(page->method, QString("GET"));
    QCOMPARE(page->firstPartyUrl, address("/echo"));
    // The first party of the picture is the page that contains it, not the picture's own address.
    QCOMPARE(pixel->firstPartyUrl, address("/echo"));
    // With every request reported on the GUI thread, the interceptor can fill its list without a
    // lock.
    for (const SeenRequest &request : interceptor.seen)
        QVERIFY2(request.onGuiThread, qPrintable(request.url));

    loadAndWait(view, address("/old"));
    // The server has no route for /old, so the query can only come from the interceptor's
    // redirect.
    QCOMPARE(m_served.value("/echo").constLast().query, QString("from=old"));
    QCOMPARE(view.url(), QUrl(address("/echo?from=old")));
    QCOMPARE(view.navigations.constLast().url, QUrl(address("/echo?from=old")));
    QVERIFY(view.navigations.constLast().isRedirect);

    loadAndWait(view, address("/links"));
    QTRY_VERIFY(interceptor.find("/frame"));
    QVERIFY(interceptor.find("/frame")->subFrame);
    QVERIFY(!interceptor.find("/links")->subFrame);

    // Without an interceptor requests go out unchanged.
    view.setRequestInterceptor(nullptr);
    loadAndWait(view, address("/echo"));
    // The page is still served, but a header that was not sent reads as an empty array.
    QCOMPARE(m_served.value("/echo").constLast().testHeader, QByteArray());
}

void TestBrowserLayer::refusedBearerIsReported_data()
{
    QTest::addColumn<QString>("challenge");
    QTest::addColumn<bool>("refused");
    // Only a Bearer challenge whose error is invalid_token counts. The last row has the same
    // words, but as the realm of another scheme, so a plain search for the text would be wrong.
    QTest::newRow("invalid token") << R"(Bearer realm="v", error="invalid_token", error_description="expired")" << true;
    QTest::newRow("insufficient scope") << R"(Bearer realm="v", error="insufficient_scope")" << false;
    QTest::newRow("no error") << R"(Bearer realm="v")" << false;
    QTest::newRow("another scheme") << R"(Basic realm="invalid_token")" << false;
}

void TestBrowserLayer::refusedBearerIsReported()
{
    QFETCH(QString, challenge);
    QFETCH(bool, refused);
    ObservedView view;
    QSignalSpy refusals(&view, &BrowserView::invalidTokenChallenge);
    view.show();
    // The challenge contains spaces, quotes and commas, and has to be encoded to pass through the
    // query unchanged.
    const QString url = address("/challenge?answer=" + QString::fromLatin1(QUrl::toPercentEncoding(challenge)));
    loadAndWait(view, url);
    // Reported before the load ends.
#if QT_VERSION < QT_VERSION_CHECK(6, 6, 0)
    QEXPECT_FAIL("invalid token", "Qt WebEngine reports the response headers of a load from 6.6 on", Abort);
#endif
    // An exact count, so a refusal reported twice fails as well.
    QCOMPARE(refusals.size(), refused ? 1 : 0);
    if (refused)
        QCOMPARE(refusals.first().first().toUrl(), QUrl(url));
}

void TestBrowserLayer::downloadIsSavedOrCancelledWhereTheViewSays_data()
{
    QTest::addColumn<bool>("choosePath");
    QTest::addColumn<int>("finalState");

    // The number is the state the download must end in: 2 when it was saved, 1 when it was
    // cancelled.
    QTest::newRow("path set: saved") << true << 2;
    QTest::newRow("no path: cancelled") << false << 1;
}

void TestBrowserLayer::downloadIsSavedOrCancelledWhereTheViewSays()
{
    QFETCH(bool, choosePath);
    QFETCH(int, finalState);

    // Checked while compiling: a 32-bit int would overflow for files of 2 GiB and more.
    static_assert(std::is_same_v<decltype(std::declval<DownloadItem>().GetTotalBytes()), qint64>);
    static_assert(std::is_same_v<decltype(std::declval<DownloadItem>().GetReceivedBytes()), qint64>);

    // The state is part of the name, so the two rows do not share a target and the cancelled one
    // cannot find the file of the saved one.
    const QString target = m_downloadDir.filePath(QStringLiteral("saved-%1.bin").arg(finalState));
    // Held by pointer so that the view can be destroyed before the last check.
    auto view = std::make_unique<ObservedView>();
    view->downloadTarget = choosePath ? target : QString();
    view->show();
    view->navigateToUrl(address("/download"));
    QTRY_COMPARE_WITH_TIMEOUT(view->downloads.size(), 1, loadTimeout);

    // The item belongs to the view and must not be used after the view is reset.
    DownloadItem *item = view->downloads.constFirst();
    QCOMPARE(item->GetURL(), address("/download"));
    QTRY_COMPARE_WITH_TIMEOUT(item->GetState(), finalState, loadTimeout);
    QVERIFY(!item->IsInProgress());
    // The final state must also have been announced by updated(), not merely be readable from the
    // item.
    QCOMPARE(view->downloadStates.constLast(), finalState);

    if (choosePath) {
        QCOMPARE(item->GetPath(), target);
        QCOMPARE(item->GetTotalBytes(), downloadSize);
        QCOMPARE(item->GetReceivedBytes(), downloadSize);
        QCOMPARE(QFileInfo(target).size(), downloadSize);
    } else {
        // Even without a chosen path the item knows the file name the server suggested.
        QCOMPARE(QFileInfo(item->GetPath()).fileName(), QString("payload.bin"));
        QVERIFY(!QFileInfo::exists(target));
    }

    // Items go with their view; a finished file stays where it was saved.
    view.reset();
    // QFileInfo gives size 0 for a file that does not exist, which covers the cancelled row.
    QCOMPARE(QFileInfo(target).size(), choosePath ? downloadSize : 0);
}

void TestBrowserLayer::viewBlocksNavigationsAndTracksUserInput()
{
    ObservedView view;
    view.blockedPath = "/blocked";
    view.resize(400, 400);
    view.show();
    // Mouse events need a window that is really on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    loadAndWait(view, address("/links"));
    QTRY_VERIFY(!view.invocationsOf("fromFrame").isEmpty());

    // The view is asked about navigations of embedded frames too, marked as not being in the main
    // frame.
    bool frameNavigationSeen = false;
    for (const Navigation &navigation : view.navigations)
        frameNavigationSeen |= navigation.url == QUrl(address("/frame")) && !navigation.isMainFrame;
    QVERIFY(frameNavigationSeen);

    // The page starts this navigation itself, so loadAndWait cannot be used and the list is
    // cleared here.
    view.loadEvents.clear();
    view.runJavascript("location.href = '/blocked';", "navigate.js");
    QTRY_VERIFY(view.loadsFinished());
    QCOMPARE(view.navigations.constLast().url, QUrl(address("/blocked")));
    QVERIFY(view.navigations.constLast().isMainFrame);
    QVERIFY(!view.navigations.constLast().isRedirect);
    // The refused navigation leaves the view at the address it had.
    QCOMPARE(view.url(), QUrl(address("/links")));

    // The page takes input only once Chromium has drawn it; until then a click is lost, so click again.
    QWidget *input = view.findChild<QWebEngineView *>()->focusProxy();
    // Mouse events go to the widget inside the web view that handles its input, which is its focus
    // proxy, and not to the view itself.
    QVERIFY(input);
    QTRY_VERIFY_WITH_TIMEOUT(
        (QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(50, 50)), QTest::qWait(100), !view.urlRequests.isEmpty()),
        loadTimeout);
    // Several clicks may have got through before the wait ended, so only the first request is
    // compared.
    QCOMPARE(view.urlRequests.constFirst(), QString("qcef://open/report"));
    QCOMPARE(view.url(), QUrl(address("/links")));

    // y 150 lies in the plain block below the link, so this click cannot trigger the link again.
    QTest::mouseClick(input, Qt::RightButton, {}, QPoint(60, 150));
    QTRY_COMPARE(view.contextMenus.size(), 1);
    QCOMPARE(view.contextMenus.constFirst(), QPoint(60, 150));

    // A server's redirect is put to the view before its leg is sent: refused, it never reaches the server.
    loadAndWait(view, address("/hop"));
    QCOMPARE(view.navigations.constLast().url, QUrl(address("/blocked")));
    QVERIFY(view.navigations.constLast().isRedirect);
    // The script's navigation above was refused as well, so /blocked must not have been served
    // even once.
    QVERIFY(!m_served.contains("/blocked"));
    QCOMPARE(view.url(), QUrl(address("/links")));
}

// Views are widgets and need a full application object, which a test main without GUI would not
// create.
QTEST_MAIN(TestBrowserLayer)
#include "tst_browserlayer.moc"
