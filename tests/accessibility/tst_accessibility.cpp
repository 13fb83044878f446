// The program as a screen reader meets it: the real program runs against the sandbox on a private session bus
// with at-spi2-core's accessibility bus, and the test reads its accessible tree over AT-SPI as an assistive
// technology does. It signs in through that tree alone (fields filled and buttons pressed by their actions).
#include "atspitree.h"
#include "clientinstall.h"
#include "sandboxserver.h"

#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;
using AtSpi::Node;

namespace {

constexpr int startTimeout = 60000;
constexpr int pageTimeout = 60000;

// The roles a user operates: each needs a name to be told apart. Qt 6.8 may give a line edit the role "entry"
// where 6.4 gives "text"; both count.
const QList<uint> controlRoles{AtSpi::PushButton, AtSpi::ToggleButton, AtSpi::CheckBox, AtSpi::RadioButton,
                               AtSpi::PageTab,    AtSpi::Text,         AtSpi::Entry,    AtSpi::PasswordText,
                               AtSpi::ComboBox,   AtSpi::SpinButton,   AtSpi::MenuItem};

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void loginDialogControlsHaveNames_data();
    void loginDialogControlsHaveNames();
    void signInThroughTheAccessibleTree();
    void mainWindowControlsHaveNames();
    void servicePageIsInTheTree();

private:
    std::optional<Node> window(const QString &title) const;
    // The controls under root a user meets (shown ones), the web page's own content left out, that have no name.
    QStringList unnamedControls(const Node &root) const;
    QString describe(const Node &node) const { return m_reader.dump(node); }

    AtSpi::Reader m_reader;
    SandboxServer m_server;
    QTemporaryDir m_endpoints;
    ClientInstall m_client;
    std::optional<Node> m_app;
};

void TestAccessibility::initTestCase()
{
    if (qEnvironmentVariableIntValue("VERDO_TEST_SESSION_BUS") != 1)
        QSKIP("needs a private session bus: run through ctest (dbus-run-session)");
    QVERIFY2(m_reader.connect(), qPrintable(m_reader.error()));
    QVERIFY(m_server.listen());
    QVERIFY(m_endpoints.isValid() && m_server.writeEndpoints(m_endpoints.path()));
    QVERIFY2(m_client.prepare(QStringLiteral(CLIENT_PROGRAM), m_endpoints.path(), 0),
             "cannot copy the program into a private folder");
    // The program finds the desktop's accessibility as it is; it sets the engine's switch itself.
    for (const QString &name : {u"QTWEBENGINE_REMOTE_DEBUGGING"_s, u"QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"_s,
                                u"QT_LINUX_ACCESSIBILITY_ALWAYS_ON"_s, u"QT_ACCESSIBILITY"_s})
        m_client.unsetEnvironment(name);
    m_client.start();
    QTRY_VERIFY_WITH_TIMEOUT((m_app = m_reader.application(u"VerdoClientAcc"_s)), startTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(window(u"登录"_s), startTimeout);
}

void TestAccessibility::cleanupTestCase()
{
    m_client.stopAll();
    if (QTest::currentTestFailed())
        qWarning().noquote() << "the program's output:\n" << m_client.log();
}

std::optional<Node> TestAccessibility::window(const QString &title) const
{
    if (!m_app)
        return std::nullopt;
    for (const Node &node : m_reader.children(*m_app)) {
        if (m_reader.name(node) == title && m_reader.has(node, AtSpi::Showing))
            return node;
    }
    return std::nullopt;
}

QStringList TestAccessibility::unnamedControls(const Node &root) const
{
    QStringList unnamed;
    const QList<Node> nodes =
        m_reader.subtree(root, [this](const Node &node) { return m_reader.role(node) != AtSpi::DocumentWeb; });
    for (const Node &node : nodes) {
        const uint role = m_reader.role(node);
        if (controlRoles.contains(role) && m_reader.name(node).trimmed().isEmpty()
            && m_reader.has(node, AtSpi::Visible))
            unnamed << u"role %1 at %2"_s.arg(role).arg(node.path.path());
    }
    return unnamed;
}

// Each sign-in page, chosen by its mode switch's own action: the switches read as radio buttons, the chosen
// one checked, and every control of the dialog has a name. Password comes last: the next stage signs in there.
void TestAccessibility::loginDialogControlsHaveNames_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("QR code") << u"微信扫码登录"_s;
    QTest::newRow("SMS code") << u"验证码登录"_s;
    QTest::newRow("password") << u"密码登录"_s;
}

void TestAccessibility::loginDialogControlsHaveNames()
{
    QFETCH(QString, mode);
    const std::optional<Node> dialog = window(u"登录"_s);
    QVERIFY(dialog);
    const std::optional<Node> chosen = m_reader.find(*dialog, AtSpi::RadioButton, mode);
    QVERIFY2(chosen, qPrintable(u"no radio button %1 in\n"_s + describe(*dialog)));
    QVERIFY(m_reader.press(*chosen));
    QTRY_VERIFY(m_reader.has(*chosen, AtSpi::Checked));

    QStringList modes;
    for (const Node &node : m_reader.subtree(*dialog)) {
        if (m_reader.role(node) == AtSpi::RadioButton)
            modes << m_reader.name(node) + (m_reader.has(node, AtSpi::Checked) ? u" (checked)"_s : QString());
    }
    QCOMPARE(modes.size(), 3);
    QCOMPARE(modes.filter(u"(checked)"_s), QStringList{mode + u" (checked)"_s});

    const QStringList unnamed = unnamedControls(*dialog);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u'\n') + u"\n"_s + describe(*dialog)));
}

// A screen reader's user signs in: the fields are found by their names and the button pressed by its action.
void TestAccessibility::signInThroughTheAccessibleTree()
{
    const std::optional<Node> dialog = window(u"登录"_s);
    QVERIFY(dialog);
    QList<Node> fields;
    for (const Node &node : m_reader.subtree(*dialog)) {
        const uint role = m_reader.role(node);
        if (role == AtSpi::Text || role == AtSpi::Entry || role == AtSpi::PasswordText)
            fields << node;
    }
    QVERIFY2(fields.size() == 2, qPrintable(describe(*dialog)));
    QVERIFY(m_reader.setText(fields[0], u"13800000000"_s));
    QVERIFY(m_reader.setText(fields[1], u"demo123"_s));
    const std::optional<Node> signIn = m_reader.find(*dialog, AtSpi::PushButton, u"登录"_s);
    QVERIFY2(signIn, qPrintable(describe(*dialog)));
    QVERIFY(m_reader.press(*signIn));
    QTRY_VERIFY_WITH_TIMEOUT(window(u"Verdo云财务软件"_s), startTimeout);
}

// The window's native chrome: title strip, tool buttons, the account-set box, the server's left menu.
void TestAccessibility::mainWindowControlsHaveNames()
{
    const std::optional<Node> main = window(u"Verdo云财务软件"_s);
    QVERIFY(main);
    // The left menu is the server's: its entries are there once the menu came.
    QTRY_VERIFY_WITH_TIMEOUT(m_reader.find(*main, AtSpi::PushButton, u"凭证"_s), pageTimeout);
    for (const QString &tip : {u"在线客服"_s, u"加群交流"_s, u"下载APP"_s})
        QVERIFY2(m_reader.find(*main, AtSpi::PushButton, tip), qPrintable(tip));
    const std::optional<Node> sets = m_reader.find(*main, AtSpi::ComboBox);
    QVERIFY(sets);
    QVERIFY(!m_reader.name(*sets).isEmpty());

    const QStringList unnamed = unnamedControls(*main);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u'\n') + u"\n"_s + describe(*main)));
}

// The service's page is read, not only its frame: the engine's accessibility tree is there.
void TestAccessibility::servicePageIsInTheTree()
{
    const std::optional<Node> main = window(u"Verdo云财务软件"_s);
    QVERIFY(main);
    // Looked up again each time: a page loaded again is a document node of its own.
    const auto pageText = [this, &main] {
        const std::optional<Node> document = m_reader.find(*main, AtSpi::DocumentWeb);
        if (!document)
            return QString();
        QStringList names;
        for (const Node &node : m_reader.subtree(*document))
            names << m_reader.name(node);
        return names.join(u'\n');
    };
    QTRY_VERIFY2_WITH_TIMEOUT(pageText().contains(u"Verdo云财务"_s), qPrintable(pageText()), pageTimeout);
}

QTEST_GUILESS_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
