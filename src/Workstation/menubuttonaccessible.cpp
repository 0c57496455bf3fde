/*
 * Presents a button and its pop-up menu to assistive technology as a parent with one child.
 * childCount(), child() and indexOfChild() all test the same guarded menu pointer, so they keep
 * agreeing once the menu is gone: count 0, no child, index -1.
 */
#include "menubuttonaccessible.h"

#include <QAbstractButton>
#include <QMenu>

MenuButtonAccessible::MenuButtonAccessible(QAbstractButton *button, QMenu *menu)
    : QAccessibleWidget(button, QAccessible::ButtonMenu)
    , m_menu(menu)
{
}

QAccessible::State MenuButtonAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.hasPopup = true;
    return state;
}

int MenuButtonAccessible::childCount() const
{
    return m_menu ? 1 : 0;
}

QAccessibleInterface *MenuButtonAccessible::child(int index) const
{
    // Index 0 is the one valid index; any other, or a destroyed menu, gives null.
    return index == 0 && m_menu ? QAccessible::queryAccessibleInterface(m_menu.data()) : nullptr;
}

int MenuButtonAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    return child && m_menu && child->object() == m_menu ? 0 : -1;
}

QStringList MenuButtonAccessible::actionNames() const
{
    QStringList names = QAccessibleWidget::actionNames();
    // A disabled button does not offer the menu, since animateClick() does nothing on it.
    if (widget()->isEnabled())
        names.prepend(showMenuAction());
    return names;
}

void MenuButtonAccessible::doAction(const QString &actionName)
{
    // Later, from the event loop: the menu runs a loop of its own.
    if (actionName == showMenuAction() || actionName == pressAction())
        static_cast<QAbstractButton *>(widget())->animateClick();
    else
        QAccessibleWidget::doAction(actionName);
}
