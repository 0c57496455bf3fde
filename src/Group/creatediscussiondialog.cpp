/*
 * Extends the member picker so that OK builds a name out of the selected people and sends it with
 * their entries as a creation request, without closing the window.
 */
#include "creatediscussiondialog.h"

#include "creategroupdialog.h"
#include "Data/datamanager.h"
#include "Network/commonsocket.h"
#include "Network/groupkind.h"
#include "Network/loginvalues.h"

QPointer<CreateDiscussionDialog> CreateDiscussionDialog::m_dialog;

CreateDiscussionDialog::CreateDiscussionDialog(int limit, int count, const QStringList &fixedKeys,
                                               QDialog *parent)
    : addMemberDlg(limit, count, fixedKeys, true, parent != nullptr, parent)
{
    // Only one such window exists at a time: the earlier one is deleted before m_dialog is pointed
    // at this one.
    delete m_dialog.data();
    setWindowTitle(tr("Create a discussion"));
    connect(this, &addMemberDlg::sgnOk, this, &CreateDiscussionDialog::onAccept);
    m_dialog = this;
}

CreateDiscussionDialog::~CreateDiscussionDialog() = default;

void CreateDiscussionDialog::onAccept()
{
    DataManager *manager = DataManager::instance();
    if (!manager || !manager->socket())
        return;
    QStringList ids;
    QStringList names;
    const QString entries = createMemberEntries(m_selectedKeys, &ids, &names);
    const LoginValues *login = manager->loginValues();
    // The user's own name is added only when the entries did not already bring it, so it appears
    // once.
    if (login && !ids.contains(login->userId))
        names << login->displayName;
    manager->socket()->addGroupCreatePacket(GroupKind::Discussion, names.join(QChar(0x3001)), QString(), QString(), entries,
                                            login ? login->siteId : QString(), 1000);
}
