/*
 * Lets a button be announced under the role its dynamic property names. install() registers
 * roleFactory() with Qt, which calls it when an object's accessible interface is wanted. The
 * factory answers with a RoleButton, or with null to leave the object to Qt's other factories.
 */
#include "accessiblerole.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QMetaEnum>

namespace {

constexpr char roleProperty[] = "accessibleRole";

// The button as its role: name, check state and press action are the button's own.
class RoleButton final : public QAccessibleWidget
{
public:
    RoleButton(QAbstractButton *button, QAccessible::Role role)
        : QAccessibleWidget(button, role)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        const QString own = QAccessibleWidget::text(kind);
        // The label stands in for a missing accessible name, without its mnemonic mark: "&Scan" is
        // read as "Scan".
        return kind == QAccessible::Name && own.isEmpty() ? button()->text().remove(u'&') : own;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = button()->isCheckable();
        state.checked = button()->isChecked();
        return state;
    }

    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }

    void doAction(const QString &action) override
    {
        // A press chooses, as a click does (clicked() included); pressing the chosen one keeps it chosen.
        if (action == pressAction() && button()->isEnabled())
            button()->click();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    // The cast holds because the constructor takes nothing but a QAbstractButton.
    QAbstractButton *button() const { return static_cast<QAbstractButton *>(widget()); }
};

QAccessibleInterface *roleFactory(const QString &, QObject *object)
{
    auto *button = qobject_cast<QAbstractButton *>(object);
    if (!button)
        return nullptr;
    const QByteArray key = button->property(roleProperty).toByteArray();
    if (key.isEmpty())
        return nullptr;
    // A key the enum lacks, such as "radiobutton" in the wrong case, leaves this false, and the
    // button keeps its usual interface.
    bool known = false;
    const int role = QMetaEnum::fromType<QAccessible::Role>().keyToValue(key.constData(), &known);
    return known ? new RoleButton(button, QAccessible::Role(role)) : nullptr;
}

} // namespace

namespace AccessibleRole {

void install()
{
    // A static local is initialised once, so repeated calls add no second factory; the comma gives
    // the void call a value to store.
    static const bool installed = (QAccessible::installFactory(roleFactory), true);
    Q_UNUSED(installed);
}

} // namespace AccessibleRole
