/*
 * Shows one group on three pages (profile, members, settings) and sends the user's changes to the
 * server. initCurrentGroupSettingWidget picks the group; from then on the pane holds only its id
 * and looks the record up for each action, while the record's dataChanged signal refreshes the
 * parts whose roles it names. An edit sends a packet and leaves the outcome to GroupEditAnswer:
 * texts and picture enter the record once accepted, and a refusal is told to the user. Answers can
 * come after the pane has moved to another group, so each handler carries the id it was started
 * for.
 */
#include "groupsettingwidget.h"

#include "Data/groupeditanswer.h"
#include "grouppaneactions.h"
#include "grouppanemembers.h"
#include "Data/basemodel.h"
#include "Data/datamanager.h"
#include "Data/groupdata.h"
#include "Group/Engine/groupmanager.h"
#include "Network/commonsocket.h"
#include "Network/groupkind.h"
#include "Network/memberrole.h"
#include "Tool/PersonInfoWidget/changeheadpicdialog.h"
#include "Tool/groupnamelineedit.h"
#include "Tool/groupnoticeedit.h"
#include "Tool/qbasemessagebox.h"
#include "Tool/userpixmapbutton.h"
#include "View/pagetabaccessible.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtMath>

namespace {

// Added to the measured text width, so the name field is slightly wider than its text.
constexpr int NameMargin = 5;
constexpr int EditingNameWidth = 150;
// Most characters a typed name may have.
constexpr int TypedNameLength = 20;
constexpr int DescriptionLength = 200;
constexpr int NoticeLength = 100;

// Measures with the application font, so the result fits only widgets that show their text in that
// font.
int textWidth(const QString &text)
{
    return QFontMetrics(QApplication::font()).horizontalAdvance(text);
}

const QString TabStyle = QStringLiteral(
    "QPushButton{background:#f5f5f5;border:1px solid #e6e6e6;min-height:26px;}"
    "QPushButton:hover,QPushButton:checked{background:#00aeff;color:white;}");
const QString BlueButtonStyle = QStringLiteral(
    "QPushButton{background:#00aeff;color:white;min-width:120px;min-height:36px;border-radius:5px;}");

QLabel *label(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

} // namespace

using namespace GroupPaneActions;

// A QPointer turns null when the pane is deleted, by whatever route, so the getters never hand out
// a dangling pointer.
QPointer<GroupSettingWidget> GroupSettingWidget::s_widget;

// Keeps one pane at a time. The pane holds its directory as a reference, which cannot be pointed
// elsewhere, so a pane for another directory is deleted and a new one built. Pointers to the
// earlier pane are invalid after such a call.
GroupSettingWidget *GroupSettingWidget::getGroupSettingWidget(DataManager &directory)
{
    if (s_widget && !s_widget->worksOn(directory))
        delete s_widget;
    if (!s_widget)
        s_widget = new GroupSettingWidget(directory);
    return s_widget;
}

// Never creates a pane: the result is null before the first one is built and after it is gone.
GroupSettingWidget *GroupSettingWidget::getGroupSettingWidget()
{
    return s_widget;
}

GroupSettingWidget::GroupSettingWidget(DataManager &directory, QWidget *parent)
    : QWidget(parent)
    , m_directory(directory)
{
    // Everything the pane acts on is the directory's.
    connect(&directory, &QObject::destroyed, this, [this] { delete this; });
    // A click on the pane ends an edit; Tab passes it by, it has nothing to say.
    setFocusPolicy(Qt::ClickFocus);
    setAccessibleName(tr("Group settings"));
    // Has to run before the connections below, which use the widgets it creates and find
    // btn_addMember by its object name.
    buildForm();
    // Set here as well as in the getter, so a pane constructed directly is also the one the
    // getters return.
    s_widget = this;

    m_describeEdit->setMaxLength(DescriptionLength);
    m_noticeEdit->setMaxLength(NoticeLength);
    // Both boxes share one slot, which tells them apart by its sender; it has to be reached by a
    // signal, not called directly.
    connect(m_describeEdit, &GroupNoticeEdit::noticeChanged, this, &GroupSettingWidget::onNoticeChangedSlot);
    connect(m_noticeEdit, &GroupNoticeEdit::noticeChanged, this, &GroupSettingWidget::onNoticeChangedSlot);
    // Connected only after buildForm has checked the first tab and the first radio button, so
    // these initial states do not run the slots.
    connect(m_pages, &QButtonGroup::idToggled, this,
            &GroupSettingWidget::onButtonToggledSlot);
    connect(m_alerts, &QButtonGroup::idToggled, this,
            &GroupSettingWidget::onradioButtonToggledSlot);
    connect(m_nameEdit, &QLineEdit::editingFinished, this, &GroupSettingWidget::onGroupNameEditfinishedSlot);
    connect(m_editNameButton, &QToolButton::clicked, this, &GroupSettingWidget::on_btn_editName_clicked);
    connect(m_describeEditButton, &QToolButton::clicked, this, &GroupSettingWidget::on_btn_describeEdit_clicked);
    connect(m_noticeEditButton, &QToolButton::clicked, this, &GroupSettingWidget::on_btn_noticeEdit_clicked);
    connect(m_pictureButton, &QToolButton::clicked, this, &GroupSettingWidget::on_btn_grouppixmap_clicked);
    connect(findChild<QToolButton *>(QStringLiteral("btn_addMember")), &QToolButton::clicked, this,
            &GroupSettingWidget::on_btn_addMember_clicked);
    connect(m_disbandButton, &QPushButton::clicked, this, &GroupSettingWidget::on_btn_disbandGroup_clicked);
    connect(m_startButton, &QPushButton::clicked, this, &GroupSettingWidget::on_btn_startSession_clicked);
    // The tab was checked before its slot was connected, so the page is chosen here by hand.
    m_stack->setCurrentIndex(ProfilePage);
    // Nothing to act on until a group is shown.
    setEnabled(false);
}

void GroupSettingWidget::buildForm()
{
    resize(400, 494);
    // Grey for the pane and its boxes, not for their scroll bars: a scroll
    // bar given a background in a style sheet loses the look of every other list.
    setStyleSheet(QStringLiteral("GroupSettingWidget, QAbstractScrollArea, QAbstractScrollArea > QWidget, QLabel"
                                 " { background-color: #f5f5f5; }"));
    // The pane paints the grey its parts are given, so they do not stand
    // out as blocks on a white pane.
    setAttribute(Qt::WA_StyledBackground);

    QHBoxLayout *header = buildHeader();

    m_pages = new QButtonGroup(this);
    m_pages->setExclusive(true);
    auto *tabs = new QHBoxLayout;
    tabs->setSpacing(0);
    const QStringList tabNames{QStringLiteral("btn_profile"), QStringLiteral("btn_member"),
                               QStringLiteral("btn_setting")};
    const QStringList tabTexts{tr("Profile"), tr("Member"), tr("Setting")};
    // The index becomes the button id, and onButtonToggledSlot uses that id as the page index of
    // the stack. The order of the names, the texts, the addWidget calls below and the page
    // constants must therefore stay the same.
    for (int i = 0; i < tabNames.size(); ++i) {
        auto *tab = new QPushButton(tabTexts.at(i), this);
        tab->setObjectName(tabNames.at(i));
        tab->setCheckable(true);
        tab->setStyleSheet(TabStyle);
        PageTabAccessible::mark(tab);
        m_pages->addButton(tab, i);
        tabs->addWidget(tab);
    }
    m_pages->button(ProfilePage)->setChecked(true);

    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("stackedWidget"));
    // As wide as the pane, so the member table's columns get its room.
    m_stack->setMinimumSize(393, 290);

    // The pages take m_stack as their parent, so the stack has to exist before they are built.
    QWidget *profile = buildProfilePage();
    QWidget *memberPage = buildMemberPage();
    QWidget *settingPage = buildSettingPage();

    m_stack->addWidget(profile);
    m_stack->addWidget(memberPage);
    m_stack->addWidget(settingPage);

    m_startButton = new QPushButton(tr("Start session"), this);
    m_startButton->setObjectName(QStringLiteral("btn_startSession"));
    m_startButton->setStyleSheet(BlueButtonStyle);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addLayout(tabs);
    layout->addWidget(m_stack, 1);
    layout->addWidget(m_startButton, 0, Qt::AlignHCenter);
}

QHBoxLayout *GroupSettingWidget::buildHeader()
{
    m_pictureButton = groupPictureButton(this);

    m_nameEdit = new GroupNameLineedit(this);
    m_nameEdit->setObjectName(QStringLiteral("edit_name"));
    // Text and count are placeholders until initCurrentGroupSettingWidget puts in the values of a
    // group.
    m_nameEdit->setText(tr("groupname"));
    m_nameEdit->setMinimumHeight(30);
    m_nameEdit->setFocusPolicy(Qt::ClickFocus);
    m_nameEdit->setMaxLength(TypedNameLength);
    m_nameEdit->setFrame(false);
    // The field is a plain display of the name until on_btn_editName_clicked opens it for typing.
    m_nameEdit->setReadOnly(true);
    m_nameEdit->setStyleSheet(QStringLiteral("QLineEdit{ background:#f5f5f5;}"));
    m_memberCount = label(QStringLiteral("label_memCount"), QStringLiteral("(12)"), this);
    QPalette grey = m_memberCount->palette();
    grey.setColor(QPalette::WindowText, Qt::darkGray);
    m_memberCount->setPalette(grey);
    m_editNameButton = new QToolButton(this);
    m_editNameButton->setObjectName(QStringLiteral("btn_editName"));
    m_editNameButton->setFixedSize(12, 12);
    // The picture and the pencil show no words: a screen reader reads these.
    m_pictureButton->setAccessibleName(tr("Group picture"));
    m_nameEdit->setAccessibleName(tr("Group name"));
    m_editNameButton->setAccessibleName(tr("Rename group"));
    m_editNameButton->setStyleSheet(
        QStringLiteral("QToolButton{border:none;border-image:url(:/images/Work/modify_btn_normal.svg);}"));
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(m_nameEdit, 1);
    nameRow->addWidget(m_memberCount);
    nameRow->addWidget(m_editNameButton);
    nameRow->addStretch();
    auto *header = new QHBoxLayout;
    header->addWidget(m_pictureButton);
    header->addLayout(nameRow, 1);
    return header;
}

QWidget *GroupSettingWidget::buildProfilePage()
{
    auto *profile = new QWidget(m_stack);
    profile->setObjectName(QStringLiteral("page"));
    // GroupSettingWidget::tr is spelled out so the text is translated in the context of this
    // class; the lambda captures only the page, not the pane.
    auto editButton = [profile](const QString &name) {
        auto *button = new QToolButton(profile);
        button->setObjectName(name);
        button->setText(GroupSettingWidget::tr("Edit"));
        button->setStyleSheet(QStringLiteral("border:none;color:blue;"));
        return button;
    };
    auto noticeBox = [profile](const QString &name, const QString &placeholder) {
        auto *box = new GroupNoticeEdit(profile);
        box->setObjectName(name);
        box->setPlaceholderText(placeholder);
        // As wide as the page inside its margins: frame and scroll bar show whole.
        box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        box->setFixedHeight(GroupNoticeEdit::EmptyHeight);
        return box;
    };
    m_describeLabel = label(QStringLiteral("label_describe"), tr("Description:"), profile);
    m_describeEditButton = editButton(QStringLiteral("btn_describeEdit"));
    m_describeEdit = noticeBox(QStringLiteral("textEdit_describe"), tr("Default group describe"));
    m_noticeLabel = label(QStringLiteral("label_notice"), tr("Bulletin board:"), profile);
    m_noticeEditButton = editButton(QStringLiteral("btn_noticeEdit"));
    m_noticeEdit = noticeBox(QStringLiteral("textEdit_notice"), tr("Default group notice"));
    // Both buttons read "Edit": the reader tells which box each opens.
    m_describeEditButton->setAccessibleName(tr("Edit description"));
    m_noticeEditButton->setAccessibleName(tr("Edit bulletin board"));
    m_describeEdit->setAccessibleName(tr("Description"));
    m_noticeEdit->setAccessibleName(tr("Bulletin board"));
    auto *profileLayout = new QVBoxLayout(profile);
    auto *describeRow = new QHBoxLayout;
    describeRow->addWidget(m_describeLabel);
    describeRow->addStretch();
    describeRow->addWidget(m_describeEditButton);
    auto *noticeRow = new QHBoxLayout;
    noticeRow->addWidget(m_noticeLabel);
    noticeRow->addStretch();
    noticeRow->addWidget(m_noticeEditButton);
    profileLayout->addLayout(describeRow);
    profileLayout->addWidget(m_describeEdit);
    profileLayout->addLayout(noticeRow);
    profileLayout->addWidget(m_noticeEdit);
    profileLayout->addStretch();
    return profile;
}

QWidget *GroupSettingWidget::buildMemberPage()
{
    auto *memberPage = new QWidget(m_stack);
    memberPage->setObjectName(QStringLiteral("page_2"));
    // One heading for each text column, in column order. The badge column has none, so the first
    // label stands over column 1.
    QWidget *headings = memberHeadings(
        memberPage,
        {QStringLiteral("label"), QStringLiteral("label_2"), QStringLiteral("label_3"), QStringLiteral("label_4")},
        {tr("Name"), tr("Nickname"), tr("Department"), tr("Title")}, 30);
    m_inviteFrame = inviteFrame(memberPage);
    m_inviteFrame->findChild<QToolButton *>(QStringLiteral("btn_addMember"))->setAccessibleName(tr("Add members"));
    m_table = new QTableView(memberPage);
    m_table->setObjectName(QStringLiteral("tableView"));
    m_members = new GroupPaneMembers(m_table, m_directory, this);
    // The layout below has not placed the row yet; GroupPaneMembers watches it and the viewport,
    // and fits the labels again when either is moved, resized or shown.
    m_members->setHeadings(headings);
    auto *memberLayout = new QVBoxLayout(memberPage);
    memberLayout->addWidget(m_inviteFrame, 0, Qt::AlignRight);
    memberLayout->addWidget(headings);
    memberLayout->addWidget(m_table);
    return memberPage;
}

QWidget *GroupSettingWidget::buildSettingPage()
{
    auto *settingPage = new QWidget(m_stack);
    settingPage->setObjectName(QStringLiteral("page_3"));
    m_withAlerts = new QRadioButton(tr("Receive with Alerts"), settingPage);
    m_withAlerts->setObjectName(QStringLiteral("no_shieldMsg_radioBtn"));
    m_withAlerts->setChecked(true);
    m_withoutAlerts = new QRadioButton(tr("Receive without Alerts"), settingPage);
    m_withoutAlerts->setObjectName(QStringLiteral("shieldMsg_radioBtn"));
    m_alerts = new QButtonGroup(this);
    // The ids carry meaning: onradioButtonToggledSlot reads 1 as receiving without alerts and any
    // other id as its opposite.
    m_alerts->addButton(m_withAlerts, 0);
    m_alerts->addButton(m_withoutAlerts, 1);
    m_disbandButton = new QPushButton(tr("Disband session"), settingPage);
    m_disbandButton->setObjectName(QStringLiteral("btn_disbandGroup"));
    m_disbandButton->setStyleSheet(BlueButtonStyle);
    auto *settingLayout = new QVBoxLayout(settingPage);
    settingLayout->addWidget(label(QStringLiteral("label_5"), tr("Group message settings:"), settingPage));
    settingLayout->addWidget(m_withAlerts);
    settingLayout->addWidget(m_withoutAlerts);
    settingLayout->addStretch();
    settingLayout->addWidget(m_disbandButton, 0, Qt::AlignHCenter);
    return settingPage;
}

GroupSettingWidget::~GroupSettingWidget() = default;

// Looked up on every call and never cached, so a group that has gone gives nullptr instead of a
// stale pointer. Callers have to check for it.
GroupData *GroupSettingWidget::record() const
{
    return GroupPaneActions::record(*m_directory.groupManager(), m_groupId);
}

CommonSocket &GroupSettingWidget::socket() const
{
    return *m_directory.socket();
}

// Switches what the owner alone may use. The invite frame is the exception: populate shows it
// again to an administrator.
void GroupSettingWidget::showOwnerControls(bool shown)
{
    m_editNameButton->setVisible(shown);
    m_describeEditButton->setVisible(shown);
    m_noticeEditButton->setVisible(shown);
    m_disbandButton->setVisible(shown);
    m_inviteFrame->setVisible(shown);
}

// Shows another group, or the same one afresh. The id is stored before the lookup because record()
// reads it; an empty or unknown id leaves an emptied, disabled pane. The member rows are not
// fetched here but when the member tab is opened.
void GroupSettingWidget::initCurrentGroupSettingWidget(QString groupId)
{
    // One connection to the record shown, never one per visit.
    disconnect(m_recordConnection);
    // Letter case is ignored, so going from "g1" to "G1" keeps the rows already listed; another
    // group's rows are dropped at once.
    if (groupId.compare(m_groupId, Qt::CaseInsensitive) != 0)
        m_members->clear();
    m_groupId = groupId;
    GroupData *group = record();
    // Must come before the click on the profile tab further down, as a disabled button ignores
    // click().
    setEnabled(group);
    if (!group) {
        m_isOwner = false;
        showOwnerControls(false);
        m_members->clear();
        m_nameEdit->clear();
        m_describeEdit->restore(QString());
        m_noticeEdit->restore(QString());
        m_pictureButton->setIcon(QIcon());
        showMemberCount(0);
        return;
    }
    m_recordConnection = connect(group, &GroupData::dataChanged, this, &GroupSettingWidget::onGroupDataChanged);
    // An owner id that is empty counts as no owner; without this test it would match an empty user
    // id and show the owner's controls.
    m_isOwner = !group->ownerId().isEmpty() && group->ownerId().compare(m_directory.ownUserId(), Qt::CaseInsensitive) == 0;
    showOwnerControls(m_isOwner);
    showPicture(group, true);
    showName(group->name());
    showMemberCount(group->memberCount());
    m_describeEdit->restore(group->description());
    m_noticeEdit->restore(group->notice());
    // Clicking runs onButtonToggledSlot and so turns the page as well. If the profile tab is
    // checked already, nothing toggles and the page stays.
    m_pages->button(ProfilePage)->click();
    // Toggling the radio buttons runs onradioButtonToggledSlot, which finds the record already at
    // this value and does not write it back.
    showShieldFlag(group->shieldFlag());
}

// With fallback, a group without a picture gets the stock icon of its kind, which replaces the
// icon of the group shown before. Without it, an empty image leaves the present icon alone.
void GroupSettingWidget::showPicture(const GroupData *group, bool fallback)
{
    if (!group->image().isNull())
        m_pictureButton->setIcon(picture(group->image()));
    else if (fallback)
        m_pictureButton->setIcon(QIcon(group->kind() == GroupKind::Discussion
                                           ? QStringLiteral(":/images/Main/search_talk.png")
                                           : QStringLiteral(":/images/Main/img_group.png")));
}

void GroupSettingWidget::showName(const QString &name)
{
    // A longer name made elsewhere shows whole, and an edit of it may keep
    // it; only a shorter one is held to the typed length.
    m_nameEdit->setMaxLength(qMax(TypedNameLength, name.size()));
    // The limit above has to be set first, as QLineEdit cuts a text to its maximum length: a name
    // of 26 characters would otherwise lose six. setText also clears the modified flag, by which
    // the end of an edit knows whether the user typed.
    m_nameEdit->setText(name);
    // Shows the beginning of a name that is too long for the field, not its end.
    m_nameEdit->setCursorPosition(0);
    // As wide as the name, but never wider than the pane leaves it: a longer
    // name is cut at the field's edge, and the pane keeps its width.
    const int width = textWidth(name) + NameMargin;
    // A name 80 pixels wide with its margin gets exactly 80; one of 300 may shrink to 150 and grow
    // to 300. Setting both bounds also lifts the fixed width that an edit gave the field.
    m_nameEdit->setMinimumWidth(qMin(width, EditingNameWidth));
    m_nameEdit->setMaximumWidth(width);
}

void GroupSettingWidget::showMemberCount(int count)
{
    const QString text = QStringLiteral("(%1)").arg(count);
    m_memberCount->setFixedWidth(textWidth(text));
    m_memberCount->setText(text);
}

void GroupSettingWidget::showShieldFlag(bool shield)
{
    // Both calls are needed: an exclusive group refuses to uncheck its checked button, so for a
    // false flag the first call does nothing and checking the other button makes the switch.
    m_withoutAlerts->setChecked(shield);
    m_withAlerts->setChecked(!shield);
}

// Refreshes only what the roles name, so an unrelated change does not disturb the rest of the
// pane.
void GroupSettingWidget::onGroupDataChanged(const QVector<int> &roles)
{
    const GroupData *group = record();
    if (!group)
        return;
    // A rename from elsewhere does not overwrite what the user is typing;
    // onGroupNameEditfinishedSlot deals with the record's name when the edit ends.
    if (roles.contains(Qt::DisplayRole) && !m_nameEdit->isEditAble())
        showName(group->name());
    if (roles.contains(NoteRole))
        m_noticeEdit->restore(group->notice());
    // No fallback here: a change that brings no image keeps the icon on show.
    if (roles.contains(Qt::DecorationRole))
        showPicture(group, false);
    // Peers write descriptions: shown as plain text, never as markup; an
    // update during the user's edit waits for its end.
    if (roles.contains(DetailsChangedRole))
        m_describeEdit->restore(group->description());
    if (roles.contains(MemberCountRole))
        showMemberCount(group->memberCount());
    if (roles.contains(ShieldFlagRole))
        showShieldFlag(group->shieldFlag());
}

void GroupSettingWidget::populate(const QString &memberListXml)
{
    QList<ListedMember> members;
    MemberList::read(memberListXml, &members);
    populate(members);
}

void GroupSettingWidget::populate(const QList<ListedMember> &members)
{
    // For someone who is not the owner the returned role decides on the invite frame: an
    // administrator sees it, while a plain member, or a user missing from the list (-1), does not.
    // An owner's frame stays as the record set it.
    const int ownRole = m_members->populate(members, record(), m_directory.ownUserId());
    // The list says who administers now, also after a change of role.
    if (!m_isOwner)
        m_inviteFrame->setVisible(ownRole == MemberRole::Admin);
}

void GroupSettingWidget::addItems(const QStringList &entries)
{
    m_members->addItems(entries);
}

void GroupSettingWidget::removePerson(const QStringList &userIds)
{
    m_members->removePerson(userIds);
}

QStringList GroupSettingWidget::memberNames() const
{
    return m_members->memberNames();
}

void GroupSettingWidget::refused(const QString &error)
{
    tellRefused(this, error);
}

void GroupSettingWidget::onButtonToggledSlot(int id, bool checked)
{
    // Changing tabs toggles two buttons, the one left and the one entered; only the latter turns
    // the page.
    if (!checked)
        return;
    m_stack->setCurrentIndex(id);
    // The member list is requested again whenever this tab becomes the checked one, not just on
    // the first visit to a group.
    if (id == MemberPage && !m_groupId.isEmpty())
        socket().addGroupListUserPacket(m_groupId);
}

// Opens the name for typing; onGroupNameEditfinishedSlot undoes each step. Count and pencil make
// way for the field.
void GroupSettingWidget::on_btn_editName_clicked()
{
    m_nameEdit->setEditAble(true);
    m_memberCount->hide();
    m_editNameButton->hide();
    // A short name's field would be too narrow to type in, so an edit gets one width whatever the
    // name.
    m_nameEdit->setFixedWidth(EditingNameWidth);
    m_nameEdit->setFocus();
}

// Closes the field first, then decides by the modified flag and the text: an untouched or blank
// name falls back to the record's, a new one is sent, and the same one is just shown again. Each
// of these goes through showName, which also gives the field back its normal width.
void GroupSettingWidget::onGroupNameEditfinishedSlot()
{
    // Return and the loss of focus both end an edit: only the first counts.
    if (!m_nameEdit->isEditAble())
        return;
    // Cleared before anything else, so a second editingFinished for the same edit returns at the
    // check above.
    m_nameEdit->setEditAble(false);
    m_memberCount->show();
    m_editNameButton->setVisible(m_isOwner);
    const GroupData *group = record();
    if (!group)
        return;
    const QString text = m_nameEdit->text();
    // Only a name the user typed is sent: one left as shown is not, also
    // when the record was renamed meanwhile.
    if (!m_nameEdit->isModified()) {
        showName(group->name());
    } else if (text != group->name()) {
        // A name of spaces only is not sent; the field returns to the record's name.
        if (text.trimmed().isEmpty()) {
            showName(group->name());
        } else {
            // Shown before the server has answered, while the record keeps its old name. That old
            // name is what the refusal handler below puts back.
            showName(text);
            // A copy for the answer, since m_groupId may name another group by the time it comes.
            const QString groupId = m_groupId;
            socket().addGroupModifyPacket(groupId, text);
            GroupEditAnswer::await(&socket(), Command::GroupRename, groupId, this, nullptr,
                                   [this, groupId](const QString &error) {
                                       // The field is put back only while the same group is shown;
                                       // the refusal is told in either case.
                                       if (const GroupData *current = record(); current && m_groupId == groupId)
                                           showName(current->name());
                                       refused(error);
                                   });
        }
    } else {
        showName(text);
    }
    showMemberCount(group->memberCount());
}

// Leaves the description box alone on the page, so one text is edited at a time. The hidden
// widgets return through showEditControls once the box reports the end of the edit.
void GroupSettingWidget::on_btn_describeEdit_clicked()
{
    m_noticeLabel->hide();
    m_noticeEdit->hide();
    m_noticeEditButton->hide();
    m_describeEditButton->hide();
    m_describeEdit->setEditAble(true);
    m_describeEdit->setFrameShape(QFrame::StyledPanel);
}

// The counterpart for the bulletin board: here the description and its button are hidden until the
// edit ends.
void GroupSettingWidget::on_btn_noticeEdit_clicked()
{
    m_describeLabel->hide();
    m_describeEdit->hide();
    m_describeEditButton->hide();
    m_noticeEditButton->hide();
    m_noticeEdit->setEditAble(true);
    m_noticeEdit->setFrameShape(QFrame::StyledPanel);
}

// Labels and boxes come back for everyone, the edit buttons only for the owner, who may have
// changed with the group since the edit began.
void GroupSettingWidget::showEditControls()
{
    m_describeLabel->show();
    m_describeEdit->show();
    m_noticeLabel->show();
    m_noticeEdit->show();
    m_describeEditButton->setVisible(m_isOwner);
    m_noticeEditButton->setVisible(m_isOwner);
}

// Runs when an edit of either box ends, saved or not. The controls return in both cases; only a
// saved text goes on to the server, with one handler for acceptance and one for refusal.
void GroupSettingWidget::onNoticeChangedSlot(bool saved)
{
    auto *box = qobject_cast<GroupNoticeEdit *>(sender());
    showEditControls();
    GroupData *group = record();
    if (!saved || !box || !group)
        return;
    const QString groupId = m_groupId;
    const QString text = box->toPlainText();
    const bool notice = box == m_noticeEdit;
    // The record, and so every view of the group, changes once the server
    // took the text; a refusal puts the box back.
    auto accepted = [this, groupId, text, notice] {
        // Finds the group that was edited by its captured id, not through record(): the pane may
        // show another group by now, and the accepted text belongs to the first.
        GroupData *current = GroupPaneActions::record(*m_directory.groupManager(), groupId);
        if (!current)
            return;
        if (notice) {
            current->setNotice(text);
            // The role tells listeners what changed; onGroupDataChanged refreshes the bulletin
            // board for NoteRole and the description for DetailsChangedRole.
            current->updateData({NoteRole});
        } else {
            current->setDescription(text);
            current->updateData({DetailsChangedRole});
        }
    };
    // Becomes null if the box is destroyed before the answer arrives, which the refusal handler
    // checks.
    QPointer<GroupNoticeEdit> edited = box;
    auto refusedText = [this, groupId, edited, notice](const QString &error) {
        const GroupData *current = record();
        // Restoring is right only while the pane still shows the edited group; otherwise the box
        // holds another group's text.
        if (edited && current && m_groupId == groupId)
            edited->restore(notice ? current->notice() : current->description());
        refused(error);
    };
    if (notice) {
        socket().addGroupSetNoticePacket(groupId, text);
        GroupEditAnswer::await(&socket(), Command::GroupSetNotice, groupId, this, accepted, refusedText);
    } else {
        // This packet carries more than the description, so name, member count and second number
        // are passed along as the record has them.
        socket().addSetGroupInfoPacket(groupId, group->name(), group->memberCount(), text, group->secondNumber());
        GroupEditAnswer::await(&socket(), Command::GroupSetInfo, groupId, this, accepted, refusedText);
    }
}

void GroupSettingWidget::onradioButtonToggledSlot(int id, bool checked)
{
    GroupData *group = record();
    if (!group)
        return;
    // One choice toggles both buttons, and both calls come to the same value: picking the button
    // without alerts gives (0, false) and (1, true), each meaning true.
    const bool shield = id == 1 ? checked : !checked;
    // Stops the echo when showShieldFlag sets the buttons from the record, since the values are
    // equal then.
    if (shield != group->shieldFlag())
        group->updateShieldFlag(shield);
}

void GroupSettingWidget::on_btn_grouppixmap_clicked()
{
    // The picture is visible to everyone, unlike the edit buttons, so the owner check has to be
    // made on the click.
    if (!m_isOwner)
        return;
    const QString groupId = m_groupId;
    auto *dialog = new ChangeHeadPicDialog(false, groupId, nullptr, true, ProfileServices{m_directory, {}});
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Reference and picture are copied out of the dialog here, because it deletes itself on
    // closing while the answer is still awaited.
    connect(dialog, &QDialog::accepted, this, [this, dialog, groupId] {
        const QString reference = dialog->headPath();
        const QImage picture = dialog->headPixmap().toImage();
        socket().addUpdateGroupPicPacket(groupId, reference);
        GroupEditAnswer::await(
            &socket(), Command::GroupSetPicture, groupId, this,
            [this, groupId, picture] {
                // Only an accepted picture enters the record, and it goes to the group the dialog
                // was opened for, whichever one is shown now.
                GroupData *current = GroupPaneActions::record(*m_directory.groupManager(), groupId);
                if (!current)
                    return;
                current->setImage(picture);
                current->updateData({Qt::DecorationRole});
            },
            [this](const QString &error) { refused(error); });
    });
    dialog->open();
}

void GroupSettingWidget::on_btn_addMember_clicked()
{
    // The id is passed twice on purpose: by value as the group to invite to, and as a function
    // that tells which group is shown once the picker is accepted. If they differ, nothing is
    // sent.
    inviteMembers(this, m_members, m_directory, m_groupId, [this] { return m_groupId; });
}

void GroupSettingWidget::on_btn_disbandGroup_clicked()
{
    // Taken before the question is asked, so a confirmation applies to the group the user was
    // asked about even if the pane has changed meanwhile.
    const QString groupId = m_groupId;
    QBaseMessageBox::ask(this, tr("Sure to disband the group?"), QBaseMessageBox::warn, this, [this, groupId] {
        // The group may be gone by the time the user confirms; then there is nothing left to send.
        const GroupData *group = GroupPaneActions::record(*m_directory.groupManager(), groupId);
        if (!group)
            return;
        socket().addGroupDeletePacket(groupId, group->name());
        GroupEditAnswer::await(&socket(), Command::GroupDelete, groupId, this, nullptr,
                               [this](const QString &error) { refused(error); });
    });
}

void GroupSettingWidget::on_btn_startSession_clicked()
{
    // Only the id is handed on; whoever is connected to the signal opens the session. Without a
    // group, nothing is emitted.
    if (!m_groupId.isEmpty())
        emit sessionRequested(m_groupId);
}
