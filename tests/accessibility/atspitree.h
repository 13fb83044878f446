#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// What a screen reader reads of the desktop: the AT-SPI registry on the accessibility bus of the session bus
// this process runs on, read over D-Bus with no cache, as an assistive technology asks it.
namespace AtSpi {

// The few roles and states the checks name (numbers of at-spi2-core's AtspiRole and AtspiStateType).
enum Role : uint {
    CheckBox = 7,
    ComboBox = 11,
    Dialog = 16,
    Frame = 23,
    MenuItem = 35,
    PageTab = 37,
    PasswordText = 40,
    PushButton = 43,
    RadioButton = 44,
    SpinButton = 52,
    Text = 61,
    ToggleButton = 62,
    Window = 69,
    Entry = 79,
    DocumentWeb = 95,
};
enum State : uint { Checked = 4, Selected = 23, Showing = 25, Visible = 30 };

struct Node
{
    QString service;
    QDBusObjectPath path;
    bool operator==(const Node &other) const { return service == other.service && path == other.path; }
};

class Reader
{
public:
    // Turns the desktop's accessibility on (org.a11y.Status, as a screen reader does when it starts),
    // which starts the accessibility bus, and connects to that bus. False with the reason in error().
    bool connect();
    QString error() const { return m_error; }

    // The registry's applications.
    QList<Node> applications() const;
    std::optional<Node> application(const QString &name) const;

    QString name(const Node &node) const;
    uint role(const Node &node) const;
    bool has(const Node &node, State state) const;
    QList<Node> children(const Node &node) const;
    // Every node under node (itself included), depth first; descend decides whether a node's children follow.
    QList<Node> subtree(const Node &node, const std::function<bool(const Node &)> &descend = {}) const;
    // The first node under node with that role (and that name, when one is given).
    std::optional<Node> find(const Node &under, uint role, const QString &name = {}) const;

    // The Action interface: performs the control's own action (a button's press, a box's toggle), which comes
    // first in Qt's list.
    bool press(const Node &node) const;
    // The EditableText interface.
    bool setText(const Node &node, const QString &text) const;

    // One line per node: role, name and children, for a failure's message.
    QString dump(const Node &node, int depth = 0) const;

private:
    QVariant property(const Node &node, const QString &interface, const QString &name) const;

    QDBusConnection m_bus = QDBusConnection(QString());
    QString m_error;
};

} // namespace AtSpi

Q_DECLARE_METATYPE(AtSpi::Node)
