#include "pagetabaccessible.h"

#include <QAbstractButton>
#include <QAccessibleWidget>

namespace {

const char *const PageTabProperty = "velPageTab";

class PageTabInterface : public QAccessibleWidget
{
public:
    explicit PageTabInterface(QAbstractButton *button)
        : QAccessibleWidget(button, QAccessible::PageTab)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty())
            text = button()->text();
        return text;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = button()->isChecked();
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
        if (actionName == pressAction())
            button()->animateClick();
        else
            QAccessibleWidget::doAction(actionName);
    }

private:
    QAbstractButton *button() const { return static_cast<QAbstractButton *>(widget()); }
};

QAccessibleInterface *pageTabFactory(const QString &className, QObject *object)
{
    Q_UNUSED(className)
    auto *button = qobject_cast<QAbstractButton *>(object);
    if (button && button->property(PageTabProperty).toBool())
        return new PageTabInterface(button);
    return nullptr;
}

} // namespace

namespace PageTabAccessible {

void mark(QAbstractButton *button)
{
    static const bool installed = [] {
        QAccessible::installFactory(pageTabFactory);
        return true;
    }();
    Q_UNUSED(installed)
    button->setProperty(PageTabProperty, true);
    // A reader already running asked for the button as it was made, and
    // keeps that interface: drop it, so the next question gets the tab.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(button);
    if (iface && iface->role() != QAccessible::PageTab)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

} // namespace PageTabAccessible
