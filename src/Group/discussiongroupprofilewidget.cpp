/*
 * Shows one discussion at a time, with its picture, name and members, and lets the user rename it,
 * invite people, open its settings or start a session. initDiscussion() selects the discussion,
 * asks the server for its members and connects to its record; the member rows arrive later through
 * populate(). Later changes to the record come in through onGroupDataChanged(). The record is
 * looked up by m_groupId each time instead of being kept, so a discussion that has gone is noticed
 * as null. A rename runs from the name field to the server, and its answer comes back through
 * GroupEditAnswer.
 */
#include "discussiongroupprofilewidget.h"

#include "Data/groupeditanswer.h"
#include "grouppaneactions.h"
#include "grouppanemembers.h"
#include "Data/basemodel.h"
#include "Data/datamanager.h"
#include "Data/groupdata.h"
#include "Group/Engine/groupmanager.h"
#include "Network/commonsocket.h"
#include "Tool/groupnamelineedit.h"
#include "Tool/groupsettingtipdlg.h"
#include "Tool/qbasemessagebox.h"
#include "Tool/userpixmapbutton.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using namespace GroupPaneActions;

// The palette is copied, changed and set back, so the label's other colours stay as they were.
void setGrey(QLabel *label)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::darkGray);
    label->setPalette(palette);
}

} // namespace

QPointer<DiscussionGroupProfileWidget> DiscussionGroupProfileWidget::s_widget;

// A pane bound to another directory cannot be moved over, because m_directory is fixed at
// construction, so it is deleted. That empties the QPointer, and the next test then makes a new
// pane.
DiscussionGroupProfileWidget *DiscussionGroupProfileWidget::getDiscussionProfileWidgetById(DataManager &directory)
{
    if (s_widget && !s_widget->worksOn(directory))
        delete s_widget;
    if (!s_widget)
        s_widget = new DiscussionGroupProfileWidget(directory);
    return s_widget;
}

// Never creates a pane; returns null when none is open.
DiscussionGroupProfileWidget *DiscussionGroupProfileWidget::getDiscussionProfileWidgetById()
{
    return s_widget;
}

DiscussionGroupProfileWidget::DiscussionGroupProfileWidget(DataManager &directory, QWidget *parent)
    : QWidget(parent)
    , m_directory(directory)
{
    // Everything the pane acts on is the directory's.
    connect(&directory, &QObject::destroyed, this, [this] { delete this; });
    // Set here as well as in the getter, so a pane constructed directly is also the one the
    // getters return.
    s_widget = this;
    setFocusPolicy(Qt::StrongFocus);
    // Has to run before the connections below, which need the widgets it makes. The invite button
    // is looked up by object name because no member holds it, so that name must stay the same in
    // both places.
    buildForm();
    connect(m_nameEdit, &QLineEdit::editingFinished, this, &DiscussionGroupProfileWidget::onNameEditfinishedSlot);
    connect(m_settingButton, &QToolButton::clicked, this, &DiscussionGroupProfileWidget::on_btn_setting_clicked);
    connect(findChild<QToolButton *>(QStringLiteral("btn_addMember")), &QToolButton::clicked, this,
            &DiscussionGroupProfileWidget::on_btn_addMember_clicked);
    connect(m_startButton, &QPushButton::clicked, this, &DiscussionGroupProfileWidget::on_btn_startSession_clicked);
    // Nothing to act on until a discussion is shown.
    setEnabled(false);
}

void DiscussionGroupProfileWidget::buildForm()
{
    resize(393, 413);
    setStyleSheet(QStringLiteral("background-color: #f5f5f5;"));

    m_settingButton = pictureButton(QStringLiteral("btn_setting"), QStringLiteral(":/images/Chat/group_msg_set.svg"),
                                    QStringLiteral(":/images/Chat/group_msg_set_hower.svg"),
                                    QStringLiteral(":/images/Chat/group_msg_set_press.svg"), this);
    auto *top = new QHBoxLayout;
    top->addStretch();
    top->addWidget(m_settingButton);

    m_pictureButton = groupPictureButton(this);
    auto *nameLabel = new QLabel(tr("Discussion name"), this);
    nameLabel->setObjectName(QStringLiteral("label_name"));
    nameLabel->setMinimumHeight(30);
    setGrey(nameLabel);
    m_nameEdit = new GroupNameLineedit(this);
    m_nameEdit->setObjectName(QStringLiteral("lineEdit_name"));
    m_nameEdit->setFrame(false);
    m_nameEdit->setReadOnly(false);
    m_nameEdit->setMinimumHeight(30);
    auto *header = new QHBoxLayout;
    header->addWidget(m_pictureButton);
    header->addWidget(nameLabel);
    header->addWidget(m_nameEdit, 1);

    auto *line2 = new QFrame(this);
    line2->setObjectName(QStringLiteral("line_2"));
    line2->setFrameShape(QFrame::HLine);
    line2->setStyleSheet(QStringLiteral("color:#e6e6e6;"));
    m_memberLabel = new QLabel(tr("Discussion members"), this);
    m_memberLabel->setObjectName(QStringLiteral("label_discussionMember"));
    m_memberLabel->setFixedHeight(30);
    setGrey(m_memberLabel);

    QWidget *headings = memberHeadings(
        this,
        {QStringLiteral("label_3"), QStringLiteral("label_4"), QStringLiteral("label_5"), QStringLiteral("label_6")},
        {tr("Name"), tr("Nickname"), tr("Department"), tr("Title")}, 24);
    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color:#e6e6e6;"));
    QFrame *invite = inviteFrame(this);

    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("tableView"));
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                             | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // Works on the table made just above, so the table has to exist first; from here on the member
    // rows are changed through m_members.
    m_members = new GroupPaneMembers(m_table, m_directory, this);
    m_members->setHeadings(headings);

    m_startButton = new QPushButton(tr("Start session"), this);
    m_startButton->setObjectName(QStringLiteral("btn_startSession"));
    m_startButton->setStyleSheet(QStringLiteral(
        "QPushButton{background:#00aeff;color:white;min-width:120px;min-height:36px;border-radius:5px;}"));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(header);
    layout->addWidget(line2);
    auto *memberRow = new QHBoxLayout;
    memberRow->addWidget(m_memberLabel);
    memberRow->addStretch();
    memberRow->addWidget(invite);
    layout->addLayout(memberRow);
    layout->addWidget(headings);
    layout->addWidget(line);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_startButton, 0, Qt::AlignHCenter);
}

// May run from the directory's destroyed signal, which QObject's destructor emits once the
// DataManager part is gone, so nothing done here may use m_directory.
DiscussionGroupProfileWidget::~DiscussionGroupProfileWidget() = default;

GroupSettingTipDlg *DiscussionGroupProfileWidget::settingsPopup() const
{
    return m_popup;
}

// The call is qualified because the plain name would find this method itself. Callers have to
// handle null.
GroupData *DiscussionGroupProfileWidget::record() const
{
    return GroupPaneActions::record(*m_directory.groupManager(), m_groupId);
}

// Requires that the directory has a socket, as the reference is formed without a test.
CommonSocket &DiscussionGroupProfileWidget::socket() const
{
    return *m_directory.socket();
}

void DiscussionGroupProfileWidget::initDiscussion(const QString &groupId)
{
    // One connection to the record shown, never one per visit.
    disconnect(m_recordConnection);
    // Member rows of another discussion must not stay under the new one. When the same id is shown
    // again, whatever its letter case, the old rows remain until the fresh list arrives.
    if (groupId.compare(m_groupId, Qt::CaseInsensitive) != 0)
        m_members->clear();
    m_groupId = groupId;
    socket().addGroupListUserPacket(groupId);
    GroupData *group = record();
    // A missing record gives null and disables the whole pane; the block below then wipes what the
    // previous discussion left in the fields.
    setEnabled(group);
    if (!group) {
        m_members->clear();
        m_nameEdit->clear();
        m_pictureButton->setIcon(QIcon());
        showMemberCount(0);
        return;
    }
    // The handle is kept so that the next call can drop exactly this connection; otherwise changes
    // to a discussion shown earlier would still redraw the pane.
    m_recordConnection =
        connect(group, &GroupData::dataChanged, this, &DiscussionGroupProfileWidget::onGroupDataChanged);
    showPicture(group, true);
    showName(group->name());
    showMemberCount(group->memberCount());
}

// With fallback, a group without an image gets the stock icon, which is needed on switching so the
// last group's picture does not remain. Without it, the icon in place is left alone.
void DiscussionGroupProfileWidget::showPicture(const GroupData *group, bool fallback)
{
    if (!group->image().isNull())
        m_pictureButton->setIcon(picture(group->image()));
    else if (fallback)
        m_pictureButton->setIcon(QIcon(QStringLiteral(":/images/Main/search_talk.png")));
}

void DiscussionGroupProfileWidget::showName(const QString &name)
{
    // setText() also clears the field's modified flag, which is how onNameEditfinishedSlot() tells
    // a shown name from a typed one. The cursor goes to the start so that a long name shows its
    // beginning.
    m_nameEdit->setText(name);
    m_nameEdit->setCursorPosition(0);
}

void DiscussionGroupProfileWidget::showMemberCount(int count)
{
    m_memberLabel->setText(tr("Discussion memberlist(%1)").arg(count));
}

// Redraws only the parts whose roles are listed. A new name replaces the field's text unless the
// field has focus and holds typed changes: a user halfway through typing "Plan B" keeps it when
// another member renames the discussion.
void DiscussionGroupProfileWidget::onGroupDataChanged(const QVector<int> &roles)
{
    const GroupData *group = record();
    if (!group)
        return;
    if (roles.contains(Qt::DecorationRole))
        showPicture(group, false);
    if (roles.contains(MemberCountRole))
        showMemberCount(group->memberCount());
    // The accepted rename, or one by another member; not over the user's typing.
    if (roles.contains(Qt::DisplayRole) && (!m_nameEdit->hasFocus() || !m_nameEdit->isModified()))
        showName(group->name());
}

void DiscussionGroupProfileWidget::populate(const QString &memberListXml)
{
    m_members->populate(memberListXml, nullptr, QString());
}

void DiscussionGroupProfileWidget::populate(const QList<ListedMember> &members)
{
    m_members->populate(members, nullptr, QString());
}

void DiscussionGroupProfileWidget::addItems(const QStringList &entries)
{
    m_members->addItems(entries);
}

void DiscussionGroupProfileWidget::removePerson(const QStringList &userIds)
{
    m_members->removePerson(userIds);
}

QStringList DiscussionGroupProfileWidget::memberNames() const
{
    return m_members->memberNames();
}

void DiscussionGroupProfileWidget::refused(const QString &error)
{
    tellRefused(this, error);
}

// Runs whenever an edit of the name ends, and sends a rename only for text that was typed, differs
// from the record and from the name awaiting its answer, and is not blank.
void DiscussionGroupProfileWidget::onNameEditfinishedSlot()
{
    const GroupData *group = record();
    if (!group)
        return;
    const QString text = m_nameEdit->text();
    // Only a name the user typed is sent: one left as shown stays the
    // record's, also when another member renamed it meanwhile.
    if (!m_nameEdit->isModified()) {
        if (text != group->name())
            showName(group->name());
        return;
    }
    // Return and the loss of focus both end an edit; a rename awaiting its
    // answer is not sent again.
    if (text == group->name() || text == m_pendingName)
        return;
    // Trimming serves this test only; a name that passes is sent as typed, outer spaces included.
    if (text.trimmed().isEmpty()) {
        showName(group->name());
        return;
    }
    // A copy, because m_groupId may name another discussion by the time the answer comes.
    const QString groupId = m_groupId;
    // Set before sending, so a second end of the same edit is caught: typing "Plan B" and pressing
    // Return sends it, and the loss of focus that follows finds the same text pending and stops.
    m_pendingName = text;
    socket().addGroupModifyPacket(groupId, text);
    // On success only the pending name is cleared; the field already shows the new text, and the
    // record reports its change through onGroupDataChanged().
    GroupEditAnswer::await(
        &socket(), Command::GroupRename, groupId, this,
        [this] { m_pendingName.clear(); },
        [this, groupId](const QString &error) {
            m_pendingName.clear();
            // The old name is put back only if the pane still shows the discussion that was
            // renamed, so a late refusal does not overwrite another one's field. The user is told
            // of the refusal in either case.
            if (const GroupData *current = record(); current && m_groupId == groupId)
                showName(current->name());
            refused(error);
        });
}

void DiscussionGroupProfileWidget::on_btn_addMember_clicked()
{
    // The id is passed both as it is now and as a function that reads m_groupId when called, so a
    // later call sees a switch to another discussion.
    if (record())
        inviteMembers(this, m_members, m_directory, m_groupId, [this] { return m_groupId; });
}

void DiscussionGroupProfileWidget::on_btn_setting_clicked()
{
    const GroupData *group = record();
    if (!group)
        return;
    auto *popup = new GroupSettingTipDlg(m_groupId, group->name(), *m_directory.groups(), *m_directory.socket(), this);
    // The point (0, height) in the button's own coordinates is its lower left corner, so the popup
    // opens directly beneath it.
    popup->move(m_settingButton->mapToGlobal(QPoint(0, m_settingButton->height())));
    connect(popup, &GroupSettingTipDlg::sgnHide, this, &DiscussionGroupProfileWidget::onSgnHide);
    // Quit closes it whether or not another window takes the activation.
    connect(popup, &QDialog::finished, popup, &QObject::deleteLater);
    // Remembered for settingsPopup(). The pane is the popup's parent, so a popup still open is
    // deleted with it.
    m_popup = popup;
    popup->show();
}

void DiscussionGroupProfileWidget::onSgnHide()
{
    // Deletion is deferred because the popup is still inside its own signal. If finished has
    // already asked for it, the second request has no further effect. A direct call has no sender
    // and does nothing.
    if (QObject *popup = sender())
        popup->deleteLater();
}

// Opens nothing itself: the session is left to whatever is connected to sessionRequested, and no
// signal goes out before a discussion has been chosen.
void DiscussionGroupProfileWidget::on_btn_startSession_clicked()
{
    if (!m_groupId.isEmpty())
        emit sessionRequested(m_groupId);
}
