#include "accessibility.h"

#include "Text/textaccessible.h"
#include "Tool/SystemSetting/widgettable.h"
#include "Tool/comboboxaccessible.h"
#include "Tool/plaineditaccessible.h"
#include "View/pagetabaccessible.h"
#include "Workstation/statusbutton.h"

#include <QAccessible>

void installAccessibility()
{
    // Qt asks them in this order, class by class from the widget's own up,
    // and takes the first answer. Those that answer by class name come
    // first; the page tabs and the guarded plain-text boxes answer by a
    // property, for any class of button or box.
    const QAccessible::InterfaceFactory factories[] = {
        StatusButton::accessibleFactory,
        WidgetTable::accessibleFactory,
        ComboBoxAccessible::factory,
        TextAccessible::factory,
        PageTabAccessible::factory,
        PlainEditAccessible::factory,
    };
    // Qt keeps a factory once however often it is installed.
    for (QAccessible::InterfaceFactory factory : factories)
        QAccessible::installFactory(factory);
}
