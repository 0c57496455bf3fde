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
                                               DataManager *people, QDialog *parent)
    : addMemberDlg(limit, count, fixedKeys, true, parent != nullptr, parent, people)
{
    delete m_dialog.data();
    setWindowTitle(tr("Create a discussion"));
    m_pending = new PendingCreate(directory(), true, okButton(), this);
    connect(this, &addMemberDlg::sgnOk, this, &CreateDiscussionDialog::onAccept);
    m_dialog = this;
}

CreateDiscussionDialog::~CreateDiscussionDialog() = default;

void CreateDiscussionDialog::onAccept()
{
    if (m_pending->isPending() || !directory() || !directory()->socket())
        return;
    QStringList ids;
    QStringList names;
    const QString entries = createMemberEntries(directory(), m_selectedKeys, &ids, &names);
    const LoginValues *login = directory()->loginValues();
    if (login && !ids.contains(login->userId))
        names << login->displayName;
    m_pending->start(directory()->socket()->addGroupCreatePacket(
        GroupKind::Discussion, names.join(IdeographicComma), QString(), QString(), entries,
        login ? login->siteId : QString(), 1000));
}
