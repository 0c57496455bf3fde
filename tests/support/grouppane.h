/*
 * Searches the groups tree two levels deep, folders and then their rows, and checks each row's id
 * against the directory's records. The first match is clicked like a user would, and the pane is
 * handed back only once it is visible.
 */
#ifndef GROUPPANE_H
#define GROUPPANE_H

#include "Data/basemodel.h"
#include "Data/datamanager.h"
#include "Data/groupdata.h"
#include "Group/Engine/groupmanager.h"
#include "Group/groupsettingwidget.h"
#include "Network/groupkind.h"
#include "View/orgtreeview.h"
#include "Workstation/maindialog.h"
#include "Workstation/tabwidget_group.h"
#include "support/appsession.h"

#include <QTest>

// Opens the settings pane of the panel's first group that is no discussion,
// by a click on its row in the groups tab; null when there is none.
inline GroupSettingWidget *openFirstGroupPane(MainDialog *panel)
{
    panel->setCurrentTab(MainDialog::GroupTab);
    auto *tab = panel->findChild<tabWidget_Group *>();
    if (!tab)
        return nullptr;
    OrgTreeView *view = tab->view();
    QModelIndex group;
    // Both loops also test group, so a match in folder 1 leaves folder 2 unexpanded.
    for (int folder = 0; folder < view->model()->rowCount() && !group.isValid(); ++folder) {
        const QModelIndex parent = view->model()->index(folder, 0);
        // A row under a collapsed folder has no visual rectangle to click.
        view->expand(parent);
        for (int row = 0; row < view->model()->rowCount(parent) && !group.isValid(); ++row) {
            const QModelIndex index = view->model()->index(row, 0, parent);
            const GroupData *record = AppSession::directory()->groupManager()->groupData(index.data(IdRole).toString());
            // Rows without a record are passed over.
            if (record && record->kind() != GroupKind::Discussion)
                group = index;
        }
    }
    if (!group.isValid())
        return nullptr;
    // The click lands in viewport coordinates, so the row must be scrolled into view first.
    view->scrollTo(group);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(group).center());
    GroupSettingWidget *pane = GroupSettingWidget::getGroupSettingWidget();
    // Null also means the pane did not show before the wait ran out.
    return pane && QTest::qWaitFor([pane] { return pane->isVisible(); }) ? pane : nullptr;
}

#endif // GROUPPANE_H
