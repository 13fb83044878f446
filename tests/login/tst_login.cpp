/*
 * Drives the sign-in dialog with simulated mouse, keyboard and clipboard input against the
 * fixture's own local service, and checks both what the user reads and what the service received.
 * A dialog test builds a ClientFixture, prepares its settings, faults or endpoints, then creates
 * GlobalData on the fixture's directory and StartUpWindow on top of it. Controls are found by
 * object name, so the names in the forms are part of the contract. Expected events are polled for
 * with the QTRY macros, while things that must not happen are given a fixed wait and then counted.
 */
#include "backoff.h"
#include "clientfixture.h"
#include "globaldata.h"
#include "logcapture.h"
#include "micromsgloginwidget.h"
#include "passwordvault.h"
#include "pwdloginwidget.h"
#include "siteaddresses.h"
#include "smsloginwidget.h"
#include "startupwindow.h"

#include "buildconfig.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// Receives what the program hands to the desktop's browser.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    // Kept in the order of arrival, so one comparison checks the addresses, their number and their
    // order.
    QList<QUrl> opened;
public slots:
    // Has to stay a slot with this name: QDesktopServices finds the handler's method by the string
    // "open" given to setUrlHandler.
    void open(const QUrl &url) { opened << url; }
};

// Shows the dialog and gives it the keyboard, as a user's click on it would.
static bool showActive(QWidget &dialog)
{
    // Both waits give up after a time limit and return false, which the callers check with
    // QVERIFY. Tests that paste or follow the focus need the active window, because setFocus()
    // gives no widget the keyboard in an inactive one.
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        return false;
    dialog.activateWindow();
    return QTest::qWaitForWindowActive(&dialog);
}

// QTest runs each private slot as a test of its own; a slot ending in _data fills the table for
// the slot it is named after, which then runs once per row. The key directory m_keys is the one
// member that lives on from test to test; everything else is built anew inside the tests.
class TestLogin : public QObject
{
    Q_OBJECT

    QTemporaryDir m_keys;

    // The search goes through all levels below the parent and gives null unless both the object
    // name and the type match, so a renamed control or a changed widget class has to be followed
    // here.
    template <typename T> static T *child(QWidget *parent, const char *name) { return parent->findChild<T *>(name); }
    static void click(QWidget *parent, const char *button)
    {
        // Press and release are handled before this returns. What the form decides by itself can
        // therefore be checked on the next line, while anything that depends on an answer from the
        // service needs a QTRY wait.
        QTest::mouseClick(child<QPushButton>(parent, button), Qt::LeftButton);
    }
    // Shows the dialog and picks a sign-in mode; the mode's page.
    template <typename Page> static Page *openPage(StartUpWindow &dialog, const char *modeButton)
    {
        // The page is looked up after the click because it need not exist earlier: the automatic
        // sign-in test checks that no password page is there while the dialog is in QR code mode.
        dialog.show();
        click(&dialog, modeButton);
        return dialog.findChild<Page *>();
    }
    // Types the demo user's mobile and the password into the password page.
    static void typeCredentials(QWidget *page, const QString &password = QStringLiteral("demo123"))
    {
        // The keys go straight to each field, so neither the focus nor an active window is needed.
        // Typing adds to the text that is already there, which is why callers start from empty
        // fields.
        QTest::keyClicks(child<QLineEdit>(page, "editUserName"), "13800000000");
        QTest::keyClicks(child<QLineEdit>(page, "editPwd"), password);
    }
    // Puts the text on the clipboard and pastes it into the field with Ctrl+V, as a user does.
    static void paste(QLineEdit *field, const QString &text)
    {
        // With this focus reason a line edit does not select its text, as it would when reached by
        // Tab. The paste is thus inserted at the cursor instead of replacing the old text, and
        // pasting into a full field really tests its length limit.
        QGuiApplication::clipboard()->setText(text);
        field->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    }
    // The secrets of a sign-in: none may reach the log.
    static QStringList secretsOf(const StartUpWindow &dialog, const ClientFixture &fixture, const QString &password)
    {
        // The tokens are read from the dialog at this moment, so the call belongs after the
        // sign-in has ended. Earlier it covers just the password, the client secrets and the codes
        // sent so far.
        const UserToken token = dialog.signedInToken().value_or(UserToken());
        QStringList secrets{password, QString::fromLatin1(BuildConfig::oauthClientSecret),
                            QString::fromLatin1(BuildConfig::smsClientSecret), token.m_accessToken,
                            token.m_refreshToken};
        // Authorization codes are collected from the exchanges the service recorded. A password
        // sign-in has no such field and adds an empty string.
        for (const ReceivedRequest &request : fixture.server.requestsTo("/v2/oauth/token"))
            secrets << request.formFields().value("code");
        return secrets;
    }

private slots:
    // Runs after each test and each row, also when a failed check left the test early, so the
    // short retry times set for the QR picture do not reach the next test.
    void cleanup() { RetryPolicies::set({}); }

    // A screen reader names every control of each sign-in page: a field's placeholder or a button's picture is
    // no name.
    void everyControlHasAName_data()
    {
        // The value is the object name of the mode button to click; the test does not use the
        // row's title.
        QTest::addColumn<QString>("mode");
        QTest::newRow("QR code") << "btnMicroMsgMode";
        QTest::newRow("password") << "btnPwdMode";
        QTest::newRow("SMS code") << "btnSmsMode";
    }
    void everyControlHasAName()
    {
        QFETCH(QString, mode);
        ClientFixture fixture;
        QVERIFY(fixture.isReady());
        GlobalData data(fixture.dataDir());
        StartUpWindow dialog(&data);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        click(&dialog, mode.toLatin1().constData());
        QStringList unnamed;
        for (QWidget *control : dialog.findChildren<QWidget *>()) {
            // Hidden controls are passed over, which includes those of the pages not picked; the
            // rows for the other modes reach them. Labels and plain containers are not looked at,
            // just buttons and line edits.
            if (!control->isVisible() || (!qobject_cast<QAbstractButton *>(control) && !qobject_cast<QLineEdit *>(control)))
                continue;
            if (QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name).trimmed().isEmpty())
                unnamed << control->objectName();
        }
        QCOMPARE(unnamed, QStringList());
    }

    // The plain case from start to end: picking the mode, typing, the exact request, and what
    // stays in the settings file and the log afterwards.
    void passwordSignIn()
    {
        ClientFixture fixture;
        QVERIFY(fixture.isReady());
        GlobalData data(fixture.dataDir());
        LogCapture log;
        StartUpWindow dialog(&data);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The dialog opens in QR code mode when the settings offer no remembered password, so the
        // password page has to be picked first.
        QVERIFY(child<QPushButton>(&dialog, "btnMicroMsgMode")->isChecked());

        click(&dialog, "btnPwdMode");
        auto *page = dialog.findChild<PwdLoginWidget *>();
        QVERIFY(page && page->isVisible());
        QVERIFY(child<QPushButton>(&dialog, "btnPwdMode")->isChecked());
        QVERIFY(!child<QPushButton>(&dialog, "btnMicroMsgMode")->isChecked());

        auto *user = child<QLineEdit>(page, "editUserName");
        // Three digits before the letters and eight after them leave exactly the eleven of a whole
        // number, so a letter that got in would also push a digit out.
        QTest::keyClicks(user, "138abc00000000"); // letters do not get in
        QCOMPARE(user->text(), QString("13800000000"));
        QTest::keyClicks(child<QLineEdit>(page, "editPwd"), "demo123");
        click(page, "btnPwdLogin");

        // The dialog hides itself once it has a token, so its disappearance marks the end of the
        // whole exchange.
        QTRY_VERIFY(!dialog.isVisible());
        QVERIFY(dialog.signedInToken());
        QCOMPARE(dialog.signedInToken()->m_expiresIn, 7200);
        const QList<ReceivedRequest> grants = fixture.server.requestsTo("/v2/oauth/token");
        QCOMPARE(grants.size(), 1);
        // The body is compared as a whole, so an additional field, a different encoding or another
        // order of the names fails here. The fields come in alphabetical order.
        QCOMPARE(grants[0].body, QByteArray("client_id=") + BuildConfig::clientId
                                     + "&client_secret=" + BuildConfig::oauthClientSecret
                                     + "&grant_type=password&password=demo123&username=13800000000");
        QCOMPARE(grants[0].header("User-Agent"), QByteArray("verdoClient"));
        QCOMPARE(grants[0].header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        // The client identifies itself with the two fields in the body and not with a header.
        QVERIFY(grants[0].header("Authorization").isEmpty());

        // "记住密码" was not ticked: the user name is kept, the password is not stored at all.
        const QJsonObject saved = QJsonDocument::fromJson(fixture.readSettings()).object();
        // "re" holds the tick for remembering, "u" the user name and "p" the password. As nothing
        // had to be sealed, the key file must not have been created either.
        QCOMPARE(saved.value("re").toInt(), 0);
        QCOMPARE(saved.value("u").toString(), QString("13800000000"));
        QCOMPARE(saved.value("p").toString(), QString());
        QVERIFY(!QFile::exists(PasswordVault::defaultKeyFilePath()));
        QCOMPARE(log.linesContaining(secretsOf(dialog, fixture, "demo123")), QStringList());
    }

    void passwordIsStoredAsSent()
    {
        ClientFixture fixture;
        // Spaces at the start, in the middle and at the end: trimming at any stage, in the field,
        // in the store or in the request, would make the service refuse the sign-in.
        QVERIFY(fixture.server.setPassword("13800000000", " demo 123 "));
        {
            GlobalData data(fixture.dataDir());
            StartUpWindow dialog(&data);
            auto *page = openPage<PwdLoginWidget>(dialog, "btnPwdMode");
            typeCredentials(page, " demo 123 ");
            child<QCheckBox>(page, "checkBtnAutoPwd")->setChecked(true);
            click(page, "btnPwdLogin");
            QTRY_VERIFY(dialog.signedInToken());
            // Checks the copy in memory, while the next line looks at the file. The file may be
            // written after the token has arrived, hence the wait for "p" to fill.
            QCOMPARE(data.m_password, QString(" demo 123 "));
            QTRY_VERIFY(!QJsonDocument::fromJson(fixture.readSettings()).object().value("p").toString().isEmpty());
        }
        // The next start's automatic sign-in sends the same password and gets in.
        QJsonObject saved = QJsonDocument::fromJson(fixture.readSettings()).object();
        // Automatic sign-in is switched on in the file itself. The stored password stays as the
        // first run wrote it, and since that run's dialog and data are gone by now, the second run
        // can know it from nowhere else.
        saved.insert("isautologin", 1);
        fixture.writeSettings(QJsonDocument(saved).toJson());
        GlobalData data(fixture.dataDir());
        StartUpWindow dialog(&data);
        dialog.show();
        // Nothing is typed or clicked here; the start alone has to lead to a token. The limit is
        // ten seconds instead of the usual five.
        QTRY_VERIFY_WITH_TIMEOUT(dialog.signedInToken(), 10000);
        // All three spaces must arrive as %20. The ampersand behind the last one shows that the
        // value ends there and that nothing was cut off.
        QVERIFY(fixture.server.requestsTo("/v2/oauth/token").last().body.contains("&password=%20demo%20123%20&"));
    }

    void failedPasswordSignInSaysWhyAndIsOnTheRecord_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        // With 0 no fault is queued, so either the form stops the sign-in itself or the service
        // gives its regular answer. Any other value is the status of the reply that takes the
        // place of that answer.
        QTest::addColumn<int>("faultStatus");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QByteArray>("faultBody");
        // The two rows with an empty field end inside the form: the test expects no request and no
        // log line for them.
        QTest::newRow("empty user name") << ""
                                         << "demo123" << 0 << "手机号不能为空" << QByteArray();
        QTest::newRow("empty password") << "13800000000"
                                        << "" << 0 << "密码不能为空" << QByteArray();
        QTest::newRow("wrong password (400)") << "13800000000"
                                              << "nope" << 0 << "登录失败，请检查用户名密码" << QByteArray();
        QTest::newRow("server error 500") << "13800000000"
                                          << "demo123" << 500 << "服务器暂时不可用，请稍后再试" << QByteArray();
        // The token endpoint refuses the client, not the user's password (RFC 6749 5.2).
        const QString refused = "登录服务拒绝了本次登录，请稍后再试或更新客户端";
        // Makes four rows named after their error code. The first one's body is
        // {"error":"invalid_client"}. None of these may blame the password, since typing it again
        // would not help.
        for (const char *error : {"invalid_client", "unauthorized_client", "unsupported_grant_type", "invalid_scope"})
            QTest::newRow(error) << "13800000000"
                                 << "demo123" << 400 << refused << QByteArray(R"({"error":")") + error + "\"}";
        // The same error under another status must read the same: the error code in the body
        // decides, not the 401.
        QTest::newRow("invalid_client as 401") << "13800000000"
                                               << "demo123" << 401 << refused << QByteArray(R"({"error":"invalid_client"})");
        QTest::newRow("invalid_grant: the password") << "13800000000"
                                                     << "demo123" << 400 << "登录失败，请检查用户名密码"
                                                     << QByteArray(R"({"error":"invalid_grant"})");
        // Not a token: the user reads that the sign-in failed, rather than nothing at all.
        QTest::newRow("redirect 302") << "13800000000"
                                      << "demo123" << 302 << "登录失败，请检查用户名密码" << QByteArray();
        const QString unrecognised = "服务器返回了无法识别的数据";
        // The JSON breaks off after the colon, so the status promises success while the body
        // cannot be parsed.
        QTest::newRow("malformed token reply") << "13800000000"
                                               << "demo123" << 200 << unrecognised << QByteArray(R"({"access_token":)");
        QTest::newRow("empty token reply") << "13800000000"
                                           << "demo123" << 200 << unrecognised << QByteArray();
        // Well-formed JSON with a lifetime but an empty token does not count as a sign-in either.
        QTest::newRow("empty access token")
            << "13800000000"
            << "demo123" << 200 << unrecognised << QByteArray(R"({"access_token":"","expires_in":7200})");
        // 50 * 1024 * 1024 makes 52,428,800 blanks. The user must get the same message as for any
        // other unreadable reply, and the dialog must stay usable.
        QTest::newRow("oversized token reply") << "13800000000"
                                               << "demo123" << 200 << unrecognised << QByteArray(50 * 1024 * 1024, ' ');
    }
    void failedPasswordSignInSaysWhyAndIsOnTheRecord()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(int, faultStatus);
        QFETCH(QString, shown);
        QFETCH(QByteArray, faultBody);
        ClientFixture fixture;
        if (faultStatus) {
            // An empty body is replaced by "{}" except with status 200, where the empty reply is
            // the very case to test. A 500 without a body thus sends "{}", and the row "empty
            // token reply" sends nothing.
            fixture.server.queueFault("/v2/oauth/token",
                                      Fault::reply(faultStatus, faultBody.isEmpty() && faultStatus != 200 ? QByteArray("{}") : faultBody));
        }
        LogCapture log;
        GlobalData data(fixture.dataDir());
        StartUpWindow dialog(&data);
        dialog.show();
        click(&dialog, "btnPwdMode");
        auto *page = dialog.findChild<PwdLoginWidget *>();
        QTest::keyClicks(child<QLineEdit>(page, "editUserName"), user);
        QTest::keyClicks(child<QLineEdit>(page, "editPwd"), password);
        QTest::keyClick(&dialog, Qt::Key_Return); // Return on the password page signs in
        // A default run records the failed request (debug lines are off: this is a warning).
        const auto failureLogged = [&] {
            // The first call picks the lines of failed sign-ins and the filter keeps those that
            // also name the token path, so both parts have to stand in one line.
            return !log.linesContaining({"sign-in failed: "}).filter("/v2/oauth/token - ").isEmpty();
        };
        auto *error = child<QLabel>(page, "labelPwdError");
        QTRY_COMPARE(error->text(), shown);
        QVERIFY(error->isVisible());
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.signedInToken());
        // An empty user name or password is stopped in the form. In the other rows exactly one
        // request is expected, which also shows that a refused sign-in is not repeated by itself,
        // and the log must mention the failure in just these rows.
        const bool sent = !user.isEmpty() && !password.isEmpty();
        QCOMPARE(fixture.server.requestsTo("/v2/oauth/token").size(), sent ? 1 : 0);
        QCOMPARE(failureLogged(), sent);
        QCOMPARE(log.linesContaining(secretsOf(dialog, fixture, password)), QStringList());
    }

    // A number copied from a message or a contact card comes with spaces, dashes and a line break: the field
    // keeps its digits and the sign-in sends them.
    void pastedPhoneNumberIsCleaned_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("pasted");
        QTest::newRow("password page") << "btnPwdMode"
                                       << "138 0000-0000\n";
        QTest::newRow("password page, CR LF and a tab") << "btnPwdMode"
                                                        << "\t138-0000-0000\r\n";
        QTest::newRow("SMS page") << "btnSmsMode"
                                  << " 138 0000 0000\n";
        // Neither character is ASCII: U+3000 is a blank and U+2013 a dash, so a filter that knows
        // just the plain space and hyphen would leave them in the number.
        QTest::newRow("SMS page, full-width space and an en dash")
            << "btnSmsMode" << QString::fromUtf8("138\u30000000\u20130000");
    }
    void pastedPhoneNumberIsCleaned()
    {
        QFETCH(QString, mode);
        QFETCH(QString, pasted);
        ClientFixture fixture;
        GlobalData data(fixture.dataDir());
        StartUpWindow dialog(&data);
        // Pasting works through the focus, so the window has to be active; show() alone would not
        // be enough.
        QVERIFY(showActive(dialog));
        click(&dialog, mode.toLatin1().constData());
        const bool passwordPage = mode == "btnPwdMode";
        // The pages are unrelated classes, so one branch is cast to QWidget to give both a common
        // type. The name of the phone field differs between the pages as well.
        QWidget *page = passwordPage ? static_cast<QWidget *>(dialog.findChild<PwdLoginWidget *>())
                                     : dialog.findChild<SmsLoginWidget *>();
        auto *phone = child<QLineEdit>(page, passwordPage ? "editUserName" : "editPhone");
        paste(phone, pasted);
        QCOMPARE(phone->text(), QString("13800000000"));
        // Eleven digits are a whole number: a twelfth is not taken, nor a page of digits.
        QTest::keyClicks(phone, "5");
        paste(phone, QString(10000, u'1'));
        QCOMPARE(phone->text(), QString("13800000000"));

        if (passwordPage) {
            auto *password = child<QLineEdit>(page, "editPwd");
            paste(password, QString(10000, u'x'));
            // The password field has a limit of its own: 64 of the 10,000 pasted characters stay.
            // It is cleared afterwards, because typing would otherwise meet a full field.
            QCOMPARE(password->text(), QString(64, u'x'));
            password->clear();
            QTest::keyClicks(password, "demo123");
            click(page, "btnPwdLogin");
            QTRY_VERIFY(dialog.signedInToken());
            QCOMPARE(fixture.server.requestsTo("/v2/oauth/token").last().formFields().value("username"),
                     QString("13800000000"));
            return;
        }
        click(page, "btnSendSms");
        // The service has recorded the request by the time it has a code, so last() in the next
        // check cannot come too early.
        QTRY_VERIFY(!fixture.server.lastSmsCode().isEmpty());
        QCOMPARE(fixture.server.requestsTo("/v2/api/register").last().formFields().value("Mobile"),
                 QString("13800000000"));
        // The code, pasted from the message as "123 456" with its line break.
        const QString sent = fixture.server.lastSmsCode();
        auto *code = child<QLineEdit>(page, "editSmsNo");
        paste(code, sent.left(3) + " " + sent.mid(3) + "\r\n");
        QCOMPARE(code->text(), sent);
        click(page, "btnSmsLogin");
        QTRY_VERIFY(dialog.signedInToken());
        const QHash<QString, QString> signIn =
            fixture.server.requestsTo("/v2/unionregister/register").last().formFields();
        // The cleaned values must be what is sent, not just what is shown: both the number and the
        // code are compared with the service's side.
        QCOMPARE(signIn.value("Mobile"), QString("13800000000"));
        QCOMPARE(signIn.value("VerifyCode"), sent);
    }

    // A password is sent as typed, spaces and all; a line break can only have come with a paste, and the
    // user is told instead of the service refusing it.
    void pastedPasswordWithALineBreakIsNotSent()
    {
        ClientFixture fixture;
        GlobalData data(fixture.dataDir());
        StartUpWindow dialog(&data);
        QVERIFY(showActive(dialog));
        click(&dialog, "btnPwdMode");
        auto *page = dialog.findChild<PwdLoginWidget *>();
        QTest::keyClicks(child<QLineEdit>(page, "editUserName"), "13800000000");
        auto *password = child<QLineEdit>(page, "editPwd");
        paste(password, "demo123\n");
        // The line break must survive the paste. If the field dropped it, the password would
        // change without the user knowing, and the checks below would have nothing to refuse.
        QVERIFY2(password->text().contains(u'\n'), qPrintable(password->text()));
        click(page, "btnPwdLogin");
        auto *error = child<QLabel>(page, "labelPwdError");
        // Compared without waiting, because the form refuses before any request is made.
        QCOMPARE(error->text(), QString("密码不能包含换行"));
        QVERIFY(error->isVisible());
        // Return has to go through the same check as the button. That neither of them sent
        // anything shows in the single request counted at the end.
        QTest::keyClick(&dialog, Qt::Key_Return);
        QCOMPARE(error->text(), QString("密码不能包含换行"));
        QVERIFY(!dialog.signedInToken());
        // Typed again, it signs in: the one request the service saw is this one.
        password->clear();
        QTest::keyClicks(password, "demo123");
        click(page, "btnPwdLogin");
        QTRY_VERIFY(dialog.signedInToken());
        const QList<ReceivedRequest> grants = fixture.server.requestsTo("/v2/oauth/token");
        QCOMPARE(grants.size(), 1);
        QCOMPARE(grants.constFirst().formFields().value("password"), QString("demo123"));
    }

    void certificateErrorsFailTheSignIn()
    {
        SandboxOptions tls;
        // The service then speaks HTTPS with a certificate that the client does not trust.
        tls.tls = true;
        ClientFixture fixture(tls);
        QVERIFY(fixture.isReady());
        GlobalData data(fixture.dataDir());
        StartUpWindow dialog(&data);
        auto *page = openPage<PwdLoginWidget>(dialog, "btnPwdMode");
        typeCredentials(page);
        click(page, "btnPwdLogin");
        QTRY_COMPARE(child<QLabel>(page, "labelPwdError")->text(), QString("服务器证书不受信任"));
        QVERIFY(!dialog.signedInToken());
        // The handshake fails before the request is written, so the service must not have seen the
        // path, let alone the password.
        QCOMPARE(fixture.server.requestsTo("/v2/oauth/token").size(), 0);
    }

    void automaticSignInUsesOnlyARememberedReadablePassword_data()
    {
        // The three columns are the settings file as found at the start, whether the dialog must
        // open on the password page, and the password expected in its field. An empty password on
        // that page means that no sign-in may start.
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("passwordPage");
        QTest::addColumn<QString>("password");
        // A clear-text "p" is what earlier versions wrote.
        QTest::newRow("remembered, auto, clear-text password")
            << QByteArray(R"({"re":1,"isautologin":1,"u":"13800000000","p":"demo123"})") << true << "demo123";
        // Without "re" the wish for automatic sign-in counts for nothing: the dialog opens on the
        // QR code page although the file holds a complete password.
        QTest::newRow("auto without remember")
            << QByteArray(R"({"re":0,"isautologin":1,"u":"13800000000","p":"demo123"})") << false << "";
        // Sealed with a key this user no longer has: no password, and never sent as one.
        const QByteArray sealed = PasswordVault(m_keys.filePath("gone.key"), QString()).protect("demo1234").toLatin1();
        // The key for this value lies in the test's own directory and not where the program keeps
        // its key, so the text is properly sealed but cannot be opened. The page still opens with
        // the name filled in and the box ticked.
        QTest::newRow("remembered, auto, password sealed with a lost key")
            << QByteArray(R"({"re":1,"isautologin":1,"u":"13800000000","p":")" + sealed + R"("})") << true << "";
    }
    void automaticSignInUsesOnlyARememberedReadablePassword()
    {
        QFETCH(QByteArray, settings);
        QFETCH(bool, passwordPage);
        QFETCH(QString, password);
        ClientFixture fixture;
        fixture.writeSettings(settings);
        GlobalData data(fixture.dataDir());
        StartUpWindow dialog(&data);
        // Checked before show(): the page to start with is chosen while the dialog is being built,
        // from the settings already written.
        QCOMPARE(child<QPushButton>(&dialog, "btnPwdMode")->isChecked(), passwordPage);
        QCOMPARE(child<QPushButton>(&dialog, "btnMicroMsgMode")->isChecked(), !passwordPage);
        dialog.show();
        if (!passwordPage) {
            QVERIFY(dialog.findChild<MicroMsgLoginWidget *>());
            // The password page is not merely hidden here; it has not been created.
            QVERIFY(!dialog.findChild<PwdLoginWidget *>());
            return;
        }
        auto *page = dialog.findChild<PwdLoginWidget *>();
        QCOMPARE(child<QLineEdit>(page, "editUserName")->text(), QString("13800000000"));
        QCOMPARE(child<QLineEdit>(page, "editPwd")->text(), password);
        QVERIFY(child<QCheckBox>(page, "checkBtnAutoPwd")->isChecked());
        // There is no event to wait for when nothing should happen, so a fixed time passes before
        // the requests are counted. The error label stays hidden too, since the user has not tried
        // anything yet.
        if (password.isEmpty()) {
            QTest::qWait(300);
            QVERIFY(dialog.isVisible());
            QVERIFY(child<QLabel>(page, "labelPwdError")->isHidden());
            QCOMPARE(fixture.server.requestsTo("/v2/oauth/token").size(), 0);
            return;
        }
        QTRY_VERIFY(!dialog.isVisible());
        QVERIFY(dialog.signedInToken());
        QCOMPARE(fixture.server.requestsTo("/v2/oauth/token").last().formFields().value("password"), password);
        // The next save stores the password protected.
        const QJsonObject saved = QJsonDocument::fromJson(fixture.readSettings()).object();
        QCOMPARE(saved.value("re").toInt(), 1);
        QVERIFY(saved.value("p").toString() != "demo123");
    }

    // After the server ended the session, the remembered password signs in once more by itself (when start-up
    // offers it); a refused password, or no offer, leaves the user to sign in by hand.
    void afterTheServerEndedTheSession_data()
    {
        QTest::addColumn<bool>("offered");
        QTest::addColumn<bool>("passwordStillGood");
        // The combination of no offer and a changed password is left out, because without an offer
        // no password is sent at all.
        QTest::newRow("signs in again by itself") << true << true;
        QTest::newRow("password refused: the user is asked") << true << false;
        QTest::newRow("not offered: the user is asked") << false << true;
    }
    void afterTheServerEndedTheSession()
    {
        QFETCH(bool, offered);
        QFETCH(bool, passwordStillGood);
        ClientFixture fixture;
        // The password is changed on the service alone, so the remembered one in the settings is
        // out of date and gets refused.
        if (!passwordStillGood)
            QVERIFY(fixture.server.setPassword("13800000000", "changed"));
        fixture.writeSettings(R"({"re":1,"isautologin":1,"u":"13800000000","p":"demo123"})");
        GlobalData data(fixture.dataDir());
        // Both flags have to be set before the dialog is built on this data. By the time it is
        // shown it has taken back the second one, so an ended session leads to a single automatic
        // try and not to a loop.
        data.m_bSessionEnded = true;
        data.m_bSignInAgainAfterEnd = offered;
        StartUpWindow dialog(&data);
        dialog.show();
        QVERIFY(child<QPushButton>(&dialog, "btnPwdMode")->isChecked());
        QVERIFY(!dialog.findChild<MicroMsgLoginWidget *>());
        auto *page = dialog.findChild<PwdLoginWidget *>();
        auto *error = child<QLabel>(page, "labelPwdError");
        QCOMPARE(child<QLineEdit>(page, "editUserName")->text(), QString("13800000000"));
        QVERIFY(!data.m_bSignInAgainAfterEnd); // used up, or never there
        if (offered && passwordStillGood) {
            QTRY_VERIFY(!dialog.isVisible());
            QVERIFY(dialog.signedInToken());
            return;
        }
        // The refusal arrives with the service's answer and needs a wait. Without an offer the
        // message about the expired session is there from the start.
        if (offered)
            QTRY_COMPARE(error->text(), QString("登录失败，请检查用户名密码"));
        else
            QCOMPARE(error->text(), QString("登录已过期，请重新登录"));
        QVERIFY(error->isVisible());
        QTest::qWait(300);
        // One request at most, even after more time: a refused password is not sent a second time.
        QCOMPARE(fixture.server.requestsTo("/v2/oauth/token").size(), offered ? 1 : 0);
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.signedInToken());
    }

    // After "退出登录" the dialog offers the password page with the user's name, and nothing signs in by itself.
    void afterSigningOutTheUserSignsInByHand()
    {
        ClientFixture fixture;
        // The file remembers the name and nothing else. The page is expected because of
        // m_bSignedOut; a start with "re" at 0 otherwise opens on the QR code, as the row "auto
        // without remember" shows.
        fixture.writeSettings(R"({"re":0,"isautologin":0,"u":"13800000000","p":""})");
        GlobalData data(fixture.dataDir());
        data.m_bSignedOut = true;
        StartUpWindow dialog(&data);
        dialog.show();
        QVERIFY(child<QPushButton>(&dialog, "btnPwdMode")->isChecked());
        auto *page = dialog.findChild<PwdLoginWidget *>();
        QCOMPARE(child<QLineEdit>(page, "editUserName")->text(), QString("13800000000"));
        QCOMPARE(child<QLineEdit>(page, "editPwd")->text(), QString());
        // Gives an unwanted automatic sign-in the time to show itself before the user's own is
        // typed.
        QTest::qWait(300);
        QCOMPARE(fixture.server.requestsTo("/v2/oauth/token").size(), 0);
        QTest::keyClicks(child<QLineEdit>(page, "editPwd"), "demo123");
        click(page, "btnPwdLogin");
        QTRY_VERIFY(!dialog.isVisible());
        QVERIFY(dialog.signedInToken());
    }

    void smsSignIn()
    {
        ClientFixture fixture;
        GlobalData data(fixture.dataDir());
        LogCapture log;
        StartUpWindow dialog(&data);
        dialog.show();
        click(&dialog, "btnSmsMode");
        auto *page = dialog.findChild<SmsLoginWidget *>();
        QVERIFY(page);
        // Shortens a countdown step to 50 ms. From 58 on, the rest then takes about 2.9 seconds,
        // which fits into the five seconds a QTRY waits at the end of the test.
        page->setCountdownInterval(50);
        auto *error = child<QLabel>(page, "labelLoginError");
        auto *send = child<QPushButton>(page, "btnSendSms");

        // The phone field is still empty: the form answers at once and leaves the button enabled,
        // so the user can correct the number and go on.
        click(page, "btnSendSms");
        QCOMPARE(error->text(), QString("手机号不能为空"));
        QVERIFY(send->isEnabled());
        QTest::keyClicks(child<QLineEdit>(page, "editPhone"), "13800000000");
        // No code has been asked for yet, and the form says so without a request. The zeros stay
        // in the field and serve as the wrong code further down.
        QTest::keyClicks(child<QLineEdit>(page, "editSmsNo"), "000000");
        click(page, "btnSmsLogin");
        QCOMPARE(error->text(), QString("验证码发送失败，请稍后重试"));

        click(page, "btnSendSms");
        QVERIFY(!send->isEnabled());
        QTRY_COMPARE(send->text(), QString("重新发送(58)"));
        QTRY_VERIFY(!fixture.server.lastSmsCode().isEmpty());
        // Taken as the first request on this path, which also shows that the click with the empty
        // phone field sent none.
        const ReceivedRequest sendCode = fixture.server.requestsTo("/v2/api/register").value(0);
        QCOMPARE(sendCode.body,
                 QByteArray("ClientId=") + BuildConfig::clientId + "&ClientType=1017&IsVms=false&Mobile=13800000000");

        // A wrong code gets no authorization code.
        click(page, "btnSmsLogin");
        QTRY_COMPARE(error->text(), QString("验证码错误"));

        auto *code = child<QLineEdit>(page, "editSmsNo");
        code->clear();
        QTest::keyClicks(code, fixture.server.lastSmsCode());
        // Switching pages keeps this one as it is.
        click(&dialog, "btnPwdMode");
        click(&dialog, "btnSmsMode");
        // The same object must come back, not a new page of the same kind. With a new one the
        // typed code and the running countdown would be gone.
        QCOMPARE(dialog.findChild<SmsLoginWidget *>(), page);
        QCOMPARE(code->text(), fixture.server.lastSmsCode());
        // The Enter key of the number pad has to do what the button does. It is sent to the
        // dialog, so no particular field needs the focus.
        QTest::keyClick(&dialog, Qt::Key_Enter);
        QTRY_VERIFY(!dialog.isVisible());
        QVERIFY(dialog.signedInToken());

        const QHash<QString, QString> signIn =
            fixture.server.requestsTo("/v2/unionregister/register").last().formFields();
        // The code sign-in has a client secret of its own, different in name from the one the
        // password request uses.
        QCOMPARE(signIn.value("ClientSecret"), QString(BuildConfig::smsClientSecret));
        QCOMPARE(signIn.value("RedirectUrl"), fixture.server.baseUrl().toString(QUrl::StripTrailingSlash));
        const QByteArray body = fixture.server.requestsTo("/v2/unionregister/register").last().body;
        QVERIFY(body.startsWith(QByteArray("ClientId=") + BuildConfig::clientId + "&ClientSecret="));
        QVERIFY(body.contains("&RedirectUrl=http%3A%2F%2F127.0.0.1%3A"));
        // The ampersand belongs to the search text: "Stamp=" alone would also be found inside
        // "TimeStamp=", and the comparison of positions would mean nothing.
        QVERIFY(body.indexOf("&Stamp=") < body.indexOf("&TimeStamp=")
                && body.indexOf("&TimeStamp=") < body.indexOf("&VerifyCode="));
        const QByteArray exchange = fixture.server.requestsTo("/v2/oauth/token").last().body;
        QVERIFY(exchange.startsWith(QByteArray("client_id=") + BuildConfig::clientId + "&client_secret="));
        QVERIFY(exchange.contains("&grant_type=authorization_code&redirect_uri="));
        // Nothing follows the equals sign, so the redirect address is present as a field but
        // empty, unlike the filled RedirectUrl in the step before.
        QVERIFY(exchange.endsWith("redirect_uri="));
        QCOMPARE(log.linesContaining(secretsOf(dialog, fixture, "")), QStringList());

        // The countdown goes on although the dialog is already hidden, and at its end the button
        // gets back its first label and can be pressed again.
        QTRY_COMPARE(send->text(), QString("发送验证码"));
        QVERIFY(send->isEnabled());
    }

    void qrSignIn()
    {
        ClientFixture fixture;
        GlobalData data(fixture.dataDir());
        LogCapture log;
        StartUpWindow dialog(&data);
        // In QR code mode the page is there as soon as the dialog has been built, so no mode
        // button needs a click.
        auto *page = dialog.findChild<MicroMsgLoginWidget *>();
        // Set before the dialog is shown, so that polling is quick from the first scan check on.
        dialog.signInService().setPollInterval(100);
        dialog.show();
        QTest::keyClick(&dialog, Qt::Key_Return); // nothing in QR mode
        QTest::keyClick(&dialog, Qt::Key_Escape); // Escape never closes the dialog
        QVERIFY(dialog.isVisible());

        auto *picture = child<QLabel>(page, "labelErWeiMa");
        QTRY_VERIFY(!picture->pixmap().isNull());
        // The picture request carries the id of the scene, which is how the test learns what a
        // phone would read from the picture.
        const QString scene = fixture.server.requestsTo("/api/qrcodeproxy.ashx").value(0).queryValue("sceneid");
        QVERIFY(!scene.isEmpty());
        // Two checks are needed to show that the page keeps asking. The confirmation after that
        // plays the part of the phone.
        QTRY_VERIFY(fixture.server.requestsTo("/api/wxLoginScanedForClient.ashx").size() >= 2); // polling
        QVERIFY(fixture.server.confirmScene(scene, "13800000000"));
        QTRY_VERIFY(!dialog.isVisible());
        QVERIFY(dialog.signedInToken());

        const QByteArray exchange = fixture.server.requestsTo("/v2/oauth/token").last().body;
        // This exchange is built in another order than the one after an SMS code: the grant type
        // and the code come first, and the client's id and secret follow. The service is expected
        // to get exactly this form.
        QVERIFY(exchange.startsWith("grant_type=authorization_code&code="));
        QVERIFY(exchange.endsWith(QByteArray("&client_id=") + BuildConfig::clientId
                                  + "&client_secret=" + BuildConfig::oauthClientSecret + "&redirect_uri="));
        QCOMPARE(log.linesContaining(secretsOf(dialog, fixture, "")), QStringList());

        // Signed in: no further scan checks.
        const qsizetype checks = fixture.server.requestsTo("/api/wxLoginScanedForClient.ashx").size();
        // Four polling intervals of 100 ms, enough for a timer left running to add at least one
        // request.
        QTest::qWait(400);
        QCOMPARE(fixture.server.requestsTo("/api/wxLoginScanedForClient.ashx").size(), checks);
    }

    void qrUnboundAccountStopsPolling()
    {
        ClientFixture fixture;
        GlobalData data(fixture.dataDir());
        StartUpWindow dialog(&data);
        auto *page = dialog.findChild<MicroMsgLoginWidget *>();
        dialog.signInService().setPollInterval(100);
        dialog.show();
        // The first check proves that the code is on show and being polled. Unbinding the scene
        // earlier would test a different moment.
        QTRY_VERIFY(!fixture.server.requestsTo("/api/wxLoginScanedForClient.ashx").isEmpty());
        const QString scene = fixture.server.requestsTo("/api/qrcodeproxy.ashx").value(0).queryValue("sceneid");
        QVERIFY(fixture.server.unbindScene(scene));
        auto *overlay = child<QLabel>(page, "labelError");
        QTRY_VERIFY(overlay->isVisible());
        QCOMPARE(overlay->text(), QString("微信未绑定，请用其他方式登录哦~"));
        const qsizetype checks = fixture.server.requestsTo("/api/wxLoginScanedForClient.ashx").size();
        // The overlay is a final answer: polling must have stopped, which another four intervals
        // without a new check confirm.
        QTest::qWait(400);
        QCOMPARE(fixture.server.requestsTo("/api/wxLoginScanedForClient.ashx").size(), checks);
        QVERIFY(!dialog.signedInToken());
    }

    void shortQrPictureIsRetriedAFewTimesWithDelay()
    {
        ClientFixture fixture;
        Fault tiny = Fault::shortBody();
        tiny.times = 0; // every time
        fixture.server.queueFault("/api/qrcodeproxy.ashx", tiny);
        const int retryMs = 500;
        const int retries = 4;
        // The policy is global and has to be in place before the dialog asks for its first
        // picture; cleanup puts the defaults back.
        RetryPolicies::set({.picture = Backoff(retryMs, 1, retryMs, retries)});
        GlobalData data(fixture.dataDir());
        StartUpWindow dialog(&data);
        dialog.show();
        QTRY_COMPARE(fixture.server.requestsTo("/api/qrcodeproxy.ashx").size(), 1);
        // A third of the delay, about 166 ms, falls well before the first retry, so a second
        // request here would mean that the delay is ignored.
        QTest::qWait(retryMs / 3);
        QCOMPARE(fixture.server.requestsTo("/api/qrcodeproxy.ashx").size(), 1); // no tight loop
        const int allTries = 1 + retries;
        // One first try and four retries make five requests. At 500 ms each the retries take about
        // two seconds, and the second after that shows that no sixth follows.
        QTRY_COMPARE(fixture.server.requestsTo("/api/qrcodeproxy.ashx").size(), allTries);
        QTest::qWait(2 * retryMs);
        QCOMPARE(fixture.server.requestsTo("/api/qrcodeproxy.ashx").size(), allTries);
        // The code counts as lost; the panel offers a fresh one.
        QCOMPARE(child<QPushButton>(dialog.findChild<MicroMsgLoginWidget *>(), "btnRefreshQr")->text(),
                 QString("二维码已失效，点击刷新"));
        QVERIFY(child<QPushButton>(dialog.findChild<MicroMsgLoginWidget *>(), "btnRefreshQr")->isVisible());
        // The user can still pick another mode.
        click(&dialog, "btnPwdMode");
        QVERIFY(dialog.findChild<PwdLoginWidget *>()->isVisible());
    }

    void smsSendFailureGivesTheButtonBack_data()
    {
        QTest::addColumn<bool>("tls");
        // The row with the refused certificate also has 0 here but queues no fault, since its
        // connection already fails at the handshake.
        QTest::addColumn<int>("status"); // 0: the connection is dropped
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        QTest::newRow("connection dropped") << false << 0 << QByteArray() << "无法连接服务器，请检查网络";
        QTest::newRow("certificate refused") << true << 0 << QByteArray() << "服务器证书不受信任";
        QTest::newRow("not JSON") << false << 200 << QByteArray("<html>busy</html>") << "服务器返回了无法识别的数据";
        // A reply that lacks "Result" counts as unreadable, while "Result" set to false is a real
        // refusal. The service's own text, such as "too often", is not what the user reads.
        QTest::newRow("no Result") << false << 200 << QByteArray(R"({"Data":{}})") << "服务器返回了无法识别的数据";
        QTest::newRow("refused by the service")
            << false << 200 << QByteArray(R"({"Result":false,"Message":"too often"})") << "验证码发送失败，请稍后重试";
        QTest::newRow("server error") << false << 500 << QByteArray("{}") << "服务器暂时不可用，请稍后再试";
    }
    void smsSendFailureGivesTheButtonBack()
    {
        QFETCH(bool, tls);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        SandboxOptions options;
        options.tls = tls;
        ClientFixture fixture(options);
        if (!tls) {
            Fault fault = status ? Fault::reply(status, body) : Fault::drop();
            // In 300 ms six steps of 50 ms would pass, so a countdown started by the click instead
            // of the confirmation would have changed the label by then.
            fault.delayMs = 300; // longer than a few countdown ticks
            fault.times = 0;     // the network layer sends a dropped request again by itself
            fixture.server.queueFault("/v2/api/register", fault);
        }
        GlobalData data(fixture.dataDir());
        StartUpWindow dialog(&data);
        auto *page = openPage<SmsLoginWidget>(dialog, "btnSmsMode");
        page->setCountdownInterval(50);
        auto *send = child<QPushButton>(page, "btnSendSms");
        auto *error = child<QLabel>(page, "labelLoginError");
        QTest::keyClicks(child<QLineEdit>(page, "editPhone"), "13800000000");

        click(page, "btnSendSms");
        // The button is locked from the click on, so that an impatient second click cannot ask for
        // another code while the first request is still open.
        QVERIFY(!send->isEnabled()); // waiting for the answer, not counting down
        QTRY_VERIFY(error->isVisible());
        QCOMPARE(error->text(), shown);
        QVERIFY(send->isEnabled());
        QCOMPARE(send->text(), QString("发送验证码"));
        // Four countdown steps pass without a change: a failed request must not start the
        // countdown late either.
        QTest::qWait(200);
        QCOMPARE(send->text(), QString("发送验证码"));
        QVERIFY(send->isEnabled());
        // The service with the refused certificate cannot be made to answer, so the second try is
        // left to the other rows.
        if (tls)
            return;

        // The next try reaches the service: the code is sent and only now the countdown runs.
        QCOMPARE(fixture.server.lastSmsCode(), QString());
        // The fault was set to repeat without end, so without this the second try would fail like
        // the first.
        fixture.server.clearFaults();
        click(page, "btnSendSms");
        QTRY_VERIFY(send->text().startsWith("重新发送(")); // counting down (a tick is 50 ms)
        QVERIFY(!send->isEnabled());
        // No wait is needed: the countdown starts with the confirmation, and the service has made
        // the code before it confirms.
        QVERIFY(!fixture.server.lastSmsCode().isEmpty());
        QVERIFY(error->isHidden());
    }

    void smsCountdownWaitsForTheConfirmation()
    {
        ClientFixture fixture;
        // The answer is held back by half a second, which opens a gap between the click and the
        // confirmation in which the button can be watched.
        fixture.server.queueFault("/v2/api/register", Fault::delay(500));
        GlobalData data(fixture.dataDir());
        StartUpWindow dialog(&data);
        auto *page = openPage<SmsLoginWidget>(dialog, "btnSmsMode");
        page->setCountdownInterval(50);
        auto *send = child<QPushButton>(page, "btnSendSms");
        QTest::keyClicks(child<QLineEdit>(page, "editPhone"), "13800000000");
        click(page, "btnSendSms");
        // The wait starts once the request has arrived. The 250 ms that follow end halfway through
        // the delay, so the answer is still out when the label is checked.
        QTRY_COMPARE(fixture.server.requestsTo("/v2/api/register").size(), 1);
        QTest::qWait(250); // five ticks, had the countdown started
        QCOMPARE(send->text(), QString("发送验证码"));
        QVERIFY(!send->isEnabled());
        QTRY_VERIFY(!fixture.server.lastSmsCode().isEmpty());
        QTRY_VERIFY(send->text().startsWith("重新发送(")); // counting down (a tick is 50 ms)
        // Runs through the whole countdown at 50 ms a step and expects the first label again at
        // the end.
        QTRY_COMPARE(send->text(), QString("发送验证码"));
        QVERIFY(send->isEnabled());
        QCOMPARE(fixture.server.requestsTo("/v2/api/register").size(), 1);
    }

    void smsSignInFailures_data()
    {
        // The sign-in has two steps, first the code and then the token exchange; the path says
        // which one fails. A failure in either has to reach the same label.
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status"); // 0: the connection is dropped
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        const QString signIn = "/v2/unionregister/register";
        const QString token = "/v2/oauth/token";
        QTest::newRow("code sign-in unreachable") << signIn << 0 << QByteArray() << "无法连接服务器，请检查网络";
        QTest::newRow("code sign-in not JSON")
            << signIn << 200 << QByteArray("<html/>") << "服务器返回了无法识别的数据";
        QTest::newRow("token exchange unreachable") << token << 0 << QByteArray() << "无法连接服务器，请检查网络";
        QTest::newRow("token exchange not a token reply")
            << token << 200 << QByteArray(R"({"error":"x"})") << "服务器返回了无法识别的数据";
        QTest::newRow("token exchange failing") << token << 500 << QByteArray("{}") << "服务器暂时不可用，请稍后再试";
        // No password was typed on this page, so the refusal reads as a failed sign-in without the
        // hint to check name and password.
        QTest::newRow("token exchange refused") << token << 400 << QByteArray(R"({"error":"invalid_grant"})") << "登录失败";
    }
    void smsSignInFailures()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        ClientFixture fixture;
        GlobalData data(fixture.dataDir());
        StartUpWindow dialog(&data);
        auto *page = openPage<SmsLoginWidget>(dialog, "btnSmsMode");
        QTest::keyClicks(child<QLineEdit>(page, "editPhone"), "13800000000");
        click(page, "btnSendSms");
        QTRY_VERIFY(!fixture.server.lastSmsCode().isEmpty());
        // The service knows the code a little earlier than the page knows that it was sent.
        // Signing in before the confirmation would end with the form's own message, as smsSignIn
        // shows, and not with the one under test.
        QTRY_VERIFY(child<QPushButton>(page, "btnSendSms")->text().startsWith("重新发送"));
        QTest::keyClicks(child<QLineEdit>(page, "editSmsNo"), fixture.server.lastSmsCode());
        Fault fault = status ? Fault::reply(status, body) : Fault::drop();
        // Repeats the fault because a dropped request may be sent again by the network layer, and
        // that second one must not succeed. It is queued after the code has been sent, so that
        // step is not disturbed.
        fault.times = 0;
        fixture.server.queueFault(path, fault);
        click(page, "btnSmsLogin");
        auto *error = child<QLabel>(page, "labelLoginError");
        QTRY_VERIFY(error->isVisible());
        QCOMPARE(error->text(), shown);
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.signedInToken());
    }

    void qrCodeLostOffersAFreshOne_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status"); // 0: no fault; nobody confirms the code within its lifetime
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        const QString expired = "二维码已失效，点击刷新";
        const QString unavailable = "服务器暂时不可用，请稍后再试\n点击刷新";
        // The empty path goes with status 0: nothing fails, the code simply reaches the end of its
        // lifetime.
        QTest::newRow("code not confirmed in time") << "" << 0 << QByteArray() << expired;
        QTest::newRow("no scene") << "/api/wxqrtoken.ashx" << 503 << QByteArray("{}") << unavailable;
        QTest::newRow("scene refused") << "/api/wxqrtoken.ashx" << 200 << QByteArray(R"({"State":false})")
                                       << "服务器返回了无法识别的数据\n点击刷新";
        // A server error is named as such, while the next row's 64 bytes arrive with status 200
        // but are no picture. In that case the code is treated as expired.
        QTest::newRow("picture not served") << "/api/qrcodeproxy.ashx" << 500 << QByteArray() << unavailable;
        QTest::newRow("picture undecodable") << "/api/qrcodeproxy.ashx" << 200 << QByteArray(64, 'x') << expired;
    }
    void qrCodeLostOffersAFreshOne()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        ClientFixture fixture;
        // The service keeps saying that nobody has scanned the code yet.
        fixture.server.setSceneWaitingAnswer("timeout");
        // The fault is not cleared later on, so the click for a fresh code counts on it having
        // been used up by then.
        if (status)
            fixture.server.queueFault(path, Fault::reply(status, body));
        GlobalData data(fixture.dataDir());
        StartUpWindow dialog(&data);
        auto *page = dialog.findChild<MicroMsgLoginWidget *>();
        dialog.signInService().setPollInterval(100);
        // Without a fault the code lives for 700 ms, which is seven polling intervals. The other
        // rows keep the normal lifetime, so that their fault ends the code and not the clock.
        dialog.signInService().setCodeLifetime(status ? SignInService::codeLifetimeMs : 700);
        dialog.show();
        auto *picture = child<QLabel>(page, "labelErWeiMa");
        auto *panel = child<QPushButton>(page, "btnRefreshQr");
        const auto scanChecks = [&] { return fixture.server.requestsTo("/api/wxLoginScanedForClient.ashx").size(); };
        QTRY_VERIFY(panel->isVisible());
        QCOMPARE(panel->text(), shown);
        if (!status)
            QVERIFY(scanChecks() >= 2); // "timeout" kept the page polling until the code's own end
        // Has to come before the click: with 700 ms the fresh code could run out before the test
        // confirms it.
        dialog.signInService().setCodeLifetime(SignInService::codeLifetimeMs);
        QVERIFY(picture->pixmap().isNull()); // no dead code to scan
        const qsizetype checks = scanChecks();
        // With the code gone there is nothing left to ask about, so the number of checks must
        // stand still.
        QTest::qWait(400);
        QCOMPARE(scanChecks(), checks);

        // Counted before the click, so the comparison below shows that it asked for exactly one
        // new scene. Earlier ids are collected as well, to prove that the next one was not used
        // before.
        const qsizetype scenes = fixture.server.requestsTo("/api/wxqrtoken.ashx").size();
        QStringList earlierScenes;
        for (const ReceivedRequest &request : fixture.server.requestsTo("/api/qrcodeproxy.ashx"))
            earlierScenes << request.queryValue("sceneid");
        QTest::mouseClick(panel, Qt::LeftButton);
        QVERIFY(panel->isHidden());
        QTRY_VERIFY(!picture->pixmap().isNull());
        QCOMPARE(fixture.server.requestsTo("/api/wxqrtoken.ashx").size(), scenes + 1);
        const QString scene = fixture.server.requestsTo("/api/qrcodeproxy.ashx").last().queryValue("sceneid");
        QVERIFY(!scene.isEmpty() && !earlierScenes.contains(scene));
        QTRY_VERIFY(scanChecks() > checks);
        // Polling has to move on to the new scene. If it kept asking about the old one, confirming
        // the new code would have no effect.
        QCOMPARE(fixture.server.requestsTo("/api/wxLoginScanedForClient.ashx").last().queryValue("sceneid"), scene);
        QVERIFY(fixture.server.confirmScene(scene, "13800000000"));
        QTRY_VERIFY(!dialog.isVisible());
        QVERIFY(dialog.signedInToken());
    }

    // "false" and "timeout" both mean that nobody has scanned the code yet: a phone that confirms later signs in.
    void qrWaitingAnswersKeepPolling_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("false") << "false";
        QTest::newRow("timeout") << "timeout";
    }
    void qrWaitingAnswersKeepPolling()
    {
        QFETCH(QString, answer);
        ClientFixture fixture;
        fixture.server.setSceneWaitingAnswer(answer);
        GlobalData data(fixture.dataDir());
        StartUpWindow dialog(&data);
        auto *page = dialog.findChild<MicroMsgLoginWidget *>();
        dialog.signInService().setPollInterval(100);
        dialog.show();
        const auto checks = [&] { return fixture.server.requestsTo("/api/wxLoginScanedForClient.ashx"); };
        // By the third check at least two waiting answers have been taken in, so the answer under
        // test did not end the polling.
        QTRY_VERIFY(checks().size() >= 3);
        QVERIFY(child<QPushButton>(page, "btnRefreshQr")->isHidden());
        // The id is taken from the last check, which makes it the scene that the page is asking
        // about right now.
        QVERIFY(fixture.server.confirmScene(checks().last().queryValue("sceneid"), "13800000000"));
        QTRY_VERIFY(!dialog.isVisible());
        QVERIFY(dialog.signedInToken());
    }

    // A scan check that keeps failing says so over the code, which stays; once checks work again, so does sign-in.
    void qrFailingScanChecksAreShown()
    {
        ClientFixture fixture;
        Fault failing = Fault::reply(502, "<html>bad gateway</html>");
        // The failure goes on until clearFaults, so the test decides when the service recovers.
        failing.times = 0;
        fixture.server.queueFault("/api/wxLoginScanedForClient.ashx", failing);
        GlobalData data(fixture.dataDir());
        StartUpWindow dialog(&data);
        auto *page = dialog.findChild<MicroMsgLoginWidget *>();
        dialog.signInService().setPollInterval(100);
        dialog.show();
        auto *notice = child<QLabel>(page, "labelError");
        QTRY_VERIFY(notice->isVisible());
        QCOMPARE(notice->text(), QString("服务器暂时不可用，请稍后再试"));
        // This is the difference to a lost code: the picture stays, no refresh is offered, and the
        // notice is all that changes.
        QVERIFY(!child<QLabel>(page, "labelErWeiMa")->pixmap().isNull());
        QVERIFY(child<QPushButton>(page, "btnRefreshQr")->isHidden());

        fixture.server.clearFaults();
        // Nobody clicks anything here. The next check that succeeds has to take the notice away by
        // itself.
        QTRY_VERIFY(notice->isHidden());
        const QString scene = fixture.server.requestsTo("/api/wxLoginScanedForClient.ashx").last().queryValue("sceneid");
        QVERIFY(fixture.server.confirmScene(scene, "13800000000"));
        QTRY_VERIFY(!dialog.isVisible());
    }

    // Whatever the endpoint tables say, a password, a code or the client's secret never goes out in the clear.
    void signInOnlyOverHttpsOrLoopback_data()
    {
        // Names the one entry of the endpoint table that is replaced. The fixture's own address is
        // plain HTTP on the loopback interface, and the other tests sign in there, so it is the
        // foreign host that makes these rows fail.
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("mode");
        QTest::newRow("password") << "Account.signInUrl"
                                  << "btnPwdMode";
        QTest::newRow("SMS code") << "Account.verifyCodeSignInUrl"
                                  << "btnSmsMode";
    }
    void signInOnlyOverHttpsOrLoopback()
    {
        QFETCH(QString, endpoint);
        QFETCH(QString, mode);
        ClientFixture fixture;
        // A documentation address: the sign-in must stop before anything is sent there.
        const QString outside = "http://192.0.2.1/v2/oauth/token";
        // Replaced before GlobalData is built on the fixture's directory. In the SMS row the code
        // is still sent by the fixture's service, because just the sign-in entry changes, so the
        // test gets as far as the last step.
        fixture.setEndpoint(endpoint, outside);
        GlobalData data(fixture.dataDir());
        StartUpWindow dialog(&data);
        QLabel *error = nullptr;
        if (mode == "btnPwdMode") {
            auto *page = openPage<PwdLoginWidget>(dialog, "btnPwdMode");
            typeCredentials(page);
            click(page, "btnPwdLogin");
            error = child<QLabel>(page, "labelPwdError");
        } else {
            auto *page = openPage<SmsLoginWidget>(dialog, "btnSmsMode");
            QTest::keyClicks(child<QLineEdit>(page, "editPhone"), "13800000000");
            click(page, "btnSendSms");
            QTRY_VERIFY(!fixture.server.lastSmsCode().isEmpty());
            QTest::keyClicks(child<QLineEdit>(page, "editSmsNo"), fixture.server.lastSmsCode());
            click(page, "btnSmsLogin");
            error = child<QLabel>(page, "labelLoginError");
        }
        // This text differs from the one for an unreachable server, so it shows that the client
        // refused the address and did not merely get no answer.
        QTRY_COMPARE(error->text(), QString("服务地址不安全（未使用 HTTPS），已停止登录"));
        QVERIFY(error->isVisible());
        QVERIFY(!dialog.signedInToken());
    }

    void qrFailedExchangeOffersAFreshCode_data()
    {
        QTest::addColumn<int>("status"); // 0: the connection is dropped
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        // Each message has two lines: the reason as on the other pages, then the invitation to
        // click for a new code.
        QTest::newRow("unreachable") << 0 << QByteArray() << "无法连接服务器，请检查网络\n点击刷新";
        QTest::newRow("not a token reply") << 200 << QByteArray("[]") << "服务器返回了无法识别的数据\n点击刷新";
        QTest::newRow("refused") << 400 << QByteArray(R"({"error":"invalid_grant"})") << "登录失败\n点击刷新";
    }
    void qrFailedExchangeOffersAFreshCode()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        ClientFixture fixture;
        Fault fault = status ? Fault::reply(status, body) : Fault::drop();
        fault.times = 0;
        fixture.server.queueFault("/v2/oauth/token", fault);
        GlobalData data(fixture.dataDir());
        StartUpWindow dialog(&data);
        auto *page = dialog.findChild<MicroMsgLoginWidget *>();
        dialog.signInService().setPollInterval(100);
        dialog.show();
        auto *panel = child<QPushButton>(page, "btnRefreshQr");
        // The picture has been asked for before the first scan check goes out, so the id of the
        // scene can be read afterwards.
        QTRY_VERIFY(!fixture.server.requestsTo("/api/wxLoginScanedForClient.ashx").isEmpty());
        const QString first = fixture.server.requestsTo("/api/qrcodeproxy.ashx").value(0).queryValue("sceneid");
        QVERIFY(fixture.server.confirmScene(first, "13800000000"));
        QTRY_VERIFY(panel->isVisible());
        QCOMPARE(panel->text(), shown);
        // Makes sure that the exchange was really tried and that the panel did not appear because
        // of an earlier step.
        QVERIFY(!fixture.server.requestsTo("/v2/oauth/token").isEmpty());
        // Must happen before the click on the panel, since the fault repeats and would also hit
        // the exchange for the second code.
        fixture.server.clearFaults();

        QTest::mouseClick(panel, Qt::LeftButton);
        QTRY_COMPARE(fixture.server.requestsTo("/api/qrcodeproxy.ashx").size(), 2);
        const QString second = fixture.server.requestsTo("/api/qrcodeproxy.ashx").last().queryValue("sceneid");
        // The first scene has already been confirmed and its code handed out, so the way on is a
        // new scene and not another try with the old one.
        QVERIFY(second != first);
        QTRY_VERIFY(!child<QLabel>(page, "labelErWeiMa")->pixmap().isNull());
        QVERIFY(fixture.server.confirmScene(second, "13800000000"));
        QTRY_VERIFY(!dialog.isVisible());
        QVERIFY(dialog.signedInToken());
    }

    void unansweredPasswordSignInFails()
    {
        ClientFixture fixture;
        // A minute is far beyond both the transfer timeout below and the five seconds of a QTRY,
        // so the sign-in can end in time through the client's own timeout alone.
        fixture.server.queueFault("/v2/oauth/token", Fault::delay(60000));
        GlobalData data(fixture.dataDir());
        StartUpWindow dialog(&data);
        auto *page = openPage<PwdLoginWidget>(dialog, "btnPwdMode");
        // Set after the page is open but before the click, as it has to apply to the request that
        // the click starts.
        dialog.signInService().setTransferTimeout(300);
        typeCredentials(page);
        click(page, "btnPwdLogin");
        // Running out of time reads like an unreachable server, since the user can do no more
        // about the one than about the other.
        QTRY_COMPARE(child<QLabel>(page, "labelPwdError")->text(), QString("无法连接服务器，请检查网络"));
        QVERIFY(child<QLabel>(page, "labelPwdError")->isVisible());
        QVERIFY(!dialog.signedInToken());
        QVERIFY(dialog.isVisible());
        // The next try goes out and is answered.
        click(page, "btnPwdLogin");
        // Counts on the delay having been spent on the first request. The timeout of 300 ms still
        // holds, so the answer has to come within it.
        QTRY_VERIFY(!dialog.isVisible());
        QVERIFY(dialog.signedInToken());
    }

    void registerAndForgottenPasswordOpenTheMakerSite()
    {
        ClientFixture fixture;
        UrlRecorder recorder;
        // The handler is installed for the whole process and takes over every http address the
        // program opens, so no real browser starts.
        QDesktopServices::setUrlHandler("http", &recorder, "open");
        GlobalData data(fixture.dataDir());
        StartUpWindow dialog(&data);
        dialog.show();
        click(&dialog, "btnRegister");
        click(&dialog, "btnPwdMode");
        click(dialog.findChild<PwdLoginWidget *>(), "btnForgetPwd");
        // Taken back before the first comparison: a failed one leaves the function at once, and
        // the handler would then point to a recorder that no longer exists.
        QDesktopServices::unsetUrlHandler("http");
        const QString maker = fixture.server.makerSiteUrl().toString(QUrl::StripTrailingSlash);
        // The base address comes without its closing slash. The register address adds its query
        // directly, while the one for the forgotten password puts a slash in between.
        QCOMPARE(recorder.opened, QList<QUrl>({QUrl(maker + "?ac=reg&rfrom=1040"), QUrl(maker + "/?rp=fpd")}));
        QVERIFY(dialog.isVisible());
    }

    void registerAddressTakesItsQueryAndHostFromTheIni()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath("settings.ini");
        // The file does not exist yet, so the given host and the built-in query are used.
        QCOMPARE(SiteAddresses::registerAddress(ini, "https://m.example"),
                 QString("https://m.example?ac=reg&rfrom=1040"));
        {
            // The block matters: the settings are written out when the object is destroyed, and
            // registerAddress has to find them in the file.
            QSettings settings(ini, QSettings::IniFormat);
            settings.setValue("querystring/b", "2");
            settings.setValue("querystring/a", "1");
        }
        // Written as b, then a, but read back in alphabetical order. Each pair is followed by an
        // ampersand, the last one too, and the built-in query is replaced as a whole.
        QCOMPARE(SiteAddresses::registerAddress(ini, "https://m.example"), QString("https://m.example?a=1&b=2&"));
        {
            QSettings settings(ini, QSettings::IniFormat);
            // Adds to the file without removing the two entries from before, so the next check
            // sees the new host together with the old query.
            settings.setValue("register/host", "https://reg.example/r");
        }
        QCOMPARE(SiteAddresses::registerAddress(ini, "https://m.example"), QString("https://reg.example/r?a=1&b=2&"));
    }

    // The keyboard alone signs in: the form starts at the phone field and Tab follows the form.
    void keyboardAloneSignsInOnThePasswordPage()
    {
        ClientFixture fixture;
        QVERIFY(fixture.isReady());
        GlobalData data(fixture.dataDir());
        StartUpWindow dialog(&data);
        QVERIFY(showActive(dialog));
        click(&dialog, "btnPwdMode");
        auto *page = dialog.findChild<PwdLoginWidget *>();
        QVERIFY(page);
        // Waits for the focus, which has to move to the first field on its own after the click on
        // the mode button.
        QTRY_COMPARE(QApplication::focusWidget(), child<QWidget>(page, "editUserName"));

        auto *signIn = child<QPushButton>(page, "btnPwdLogin");
        // Taken while the phone field has the focus, as the picture to compare with once the
        // button has it.
        const QImage withoutFocus = signIn->grab().toImage();
        for (const char *next : {"editPwd", "checkBtnAutoPwd", "btnPwdLogin", "btnForgetPwd"}) {
            // Each key goes to whatever has the focus at that moment, as with a real keyboard, so
            // a wrong tab order cannot go unnoticed.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), child<QWidget>(page, next));
        }
        // The sign-in button shows that it has the focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), signIn);
        QVERIFY(signIn->grab().toImage() != withoutFocus);

        // Two steps back lead from the button over the tick box to the password field; one more,
        // after typing, leads to the phone field. Filling in the form backwards tests the order in
        // both directions.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QTest::keyClicks(QApplication::focusWidget(), "demo123");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QTest::keyClicks(QApplication::focusWidget(), "13800000000");
        QCOMPARE(child<QLineEdit>(page, "editPwd")->text(), QString("demo123"));
        // Three steps forward pass the password field and the tick box and end on the button,
        // which the space bar then presses.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), signIn);
        QTest::keyClick(signIn, Qt::Key_Space);
        QTRY_VERIFY(!dialog.isVisible());
        QVERIFY(dialog.signedInToken());
    }

    // Each page starts at its first field, so that typed keys land there, and Tab goes the way the eye reads:
    // title strip, mode buttons, the page's fields, the link under them, and round again.
    void pagesStartAtTheirFirstFieldAndTabReadsInOrder_data()
    {
        QTest::addColumn<QString>("mode"); // the mode button clicked; empty: the page the dialog opens with
        QTest::addColumn<QStringList>("order"); // the focus at first, then after each Tab
        // These six controls lie outside the page's own fields and are the same for both forms, so
        // the expected order is put together from the page's part, this list and the first field
        // again.
        const QStringList around{"btnRegister", "btnMin", "btnExit", "btnMicroMsgMode", "btnPwdMode", "btnSmsMode"};
        // Here the round starts in the middle, at the button of the current mode, because this
        // page has no field to type into. The repeated last name shows that the circle closes.
        QTest::newRow("QR code") << QString()
                                 << QStringList{"btnMicroMsgMode", "btnPwdMode", "btnSmsMode",     "btnRegister",
                                                "btnMin",          "btnExit",    "btnMicroMsgMode"};
        QTest::newRow("SMS code") << "btnSmsMode"
                                  << QStringList{"editPhone", "editSmsNo", "btnSendSms", "btnSmsLogin"} + around
                                         + QStringList{"editPhone"};
        QTest::newRow("password") << "btnPwdMode"
                                  << QStringList{"editUserName", "editPwd", "checkBtnAutoPwd", "btnPwdLogin",
                                                 "btnForgetPwd"}
                                         + around + QStringList{"editUserName"};
    }

    void pagesStartAtTheirFirstFieldAndTabReadsInOrder()
    {
        QFETCH(QString, mode);
        QFETCH(QStringList, order);
        ClientFixture fixture;
        QVERIFY(fixture.isReady());
        GlobalData data(fixture.dataDir());
        StartUpWindow dialog(&data);
        QVERIFY(showActive(dialog));
        if (!mode.isEmpty())
            click(&dialog, qPrintable(mode));
        // The first entry is where the focus has to be without any Tab.
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), order.constFirst());

        // Digits typed at once go into the first field.
        if (auto *field = qobject_cast<QLineEdit *>(QApplication::focusWidget())) {
            // The QR code page starts at a button and is not typed into. On the other pages the
            // eleven digits prove that the focus is real and that the field takes them.
            QTest::keyClicks(field, "13800000000");
            QCOMPARE(field->text(), QString("13800000000"));
        }
        // Starts at 1 because entry 0 has just been checked. For the SMS page the list has eleven
        // entries, so Tab is pressed ten times.
        for (qsizetype i = 1; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), order.at(i));
        }
        // The focus is now on the last entry, so the way back begins one before it. With eleven
        // entries it runs from index 9 down to 0.
        for (qsizetype i = order.size() - 2; i >= 0; --i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            QCOMPARE(QApplication::focusWidget()->objectName(), order.at(i));
        }
    }

    void iconButtonsHaveNames()
    {
        ClientFixture fixture;
        GlobalData data(fixture.dataDir());
        StartUpWindow dialog(&data);
        for (const char *name : {"btnExit", "btnMin"}) {
            auto *button = child<QPushButton>(&dialog, name);
            // The buttons show a picture and no text, so the name for a screen reader has to come
            // from elsewhere; it must be the same as the tool tip.
            QVERIFY2(button->text().isEmpty(), name);
            QVERIFY2(!button->toolTip().isEmpty(), name);
            QCOMPARE(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), button->toolTip());
        }
    }

    // At scale 2.5 the test's 1600 x 1000 screen has 640 x 400 logical pixels, less than the form's 430 high, as a
    // 1366 x 768 screen has at scale 2: the dialog, its title buttons and its lowest control are on the screen.
    void smallScreenShowsTheWholeDialog()
    {
        // The scale factor is read when the application object is created, too early for a running
        // test to set it. The test therefore starts its own program again with the scale set, and
        // the second variable tells that process to do the real work instead of starting yet
        // another one.
        if (qEnvironmentVariableIsEmpty("VERDO_TEST_SMALL_SCREEN")) {
            QProcess child;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("QT_SCALE_FACTOR", "2.5");
            environment.insert("VERDO_TEST_SMALL_SCREEN", "1");
            child.setProcessEnvironment(environment);
            // Passes the child's output through, so that a failed check in it can be read in the
            // log of this run.
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            // With the name of this test as its argument the child runs nothing else.
            child.start(QCoreApplication::applicationFilePath(), {QTest::currentTestFunction()});
            QVERIFY(child.waitForFinished(60000));
            // A QTest program ends with the number of failed tests, so 0 means that the check in
            // the child passed.
            QCOMPARE(child.exitCode(), 0);
            return;
        }
        ClientFixture fixture;
        GlobalData data(fixture.dataDir());
        StartUpWindow dialog(&data);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QRect available = dialog.screen()->availableGeometry();
        // Guards the premise: 1000 / 2.5 gives 400, less than the form's 430. On a larger screen
        // the checks below would pass without proving anything.
        QCOMPARE_LT(available.height(), 430);
        // The frame counts as well, not just the contents, and the wait leaves the window time to
        // get its final place and size.
        QTRY_VERIFY(available.contains(dialog.frameGeometry()));
        for (const char *name : {"btnExit", "btnMin", "btnRegister"}) {
            // Turns each button's rectangle into the dialog's coordinates. As the dialog lies on
            // the screen, a button that lies wholly inside it can be seen and reached too.
            const QWidget *part = child<QWidget>(&dialog, name);
            QVERIFY2(dialog.rect().contains(QRect(part->mapTo(&dialog, QPoint()), part->size())), name);
        }
    }

    void exitButtonClosesWithoutSignIn()
    {
        ClientFixture fixture;
        GlobalData data(fixture.dataDir());
        StartUpWindow dialog(&data);
        dialog.show();
        QTest::mouseDClick(child<QWidget>(&dialog, "widgetTitle"), Qt::LeftButton); // does nothing
        QVERIFY(!dialog.isMaximized());
        // Leaving by this button hides the dialog just as a sign-in does. What tells the two apart
        // afterwards is whether there is a token.
        click(&dialog, "btnExit");
        QVERIFY(!dialog.isVisible());
        QVERIFY(!dialog.signedInToken());
    }
};

// Creates the application object and runs the tests. The moc file has to be included below because
// the classes with Q_OBJECT are declared in this source file and not in a header.
QTEST_MAIN(TestLogin)
#include "tst_login.moc"
