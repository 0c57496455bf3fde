/*
 * Describes a combo box to assistive technology: its name, value, children and the action that
 * opens or closes its list. factory() makes the interface when Qt asks for one, and the methods
 * then read the live widget on each call, so nothing is cached that could go stale. nameComboBox()
 * sets the name that text() prefers.
 */
#include "comboboxaccessible.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

namespace {

// A label reads "Gender：" on screen; the name is the word.
QString withoutColon(QString text)
{
    // Trimming first exposes a colon followed by spaces; the trim at the end removes spaces that
    // stood before it.
    text = text.trimmed();
    while (text.endsWith(QLatin1Char(':')) || text.endsWith(QChar(0xff1a)))
        text.chop(1);
    return text.trimmed();
}

} // namespace

QAccessibleInterface *ComboBoxAccessible::factory(const QString &className, QObject *object)
{
    // Qt tries the class names up an object's inheritance chain, so subclasses can arrive here
    // under the name QComboBox. Null leaves the object to other factories.
    if (className != QLatin1String("QComboBox") || !object || !object->isWidgetType())
        return nullptr;
    return new ComboBoxAccessible(static_cast<QComboBox *>(object));
}

ComboBoxAccessible::ComboBoxAccessible(QComboBox *box)
    : QAccessibleWidget(box, QAccessible::ComboBox)
{
}

QComboBox *ComboBoxAccessible::comboBox() const
{
    return static_cast<QComboBox *>(widget());
}

QString ComboBoxAccessible::text(QAccessible::Text type) const
{
    QComboBox *box = comboBox();
    // What was typed into an editable box may match no entry, so the text field is read first.
    const QString shown = box->isEditable() && box->lineEdit() ? box->lineEdit()->text() : box->currentText();
    switch (type) {
    case QAccessible::Name: {
        // The accessible name, else the buddy label's text.
        const QString name = withoutColon(QAccessibleWidget::text(QAccessible::Name));
        // A box with neither name nor label is still announced by the entry it shows.
        return name.isEmpty() ? shown : name;
    }
    case QAccessible::Value:
        return shown;
    default:
        return QAccessibleWidget::text(type);
    }
}

// The list and, when one can type, the text field: as Qt's own.
int ComboBoxAccessible::childCount() const
{
    return comboBox()->isEditable() ? 2 : 1;
}

QAccessibleInterface *ComboBoxAccessible::child(int index) const
{
    // Index 0 is the list and 1 the text field; childCount() and indexOfChild() must keep to the
    // same numbering.
    if (index == 0)
        return QAccessible::queryAccessibleInterface(comboBox()->view());
    if (index == 1 && comboBox()->isEditable())
        return QAccessible::queryAccessibleInterface(comboBox()->lineEdit());
    return nullptr;
}

int ComboBoxAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    if (!child)
        return -1;
    if (child->object() == comboBox()->view())
        return 0;
    if (comboBox()->isEditable() && child->object() == comboBox()->lineEdit())
        return 1;
    return -1;
}

QAccessibleInterface *ComboBoxAccessible::childAt(int x, int y) const
{
    // The point is in screen coordinates. Outside the text field null is returned, meaning that no
    // child was hit.
    QLineEdit *edit = comboBox()->isEditable() ? comboBox()->lineEdit() : nullptr;
    if (edit && edit->rect().contains(edit->mapFromGlobal(QPoint(x, y))))
        return child(1);
    return nullptr;
}

QStringList ComboBoxAccessible::actionNames() const
{
    return {showMenuAction(), pressAction()};
}

void ComboBoxAccessible::doAction(const QString &actionName)
{
    // Both actions do the same and toggle the list; other names are ignored.
    if (actionName != showMenuAction() && actionName != pressAction())
        return;
    if (comboBox()->view()->isVisible())
        comboBox()->hidePopup();
    else
        comboBox()->showPopup();
}

void nameComboBox(QComboBox *box, const QString &name)
{
    // An empty name leaves the box as it is, so that its label can still name it.
    if (!name.isEmpty())
        box->setAccessibleName(name);
}
