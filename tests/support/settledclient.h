#ifndef SETTLEDCLIENT_H
#define SETTLEDCLIENT_H

#include "Chat/Engine/verificationstore.h"
#include "Data/contactsmanager.h"
#include "Data/datamanager.h"
#include "Data/recentmanager.h"
#include "Data/recentmodel.h"
#include "Group/Engine/groupmanager.h"
#include "support/recenttab.h"
#include "support/runningapp.h"

#include <QListView>
#include <QtTest>

// A child client's own side of a test: when it has settled after logging in,
// and the clicks a user makes in its conversation list.
namespace SettledClient {

// Whether the client logged in and has its contacts, groups and conversation
// list, as a user sees them after a start.
inline bool waitUntilSettled()
{
    DataManager *data = app()->dataManager();
    return QTest::qWaitFor([] { return app()->loginState() == VelApplication::LoggedIn; }, 10000)
        && QTest::qWaitFor([data] { return !data->contactsManager()->categoryMap().isEmpty(); }, 10000)
        && QTest::qWaitFor([data] { return !data->groupManager()->groupRegistry().isEmpty(); }, 10000)
        && QTest::qWaitFor([] { return recentTab() != nullptr; }, 10000);
}

// Clicks the friend verification row once the list has it.
inline void openInbox()
{
    RecentManager *recent = app()->dataManager()->recentManager();
    BaseNode *node = recent->getNode(RecentManager::Verify, VerificationStore::friendKey());
    if (!node || recentTab()->getVerifyDialog(VerificationStore::friendKey()))
        return;
    QListView *list = recentTab()->view();
    const QRect row = list->visualRect(recent->model()->getIndexByNode(node));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
}

} // namespace SettledClient

#endif // SETTLEDCLIENT_H
