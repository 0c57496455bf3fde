/*
 * Turns the members picked in the base dialog into a discussion. The picker's sgnOk leads to
 * onAccept(), which gathers entries and names through createMemberEntries(), builds the packet and
 * hands it to PendingCreate to wait for the answer.
 */
#include "creatediscussiondialog.h"

#include "creategroupdialog.h"
#include "pendingcreate.h"
#include "Data/datamanager.h"
#include "Network/commonsocket.h"
#include "Network/groupkind.h"
#include "Network/loginvalues.h"

#include <QPushButton>

namespace {

// Joins the members' names into the discussion's name.
constexpr QChar IdeographicComma(0x3001);

} // namespace

QPointer<CreateDiscussionDialog> CreateDiscussionDialog::m_dialog;

CreateDiscussionDialog::CreateDiscussionDialog(int limit, int count, const QStringList &fixedKeys,
                                               DataManager &people, QDialog *parent)
    : addMemberDlg(limit, count, fixedKeys, true, parent != nullptr, parent, people)
{
    // One such window exists at a time: the earlier one is destroyed before m_dialog takes this
    // one. If it is already gone the pointer is null and nothing happens.
    delete m_dialog.data();
    setWindowTitle(tr("Create a discussion"));
    m_pending = new PendingCreate(directory(), true, okButton(), this);
    connect(this, &addMemberDlg::sgnOk, this, &CreateDiscussionDialog::onAccept);
    m_dialog = this;
}

CreateDiscussionDialog::~CreateDiscussionDialog() = default;

void CreateDiscussionDialog::onAccept()
{
    // Another OK while a request is waiting must not send a second one.
    if (m_pending->isPending())
        return;
    DataManager &people = directory();
    QStringList ids;
    QStringList names;
    const QString entries = createMemberEntries(people, *people.organizationManager(), m_selectedKeys, &ids, &names);
    const LoginValues &login = *people.loginValues();
    // The user's own name goes into the title once, at the end if not picked: Ann、Ben、Cao.
    if (!ids.contains(login.userId))
        names << login.displayName;
    m_pending->start(people.socket()->addGroupCreatePacket(GroupKind::Discussion, names.join(IdeographicComma),
                                                           QString(), QString(), entries, login.siteId, 1000));
}
