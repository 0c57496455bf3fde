/*
 * Turns the picked members, a name and a purpose into a group creation request, and supplies the
 * member text that the discussion window also uses. The dialog places its two fields above the
 * inherited picker and answers the picker's sgnOk in onAccept(). There the name is checked first,
 * then createMemberEntries() resolves the selected keys to people and the socket gets the packet.
 * The window stays open afterwards.
 */
#include "creategroupdialog.h"

#include "Data/datamanager.h"
#include "Data/organizationmanager.h"
#include "Data/persondata.h"
#include "Network/commonsocket.h"
#include "Network/groupkind.h"
#include "Network/loginvalues.h"
#include "Tool/qbasemessagebox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

QPointer<CreateGroupDialog> CreateGroupDialog::m_createGroupDialog;

QString createMemberEntries(const QStringList &keys, QStringList *ids, QStringList *names)
{
    DataManager *manager = DataManager::instance();
    if (!manager)
        return QString();
    QStringList entries;
    // Someone the directory has no record of is skipped in the text and in both lists alike, so
    // ids and names keep matching positions.
    auto add = [&](const QString &id) {
        const PersonData *person = manager->findPersonData(id);
        if (!person)
            return;
        entries << QStringLiteral("%1;%2").arg(id, person->name());
        if (ids)
            ids->append(id);
        if (names)
            names->append(person->name());
    };
    // The numbers 7 and 4 are the lengths of the prefixes: "Person@12" gives id 12. With people 12
    // Ann and 15 Bob the result is "12;Ann|15;Bob". Keys with other prefixes, such as "Group@",
    // add nothing.
    for (const QString &key : keys) {
        if (key.startsWith(QLatin1String("Person@"))) {
            add(key.mid(7));
        } else if (key.startsWith(QLatin1String("Dep@")) && manager->organizationManager()) {
            const QStringList members = manager->organizationManager()->getDepPersonList(key.mid(4));
            for (const QString &id : members)
                add(id);
        }
    }
    return entries.join(QLatin1Char('|'));
}

CreateGroupDialog::CreateGroupDialog(int limit, int count, const QStringList &fixedKeys, QWidget *parent)
    : addMemberDlg(limit, count, fixedKeys, true, parent != nullptr, parent)
{
    // An open earlier window is deleted first, so m_createGroupDialog refers to the newest one.
    delete m_createGroupDialog.data();
    setWindowTitle(tr("Create a group"));

    m_purposeEdit = new QLineEdit(this);
    m_purposeEdit->setMaxLength(200);
    m_purposeEdit->setFixedHeight(25);
    m_nameEdit = new QLineEdit(this);
    // The limit also cuts text set from code, so setGroupName() keeps at most 20 characters.
    m_nameEdit->setMaxLength(20);
    m_nameEdit->setFixedHeight(25);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Group Name"), this), 0, 0);
    grid->addWidget(m_nameEdit, 0, 1);
    grid->addWidget(new QLabel(tr("Purpose"), this), 1, 0);
    grid->addWidget(m_purposeEdit, 1, 1);
    grid->setHorizontalSpacing(5);
    grid->setVerticalSpacing(15);
    grid->setContentsMargins(0, 0, 10, 0);
    auto *header = new QHBoxLayout;
    header->addLayout(grid);
    header->addSpacing(10);
    outerLayout()->insertLayout(0, header);
    // Replaces the size the picker's constructor chose and stops the user from resizing the
    // window.
    setFixedSize(500, 488);

    connect(this, &addMemberDlg::sgnOk, this, &CreateGroupDialog::onAccept);
    m_createGroupDialog = this;
}

CreateGroupDialog::~CreateGroupDialog() = default;

void CreateGroupDialog::setGroupName(const QString &name)
{
    m_nameEdit->setText(name);
}

void CreateGroupDialog::setPurpose(const QString &purpose)
{
    m_purposeEdit->setText(purpose);
}

void CreateGroupDialog::onAccept()
{
    // simplified() trims the ends and shrinks inner runs of whitespace to one space, so a name
    // made of blanks alone becomes empty and is refused below, with the picks left in place.
    const QString name = m_nameEdit->text().simplified();
    const QString purpose = m_purposeEdit->text().simplified();
    if (name.isEmpty()) {
        QBaseMessageBox::tell(this, tr("Please input Group name!"), QBaseMessageBox::warn);
        return;
    }
    DataManager *manager = DataManager::instance();
    if (!manager || !manager->socket())
        return;
    const QString siteId = manager->loginValues() ? manager->loginValues()->siteId : QString();
    manager->socket()->addGroupCreatePacket(GroupKind::Group, name, purpose, m_picPath,
                                            createMemberEntries(m_selectedKeys), siteId, 1000);
}
