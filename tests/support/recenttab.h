#ifndef RECENTTAB_H
#define RECENTTAB_H

#include "Workstation/maindialog.h"
#include "Workstation/tabwidget_recent.h"

#include <QApplication>

// The conversations tab of the main panel on screen; null until a panel
// showed one.
inline tabWidget_Recent *recentTab()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (auto *panel = qobject_cast<MainDialog *>(window)) {
            if (tabWidget_Recent *tab = panel->recentTab())
                return tab;
        }
    }
    return nullptr;
}

#endif // RECENTTAB_H
