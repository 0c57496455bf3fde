/*
 * Adds a picture, a name and a purpose above the member picker and sends them as a request for a
 * new group. The picture dialog leaves its choice in m_picPath; onAccept() reads the fields,
 * refuses an empty name and passes the packet to PendingCreate. createMemberEntries() also serves
 * the discussion window, which needs the ids and names besides the entries.
 */
#include "creategroupdialog.h"

#include "pendingcreate.h"
#include "Data/datamanager.h"
#include "Data/organizationmanager.h"
#include "Data/persondata.h"
#include "Network/commonsocket.h"
#include "Network/groupkind.h"
#include "Network/loginvalues.h"
#include "Tool/PersonInfoWidget/changeheadpicdialog.h"
#include "Tool/qbasemessagebox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int PictureSide = 60;
constexpr int ChosenPictureSide = 65;

} // namespace

QPointer<CreateGroupDialog> CreateGroupDialog::m_createGroupDialog;

// Walks the picked keys in order, taking a person directly and a department through its list of
// persons; keys with another prefix are skipped. Entries have the form id;name and are joined by a
// bar, as in 7;Ann|9;Ben. ids and names may be null; otherwise they are appended to, not cleared.
QString createMemberEntries(PersonDirectory &people, const OrganizationManager &organization, const QStringList &keys,
                            QStringList *ids, QStringList *names)
{
    QStringList entries;
    auto add = [&](const QString &id) {
        if (!isMemberEntryId(id))
            return;
        // Someone the directory does not know is left out of the entries, ids and names alike, so
        // the three stay in step.
        const PersonData *person = people.findPersonData(id);
        if (!person)
            return;
        // The two-argument arg() fills both places in one pass, so a percent sign in an id or name
        // is not taken for a place marker.
        entries << QStringLiteral("%1;%2").arg(id, memberEntryName(person->name()));
        if (ids)
            ids->append(id);
        // Callers get the plain name here, while the entry holds what memberEntryName() makes of
        // it.
        if (names)
            names->append(person->name());
    };
    for (const QString &key : keys) {
        if (key.startsWith(QLatin1String("Person@"))) {
            // 7 is the length of "Person@", as 4 below is that of "Dep@"; a changed prefix needs
            // its number changed too.
            add(key.mid(7));
        } else if (key.startsWith(QLatin1String("Dep@"))) {
            const QStringList members = organization.getDepPersonList(key.mid(4));
            for (const QString &id : members)
                add(id);
        }
    }
    return entries.join(QLatin1Char('|'));
}

CreateGroupDialog::CreateGroupDialog(int limit, int count, const QStringList &fixedKeys, DataManager &people,
                                     QWidget *parent)
    : addMemberDlg(limit, count, fixedKeys, true, parent != nullptr, parent, people)
{
    // Destroys an earlier window before this one is recorded at the end of the constructor. The
    // QPointer is null if that window has already gone.
    delete m_createGroupDialog.data();
    setWindowTitle(tr("Create a group"));

    m_purposeEdit = new QLineEdit(this);
    m_purposeEdit->setMaxLength(200);
    m_purposeEdit->setFixedHeight(25);
    m_nameEdit = new QLineEdit(this);
    m_nameEdit->setMaxLength(20);
    m_nameEdit->setFixedHeight(25);

    m_picButton = new QPushButton(this);
    m_picButton->setIcon(QIcon(QStringLiteral(":/images/Main/img_group.png")));
    m_picButton->setIconSize(QSize(PictureSide, PictureSide));
    m_picButton->setFixedSize(PictureSide, PictureSide);
    m_picButton->setStyleSheet(QStringLiteral(
        "QPushButton{border:1px solid #EFEFEF;border-radius:5px;background:#DFE1E2;padding:0px}"
        "QPushButton::hover{border-color:#9ACBF0}"));
    connect(m_picButton, &QPushButton::pressed, this, &CreateGroupDialog::onGroupPicClicked);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Group Name"), this), 0, 0);
    grid->addWidget(m_nameEdit, 0, 1);
    grid->addWidget(new QLabel(tr("Purpose"), this), 1, 0);
    grid->addWidget(m_purposeEdit, 1, 1);
    grid->setHorizontalSpacing(5);
    grid->setVerticalSpacing(15);
    grid->setContentsMargins(0, 0, 10, 0);
    auto *header = new QHBoxLayout;
    header->addWidget(m_picButton);
    header->addSpacing(5);
    header->addLayout(grid);
    header->addSpacing(10);
    // Index 0 puts the header above what the base class has already laid out.
    outerLayout()->insertLayout(0, header);
    setFixedSize(500, 488);

    m_pending = new PendingCreate(directory(), false, okButton(), this);
    connect(this, &addMemberDlg::sgnOk, this, &CreateGroupDialog::onAccept);
    m_createGroupDialog = this;
}

CreateGroupDialog::~CreateGroupDialog() = default;

void CreateGroupDialog::setGroupName(const QString &name)
{
    // The field's maximum length holds here too, so a name over 20 characters is cut.
    m_nameEdit->setText(name);
}

void CreateGroupDialog::setPurpose(const QString &purpose)
{
    m_purposeEdit->setText(purpose);
}

void CreateGroupDialog::onGroupPicClicked()
{
    auto *dialog = new ChangeHeadPicDialog(false, QString(), this, true, ProfileServices{directory(), {}});
    // open() returns at once, so the dialog has to free itself. Its deletion is deferred, which
    // leaves it valid while the accepted handler reads from it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        // Runs on acceptance alone; cancelling keeps the picture chosen before.
        m_picPath = dialog->headPath();
        m_picButton->setIcon(dialog->headPixmap().scaled(ChosenPictureSide, ChosenPictureSide,
                                                         Qt::KeepAspectRatio, Qt::SmoothTransformation));
    });
    dialog->open();
}

void CreateGroupDialog::onAccept()
{
    // A request still waiting for its answer blocks another, so repeated clicks do not ask for
    // several groups.
    if (m_pending->isPending())
        return;
    // simplified() trims the ends and folds inner whitespace into one space, so a name of blanks
    // counts as empty and is refused below. The purpose may stay empty.
    const QString name = m_nameEdit->text().simplified();
    const QString purpose = m_purposeEdit->text().simplified();
    if (name.isEmpty()) {
        QBaseMessageBox::tell(this, tr("Please input Group name!"), QBaseMessageBox::warn);
        return;
    }
    DataManager &people = directory();
    // The ids and names are not needed here, since the group takes its name from the field.
    const QString entries = createMemberEntries(people, *people.organizationManager(), m_selectedKeys);
    m_pending->start(people.socket()->addGroupCreatePacket(GroupKind::Group, name, purpose, m_picPath, entries,
                                                           people.loginValues()->siteId, 1000));
}
