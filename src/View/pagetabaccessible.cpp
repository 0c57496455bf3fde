/*
 * Lets marked buttons report a chosen role to assistive technology. Marking stores the role as a
 * property on the button; factory() reads it and answers with a ButtonRoleInterface, or with null
 * so that Qt asks elsewhere. Marks show only once the factory is installed with Qt.
 */
#include "pagetabaccessible.h"

#include <QAbstractButton>
#include <QAccessibleWidget>

namespace {

const char *const RoleProperty = "velAccessibleRole";

class ButtonRoleInterface : public QAccessibleWidget
{
public:
    ButtonRoleInterface(QAbstractButton *button, QAccessible::Role role)
        : QAccessibleWidget(button, role)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        QString text = QAccessibleWidget::text(t);
        // An accessible name set on the widget wins; the caption only fills an empty one.
        if (t == QAccessible::Name && text.isEmpty())
            text = button()->text();
        return text;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (role() == QAccessible::PageTab) {
            state.selectable = true;
            state.selected = button()->isChecked();
        }
        return state;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (button()->isEnabled())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString &actionName) override
    {
        // animateClick() returns at once and the click follows a moment later.
        if (actionName == pressAction())
            button()->animateClick();
        else
            QAccessibleWidget::doAction(actionName);
    }

private:
    // The cast holds because factory() makes this interface for a QAbstractButton only.
    QAbstractButton *button() const { return static_cast<QAbstractButton *>(widget()); }
};

void markAs(QAbstractButton *button, QAccessible::Role role)
{
    // Stored before the query below, which may itself create the interface through factory() and
    // then needs the role.
    button->setProperty(RoleProperty, int(role));
    // A reader already running asked for the button as it was made, and
    // keeps that interface: drop it, so the next question gets the new one.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(button);
    // An interface that already has the role is kept.
    if (iface && iface->role() != role)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

} // namespace

namespace PageTabAccessible {

void mark(QAbstractButton *button)
{
    markAs(button, QAccessible::PageTab);
}

void markAsButton(QAbstractButton *button)
{
    markAs(button, QAccessible::PushButton);
}

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    Q_UNUSED(className)
    auto *button = qobject_cast<QAbstractButton *>(object);
    // An unset property reads as 0, which is NoRole, so unmarked buttons fall through to null.
    const int role = button ? button->property(RoleProperty).toInt() : 0;
    if (role)
        return new ButtonRoleInterface(button, QAccessible::Role(role));
    return nullptr;
}

} // namespace PageTabAccessible
