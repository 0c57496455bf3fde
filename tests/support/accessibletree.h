#ifndef ACCESSIBLETREE_H
#define ACCESSIBLETREE_H

#include <QAccessible>
#include <QStringList>
#include <QWidget>

#include <functional>

// What a screen reader reaches of a window: its accessible tree, walked
// from the window's interface through child(i).
namespace AccessibleTree {

// Turns the accessibility machinery on, as a screen reader does.
inline void activate()
{
    QAccessible::setActive(true);
}

inline bool isControl(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonDropGrid:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::Table:
    case QAccessible::Slider:
        return true;
    default:
        return false;
    }
}

// Calls visit on every visible interface below root (root included).
inline void walk(QAccessibleInterface *root, const std::function<void(QAccessibleInterface *)> &visit, int depth = 0)
{
    if (!root || !root->isValid() || root->state().invisible || depth > 40)
        return;
    // A closed popup's list does not say it is hidden.
    if (root->object() && root->object()->isWidgetType() && !static_cast<QWidget *>(root->object())->isVisible())
        return;
    visit(root);
    const QAccessible::Role role = root->role();
    // Rows and cells of a list are its items, not controls of their own.
    if (role == QAccessible::List || role == QAccessible::Tree || role == QAccessible::Table)
        return;
    for (int i = 0; i < root->childCount(); ++i)
        walk(root->child(i), visit, depth + 1);
}

inline QString describe(QAccessibleInterface *iface)
{
    QObject *object = iface->object();
    return QStringLiteral("%1 %2 \"%3\"")
        .arg(object ? QLatin1String(object->metaObject()->className()) : QLatin1String("?"),
             object ? object->objectName() : QString(), iface->text(QAccessible::Description));
}

// The visible controls of the window that a screen reader cannot name.
inline QStringList unnamedControls(QWidget *window)
{
    QStringList unnamed;
    walk(QAccessible::queryAccessibleInterface(window), [&unnamed](QAccessibleInterface *iface) {
        if (isControl(iface->role()) && iface->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << describe(iface);
    });
    return unnamed;
}

// The first visible interface below root whose object is target.
inline QAccessibleInterface *find(QWidget *window, const QObject *target)
{
    QAccessibleInterface *found = nullptr;
    walk(QAccessible::queryAccessibleInterface(window), [&found, target](QAccessibleInterface *iface) {
        if (!found && iface->object() == target)
            found = iface;
    });
    return found;
}

} // namespace AccessibleTree

#endif // ACCESSIBLETREE_H
