/*
 * Reads and operates other programs' accessible objects through blocking D-Bus calls. connect()
 * comes first: it switches accessibility on over the session bus, asks there for the accessibility
 * bus's address and opens the connection that the other requests use. A Node is only a service
 * name and an object path, so each question about it is a fresh call. After connect(), failed
 * calls are not reported as errors but turn into empty, zero or false results.
 */
#include "atspitree.h"

#include <QDBusArgument>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusVariant>

namespace AtSpi {

namespace {

const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString registry = QStringLiteral("org.a11y.atspi.Registry");
const QDBusObjectPath rootPath(QStringLiteral("/org/a11y/atspi/accessible/root"));
// Calls on an application that is busy (the engine starting) wait that long, not D-Bus's 25 s.
constexpr int callTimeoutMs = 5000;

// Sends one method call to the object that node names and blocks for the reply. A timeout or
// refusal comes back as an error message, so callers check the reply before using it.
QDBusMessage call(const QDBusConnection &bus, const Node &node, const QString &interface, const QString &method,
                  const QVariantList &arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(node.service, node.path.path(), interface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, callTimeoutMs);
}

} // namespace

// On the bus a Node is a structure of service name, then path; operator>> must read them in the
// same order.
QDBusArgument &operator<<(QDBusArgument &argument, const Node &node)
{
    argument.beginStructure();
    argument << node.service << node.path;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, Node &node)
{
    argument.beginStructure();
    argument >> node.service >> node.path;
    argument.endStructure();
    return argument;
}

bool Reader::connect()
{
    qDBusRegisterMetaType<Node>();
    qDBusRegisterMetaType<QList<Node>>();
    const QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected()) {
        m_error = QStringLiteral("no session bus");
        return false;
    }
    // Both switches, as Orca sets them: Qt versions differ in which one they follow.
    for (const QString &status : {QStringLiteral("IsEnabled"), QStringLiteral("ScreenReaderEnabled")}) {
        QDBusMessage enable =
            QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                           QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
        // Properties.Set takes its value as a D-Bus variant, hence the QDBusVariant around the
        // bool.
        enable.setArguments({QStringLiteral("org.a11y.Status"), status, QVariant::fromValue(QDBusVariant(true))});
        const QDBusMessage enabled = session.call(enable);
        if (enabled.type() == QDBusMessage::ErrorMessage) {
            m_error = QStringLiteral("org.a11y.Bus (at-spi2-core) does not answer: ") + enabled.errorMessage();
            return false;
        }
    }
    // The accessibility bus is separate from the session bus, which only gives out its address.
    const QDBusReply<QString> address =
        session.call(QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                    QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
    if (!address.isValid()) {
        m_error = QStringLiteral("no accessibility bus: ") + address.error().message();
        return false;
    }
    m_bus = QDBusConnection::connectToBus(address.value(), QStringLiteral("atspi-reader"));
    if (!m_bus.isConnected()) {
        m_error = QStringLiteral("cannot connect to the accessibility bus at ") + address.value();
        return false;
    }
    return true;
}

QList<Node> Reader::applications() const
{
    // The registry's root object has the running applications as its children.
    return children({registry, rootPath});
}

std::optional<Node> Reader::application(const QString &wanted) const
{
    for (const Node &node : applications()) {
        if (name(node) == wanted)
            return node;
    }
    return std::nullopt;
}

// Gives an invalid QVariant when the call fails, which name() turns into an empty string: an
// unnamed object and one that no longer answers look alike there.
QVariant Reader::property(const Node &node, const QString &interface, const QString &name) const
{
    const QDBusMessage reply =
        call(m_bus, node, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), {interface, name});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant();
}

QString Reader::name(const Node &node) const
{
    return property(node, accessibleInterface, QStringLiteral("Name")).toString();
}

// 0 stands for a failed call and equals none of the values in Role.
uint Reader::role(const Node &node) const
{
    const QDBusReply<uint> reply = call(m_bus, node, accessibleInterface, QStringLiteral("GetRole"));
    return reply.isValid() ? reply.value() : 0;
}

bool Reader::has(const Node &node, State state) const
{
    const QDBusMessage reply = call(m_bus, node, accessibleInterface, QStringLiteral("GetState"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    QList<uint> words;
    reply.arguments().constFirst().value<QDBusArgument>() >> words;
    // The states arrive as a bit set in 32-bit words: Showing (25) is bit 25 of word 0, while a
    // state numbered 33 would be bit 1 of word 1. A reply with too few words counts as not set.
    const uint word = state / 32;
    return word < uint(words.size()) && (words[word] >> (state % 32)) & 1U;
}

QList<Node> Reader::children(const Node &node) const
{
    const QDBusMessage reply = call(m_bus, node, accessibleInterface, QStringLiteral("GetChildren"));
    QList<Node> found;
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        reply.arguments().constFirst().value<QDBusArgument>() >> found;
    return found;
}

QList<Node> Reader::subtree(const Node &node, const std::function<bool(const Node &)> &descend) const
{
    // The node is listed before descend is asked, so a refused node still appears, without its
    // children. Each level costs a call per node, which makes refusing a large branch worthwhile.
    QList<Node> nodes{node};
    if (descend && !descend(node))
        return nodes;
    for (const Node &child : children(node))
        nodes += subtree(child, descend);
    return nodes;
}

std::optional<Node> Reader::find(const Node &under, uint wanted, const QString &wantedName) const
{
    // The whole subtree is collected before the first comparison, so an early match saves only the
    // role and name calls. The search starts with under itself.
    for (const Node &node : subtree(under)) {
        if (role(node) == wanted && (wantedName.isEmpty() || name(node) == wantedName))
            return node;
    }
    return std::nullopt;
}

bool Reader::press(const Node &node) const
{
    // Action 0 is the first in the object's list. False means either that the call failed or that
    // the object declined.
    const QDBusReply<bool> done =
        call(m_bus, node, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("DoAction"), {0});
    return done.isValid() && done.value();
}

bool Reader::setText(const Node &node, const QString &text) const
{
    const QDBusReply<bool> done =
        call(m_bus, node, QStringLiteral("org.a11y.atspi.EditableText"), QStringLiteral("SetTextContents"), {text});
    return done.isValid() && done.value();
}

QString Reader::dump(const Node &node, int depth) const
{
    QString lines = QString(depth * 2, u' ') + QString::number(role(node)) + u' ' + name(node) + u'\n';
    // A web document gets its own line but its content is left out, which keeps the page from
    // swamping the message.
    if (role(node) == DocumentWeb)
        return lines;
    for (const Node &child : children(node))
        lines += dump(child, depth + 1);
    return lines;
}

} // namespace AtSpi
