#include "accessibility.h"

#include "Text/textaccessible.h"
#include "Tool/SystemSetting/widgettable.h"
#include "Tool/comboboxaccessible.h"
#include "View/pagetabaccessible.h"
#include "Workstation/statusbutton.h"

#include <QAccessible>

void installAccessibility()
{
    // Qt asks them in this order, class by class from the widget's own up,
    // and takes the first answer. Those that answer by class name come
    // first; the page tabs answer by a property, for any class of button.
    const QAccessible::InterfaceFactory factories[] = {
        StatusButton::accessibleFactory,
        WidgetTable::accessibleFactory,
        ComboBoxAccessible::factory,
        TextAccessible::factory,
        PageTabAccessible::factory,
    };
    // Qt keeps a factory once however often it is installed.
    for (QAccessible::InterfaceFactory factory : factories)
        QAccessible::installFactory(factory);
}
