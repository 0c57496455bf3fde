#ifndef MENUBUTTONACCESSIBLE_H
#define MENUBUTTONACCESSIBLE_H

#include <QAccessibleWidget>
#include <QPointer>

class QAbstractButton;
class QMenu;

// A button that opens its own menu when pressed, with the menu as its one
// accessible child: a screen reader finds the entries under the button
// even while the menu is closed.
class MenuButtonAccessible : public QAccessibleWidget
{
public:
    MenuButtonAccessible(QAbstractButton *button, QMenu *menu);

    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;

    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;

private:
    QPointer<QMenu> m_menu;
};

#endif // MENUBUTTONACCESSIBLE_H
