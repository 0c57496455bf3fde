// The group settings pane, the discussion profile pane with its settings
// pop-up, and the group menu's actions against the test server: who sees
// which controls, every request with the server's acceptance and refusal
// (a change shows once accepted, a refusal is told and the old value
// stays), invitations without present members or repeats, and the pane's
// own bookkeeping when the shown group changes.

#include "View/groupproxymodel.h"
#include "Chat/Engine/chatmanager.h"
#include "Data/groupdata.h"
#include "Data/organizationmanager.h"
#include "Data/persondata.h"
#include "Tool/addmemberdlg.h"
#include "Group/discussiongroupprofilewidget.h"
#include "Group/groupitemmenuslot.h"
#include "Group/grouplistmodelfortable.h"
#include "Group/groupmemberlistdelegatefortable.h"
#include "Group/grouppanemembers.h"
#include "Group/groupsettingwidget.h"
#include "Network/commonsocket.h"
#include "Network/memberrole.h"
#include "Tool/PersonInfoWidget/changeheadpicdialog.h"
#include "Tool/gettextdialog.h"
#include "Tool/groupnamelineedit.h"
#include "Tool/groupnoticeedit.h"
#include "Tool/groupsettingtipdlg.h"
#include "Tool/switchcontrol.h"
#include "Workstation/tabwidget_recent.h"
#include "support/appsession.h"
#include "support/apptestmain.h"
#include "support/packetfields.h"
#include "support/roundtrip.h"
#include "support/screenshots.h"
#include "support/whenmodal.h"
#include "support/recenttab.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <QTranslator>

namespace {

// Reaches the protected QObject::receivers() to count the pane's connections
// to a record; through a member pointer, so the record is never taken for an
// object of another type.
struct ReceiverCount : QObject
{
    // receivers() is protected in QObject, so it can be called only where a derived class names
    // it. The pointer formed through ReceiverCount still has the type of a QObject member, which
    // is why it can be applied to a plain QObject with no cast.
    static int of(const QObject *object, const char *signal)
    {
        return (object->*(&ReceiverCount::receivers))(signal);
    }
};

// receivers() counts the connections of the whole program to this signal, not just the pane's. A
// caller therefore takes a base count while the pane shows another group and compares against
// that. The signature has to match the signal's declaration, since SIGNAL() turns it into a string
// that is looked up by text.
int dataChangedReceivers(GroupData *record)
{
    return ReceiverCount::of(record, SIGNAL(dataChanged(QVector<int>)));
}

// Finds a control by its object name and its type together. The result is null when either does
// not match, and the tests use it without a check, so renaming a control in a pane's form has to
// be followed here.
template <typename T>
T *child(QWidget *pane, const char *name)
{
    return pane->findChild<T *>(QLatin1String(name));
}

// Replaces a name field's text as the user does: select it all, then type.
void typeName(QLineEdit *field, const QString &text)
{
    field->selectAll();
    // Typing an empty string sends no key at all, which would leave the selected old text
    // standing. Backspace deletes the selection instead.
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    else
        QTest::keyClicks(field, text);
}

// Shown where its pane would show it (hidden ancestors aside).
bool shown(QWidget *widget)
{
    return !widget->isHidden();
}

} // namespace

// Drives both panes and the menu actions through one logged-in session. Qt Test runs the private
// slots in the order they are declared here, not in the order of their bodies below, and the tests
// depend on it: they share four groups chosen once in initTestCase(), and some use them up. The
// disband row of edits() removes one, menuExit() leaves two others, and a rename accepted in one
// test is the name the next one starts from. A new test needing those groups belongs before
// menuExit().
class TestGroupPanes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void rightsFollowTheRole_data();
    void rightsFollowTheRole();
    void edits_data();
    void edits();
    void blankNameIsNotSent();
    void invitationLeavesOutMembersAndRepeats();
    void showingBookkeeping();
    void peerTextIsPlain();
    void startSessionOpensTheChat();
    void discussionRenameAndRefusal();
    void longNameIsShownWholeAndNotSent();
    void panesGiveTheirRoom();
    void headerStandsOnThePanesGrey();
    void screenshots();
    void menuPictureCardAndRename();
    void discussionSettingsPopup();
    void menuExit_data();
    void menuExit();
    // Last: it leaves the connection down.
    void editLostWithTheConnection();

private:
    // The panes as the groups tab hands them over: on the session's
    // directory, starting conversations through its chat engine.
    template <typename Pane>
    Pane *handed(Pane *pane)
    {
        // The accessors below run this each time a test asks for its pane, often many times for
        // the same object. The unique connection keeps one click on the start button from opening
        // the chat once per call. It works because the slot is a member function; Qt cannot
        // recognise a repeated lambda.
        connect(pane, &Pane::sessionRequested, this, &TestGroupPanes::openChat, Qt::UniqueConnection);
        return pane;
    }
    void openChat(const QString &groupId) { AppSession::app()->chatManager()->setCurrentChat(BaseNode::Group, groupId); }
    // Dereferences the session's directory, so it may be called only after login() has succeeded.
    // After a test deletes the pane, the next call here is what makes the new one.
    GroupSettingWidget *pane() { return handed(GroupSettingWidget::getGroupSettingWidget(*AppSession::directory())); }
    DiscussionGroupProfileWidget *talkPane()
    {
        return handed(DiscussionGroupProfileWidget::getDiscussionProfileWidgetById(*AppSession::directory()));
    }
    QString ownId() const { return AppSession::directory()->ownUserId(); }
    GroupData *record(const QString &id) const { return AppSession::directory()->groupManager()->groupData(id); }
    // The server's own copy of the group, as against record(), which is the client's. Null once
    // the group is disbanded, which edits() uses to see that the server really dropped it.
    Company::Group *serverGroup(const QString &id) { return m_session.server.company().group(id); }
    // The first group of the kind whose owner is (or is not) the user, not among the taken.
    QString findGroup(int kind, bool owned, const QStringList &taken = {});
    // The text the client shows for the code with which the server turns down a user without the
    // right. Tests that need a refusal where the user does have the right pass the same code to
    // replyError().
    QString refusal() const { return CommonSocket::getErrorString(912); }

    AppSession m_session;
    // The group most tests work on. Several leave it renamed, so a test reads the current name
    // first instead of assuming one.
    QString m_owned;
    // A second owned group, kept for the accepted disband, so that the tests after it still find
    // m_owned.
    QString m_ownedToDisband;
    // A group of somebody else's in which the user is a plain member. It serves the refused edits,
    // and the user leaves it for good in menuExit().
    QString m_foreign;
    // A discussion the user created. It has to last until menuExit(), so the quit tried in
    // discussionSettingsPopup() is made to fail.
    QString m_talk;
};

QString TestGroupPanes::findGroup(int kind, bool owned, const QStringList &taken)
{
    for (const QString &id : m_session.server.company().groupsOf(ownId())) {
        const Company::Group *group = serverGroup(id);
        // The comparison with owned picks both ways: with true it wants the user's own groups,
        // with false those of others. A group the client holds no record of is passed over, since
        // the panes could not show it.
        if (group->kind == kind && (group->ownerId == ownId()) == owned && !taken.contains(id) && record(id))
            return id;
    }
    // An empty id means no group fits. initTestCase() checks for that, so the other tests can use
    // the ids as they are.
    return QString();
}

void TestGroupPanes::initTestCase()
{
    // Login comes first because findGroup() needs both the user's own id and the client's group
    // records, and both come from the session's directory.
    QVERIFY(m_session.login());
    m_owned = findGroup(0, true);
    // The same search with m_owned barred. Without the barred list it would return m_owned again,
    // and the disband test would destroy the group the other tests share.
    m_ownedToDisband = findGroup(0, true, {m_owned});
    m_foreign = findGroup(0, false);
    m_talk = findGroup(2, true);
    QVERIFY(!m_owned.isEmpty() && !m_ownedToDisband.isEmpty() && !m_foreign.isEmpty() && !m_talk.isEmpty());
    // A plain member of the foreign group: the server refuses every edit.
    Company::Group *foreign = serverGroup(m_foreign);
    foreign->members[foreign->memberIndex(ownId())].role = 0;
}

void TestGroupPanes::init()
{
    // Runs before each test and also before each data row. Many checks compare the whole list of
    // message boxes with the one or two texts expected, so boxes left from an earlier row would
    // make them fail.
    m_session.boxes.clear();
    // Questions are answered with yes unless a test says otherwise. Disbanding and the menu's quit
    // both ask first and would send nothing after a no.
    m_session.boxAnswer = QDialog::Accepted;
}

void TestGroupPanes::rightsFollowTheRole_data()
{
    QTest::addColumn<bool>("owner");
    // The n4 value the member list gives for the user. The owner row passes 1 as well, to show
    // that being the owner comes from the record and not from this number.
    QTest::addColumn<int>("listedRole");
    QTest::addColumn<bool>("editsShown");
    // Kept apart from editsShown because the two differ for an administrator: the invitation frame
    // is hidden while only the record is known and appears once the list gives the user n4 1.
    QTest::addColumn<bool>("inviteAfterList");
    QTest::newRow("owner") << true << 1 << true << true;
    QTest::newRow("administrator") << false << 1 << false << true;
    QTest::newRow("member") << false << 0 << false << false;
}

void TestGroupPanes::rightsFollowTheRole()
{
    QFETCH(bool, owner);
    QFETCH(int, listedRole);
    QFETCH(bool, editsShown);
    QFETCH(bool, inviteAfterList);
    GroupData *group = record(m_owned);
    const QString realOwner = group->ownerId();
    const QString otherOwner = QStringLiteral("U09999");
    // Changes the client's record only; the server keeps the real owner. It has to be done before
    // the pane is given the group, as the pane's first choice of controls is checked before a
    // member list is filled in.
    group->setOwnerId(owner ? ownId() : otherOwner);
    // QCOMPARE and QVERIFY leave the function at the first failure. The guard puts the owner back
    // on that path too, so one failed row does not mislead the tests that follow.
    auto restore = qScopeGuard([&] { group->setOwnerId(realOwner); });

    pane()->initCurrentGroupSettingWidget(m_owned);
    QCOMPARE(pane()->isOwner(), owner);
    for (const char *name : {"btn_editName", "btn_describeEdit", "btn_noticeEdit", "btn_disbandGroup"})
        QVERIFY2(shown(child<QWidget>(pane(), name)) == editsShown, name);
    QCOMPARE(shown(child<QFrame>(pane(), "m_inviteMemberFrame")), editsShown);

    // The owner is whom the record names, whatever the list says of them.
    const QString ownerId = owner ? ownId() : otherOwner;
    // The owner is listed with n4 1, the same number an administrator has. In the administrator
    // row the list thus holds two people with 1, and the table must still tell U09999 as owner
    // from the user as administrator.
    QString list = QStringLiteral("<l><m s1=\"%1\" n4=\"1\"/>").arg(ownerId);
    if (!owner)
        list += QStringLiteral("<m s1=\"%1\" n4=\"%2\"/>").arg(ownId()).arg(listedRole);
    pane()->populate(list + QStringLiteral("</l>"));
    QCOMPARE(shown(child<QFrame>(pane(), "m_inviteMemberFrame")), inviteAfterList);
    GroupListModelForTable *model = pane()->members()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        const bool isOwnerRow = index.data(IdRole).toString() == ownerId;
        // The expected role, traced for the member row: U09999 matches ownerId and is Owner
        // although listed with 1, while the user, listed with 0, is Member. In the owner row the
        // list has a single entry and the last two cases are not reached.
        QCOMPARE(index.data(MemberRoleRole).toInt(),
                 isOwnerRow ? int(MemberRole::Owner) : listedRole == 1 ? int(MemberRole::Admin) : int(MemberRole::Member));
    }
    // Owner first in the table.
    QCOMPARE(pane()->members()->proxy()->index(0, 0).data(IdRole).toString(), ownerId);
}

// Passed through the test data as int, because a column of the enum's own type would first have to
// be registered with Qt's meta-type system.
enum Edit { Rename, Describe, Notice, Picture, Disband };

void TestGroupPanes::edits_data()
{
    QTest::addColumn<int>("edit");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("rename accepted") << int(Rename) << true;
    QTest::newRow("rename refused") << int(Rename) << false;
    QTest::newRow("description accepted") << int(Describe) << true;
    QTest::newRow("description refused") << int(Describe) << false;
    QTest::newRow("notice accepted") << int(Notice) << true;
    QTest::newRow("notice refused") << int(Notice) << false;
    QTest::newRow("picture accepted") << int(Picture) << true;
    QTest::newRow("picture refused") << int(Picture) << false;
    QTest::newRow("disband refused") << int(Disband) << false;
    QTest::newRow("disband accepted") << int(Disband) << true;
}

void TestGroupPanes::edits()
{
    QFETCH(int, edit);
    QFETCH(bool, accepted);
    // The row decides the group: a refused edit goes to m_foreign, where the server has the user
    // as a plain member, an accepted disband to the spare group, and the other accepted edits to
    // m_owned.
    const QString id = !accepted ? m_foreign : edit == Disband ? m_ownedToDisband : m_owned;
    GroupData *group = record(id);
    QVERIFY(group);
    // A refused edit comes from a pane that takes the user for the owner.
    const QString realOwner = group->ownerId();
    group->setOwnerId(ownId());
    // After an accepted disband the record is gone and the pointer must not be used, so the guard
    // asks for the record again by id before it writes the owner back.
    auto restore = qScopeGuard([&] {
        if (record(id))
            group->setOwnerId(realOwner);
    });
    pane()->initCurrentGroupSettingWidget(id);
    QVERIFY(pane()->isEnabled());
    // Six letters keep the name within the twenty characters a typed one may have. "rename
    // accepted" gives "rename" and so "Renamed rename", 14 characters; the whole tag would make 23
    // and be cut while typing. The descriptions get "Saved descri" in the same way.
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).left(6);
    Packet sent;

    switch (edit) {
    case Rename: {
        const QString before = group->name();
        const QString name = QStringLiteral("Renamed %1").arg(tag);
        child<QToolButton>(pane(), "btn_editName")->click();
        auto *field = child<GroupNameLineedit>(pane(), "edit_name");
        QVERIFY(field->isEditAble());
        typeName(field, name);
        // The pane need not be on screen here, so there is no focus to lose. The signal is sent by
        // hand in place of Return or a click elsewhere.
        emit field->editingFinished();
        QVERIFY(m_session.nextPacketFor(Command::GroupRename, id, &sent));
        QCOMPARE(sent.parameterAt(1), name);
        if (accepted) {
            // The packet has reached the server, but its answer is still on the way, so the record
            // is polled. Once the name has changed here the server must already have it, and the
            // next line can compare at once.
            QTRY_COMPARE(group->name(), name);
            QCOMPARE(serverGroup(id)->name, name);
            QCOMPARE(field->text(), name);
        } else {
            // The message is waited for before the old values are checked. The other way round the
            // checks would pass simply because the answer had not come yet.
            QTRY_COMPARE(m_session.boxes, QStringList{refusal()});
            QCOMPARE(group->name(), before);
            QCOMPARE(field->text(), before);
        }
        // Holds for both outcomes: the field goes back to being read-only whether the name was
        // taken or put back.
        QVERIFY(!field->isEditAble());
        break;
    }
    case Describe:
    case Notice: {
        // The two text boxes behave alike, so they share one branch. The flag picks the button,
        // the box, the command, the property that carries the text and the value read back.
        const bool notice = edit == Notice;
        const QString before = notice ? group->notice() : group->description();
        const QString text = QStringLiteral("Saved %1").arg(tag);
        child<QToolButton>(pane(), notice ? "btn_noticeEdit" : "btn_describeEdit")->click();
        auto *box = child<GroupNoticeEdit>(pane(), notice ? "textEdit_notice" : "textEdit_describe");
        QVERIFY(box->isEditing());
        box->setPlainText(text);
        box->saveButton()->click();
        QVERIFY(m_session.nextPacketFor(notice ? Command::GroupSetNotice : Command::GroupSetInfo, id, &sent));
        if (notice) {
            QCOMPARE(propertyOf(sent, "notice"), text);
            QCOMPARE(propertyOf(sent, "aenflag"), QStringLiteral("0"));
        } else {
            QCOMPARE(propertyOf(sent, "Desc"), text);
            // The text travels as a property, while the parameters repeat the group's present name
            // and figures. They are compared as a whole list, so an added or reordered parameter
            // shows up here.
            QCOMPARE(sent.parameters(), (QStringList{id, group->name(), QString::number(group->memberCount()),
                                                     QString::number(group->secondNumber())}));
        }
        // A function and not a stored value, because the polling below has to read the record
        // afresh on each try.
        auto value = [&] { return notice ? group->notice() : group->description(); };
        if (accepted) {
            QTRY_COMPARE(value(), text);
            QCOMPARE(notice ? serverGroup(id)->notice : serverGroup(id)->description, text);
            QCOMPARE(box->toPlainText(), text);
        } else {
            QTRY_COMPARE(m_session.boxes, QStringList{refusal()});
            QCOMPARE(value(), before);
            QCOMPARE(box->toPlainText(), before);
        }
        break;
    }
    case Picture: {
        // The cache key identifies the image's contents: copies of an unchanged image share it and
        // a replaced image has another. It tells whether the picture was exchanged without
        // comparing pixels.
        const qint64 before = group->image().cacheKey();
        // Set up before the click, since the click does not return until the modal dialog is
        // closed. The function given here is what chooses a picture and closes it.
        whenModal<ChangeHeadPicDialog>([](ChangeHeadPicDialog *dialog) {
            dialog->findChild<QToolButton *>(QStringLiteral("btn_girlPic"))->click();
            dialog->okButton()->click();
        });
        child<QToolButton>(pane(), "btn_grouppixmap")->click();
        // A longer wait than for the other edits, because the picture has to be uploaded before
        // this request can name the path it was stored under.
        QVERIFY(m_session.nextPacketFor(Command::GroupSetPicture, id, &sent, 15000));
        QVERIFY(propertyOf(sent, "pic").startsWith(QLatin1String("/upload/")));
        if (accepted) {
            QTRY_VERIFY(group->image().cacheKey() != before && !group->image().isNull());
            QCOMPARE(serverGroup(id)->picture, propertyOf(sent, "pic"));
        } else {
            QTRY_COMPARE(m_session.boxes, QStringList{refusal()});
            QCOMPARE(group->image().cacheKey(), before);
        }
        break;
    }
    case Disband: {
        // The click raises a question first, which the session answers with the yes set in init().
        // Only then does the request go out.
        child<QPushButton>(pane(), "btn_disbandGroup")->click();
        QVERIFY(m_session.nextPacketFor(Command::GroupDelete, id, &sent));
        QCOMPARE(sent.parameterAt(1), group->name());
        if (accepted) {
            QTRY_VERIFY(!record(id));
            QVERIFY(!serverGroup(id));
        } else {
            // Two boxes are expected, the question and then the refusal. The question is there
            // from the start, so the wait is for the count to reach two before the texts are
            // compared.
            QTRY_COMPARE(m_session.boxes.size(), 2);
            QCOMPARE(m_session.boxes, (QStringList{GroupSettingWidget::tr("Sure to disband the group?"), refusal()}));
            QVERIFY(record(id));
        }
        break;
    }
    }
}

void TestGroupPanes::blankNameIsNotSent()
{
    GroupData *group = record(m_owned);
    pane()->initCurrentGroupSettingWidget(m_owned);
    auto *field = child<GroupNameLineedit>(pane(), "edit_name");
    const QString before = group->name();
    // Three entries that must send nothing: only spaces, nothing at all, and the name the group
    // already has. Each time the field has to show the old name again.
    for (const QString &typed : {QStringLiteral("   "), QString(), before}) {
        child<QToolButton>(pane(), "btn_editName")->click();
        typeName(field, typed);
        emit field->editingFinished();
        QCOMPARE(field->text(), before);
        // Return and the loss of focus both finish: the second does nothing.
        emit field->editingFinished();
    }
    // The next rename on the wire is the one with a name.
    child<QToolButton>(pane(), "btn_editName")->click();
    // If one of the three entries above had been sent, nextPacketFor() would return that packet
    // first and the comparison of the name would fail. The spaces also show that a name is sent as
    // typed: blanks alone are refused, but blanks around a word are kept.
    typeName(field, QStringLiteral(" Spaced "));
    emit field->editingFinished();
    emit field->editingFinished();
    Packet sent;
    QVERIFY(m_session.nextPacketFor(Command::GroupRename, m_owned, &sent));
    QCOMPARE(sent.parameterAt(1), QStringLiteral(" Spaced "));
    QTRY_COMPARE(group->name(), QStringLiteral(" Spaced "));
    // A wait of zero just looks at what has already arrived. Finding nothing shows that the second
    // finish of " Spaced " sent no repeat.
    QVERIFY(!m_session.server.waitForCommand(Command::GroupRename, 0));
}

void TestGroupPanes::invitationLeavesOutMembersAndRepeats()
{
    const Company &company = m_session.server.company();
    // As it stands before the invitation.
    const Company::Group before = *serverGroup(m_owned);
    // Points at a copy, not at the server's group, because the server adds the invited people to
    // its own while it answers. The later membership checks need to know who was in the group
    // beforehand.
    const Company::Group *group = &before;
    // A department with a member of the group and somebody who is not.
    QString department;
    QString newcomer;
    QString member;
    // Goes through the members and takes the first whose first department also holds a person
    // outside the group whom the client knows. Picking that department will then bring in a member
    // and the newcomer together, which is the case to be tested.
    for (const Company::GroupMember &m : group->members) {
        const QString dep = company.person(m.userId)->departments.value(0);
        const QStringList people = AppSession::directory()->organizationManager()->getDepPersonList(dep);
        for (const QString &id : people) {
            if (group->memberIndex(id) < 0 && AppSession::directory()->findPersonData(id)) {
                department = dep;
                newcomer = id;
                member = m.userId;
                break;
            }
        }
        if (!newcomer.isEmpty())
            break;
    }
    QVERIFY(!newcomer.isEmpty());

    pane()->initCurrentGroupSettingWidget(m_owned);
    child<QPushButton>(pane(), "btn_member")->click();
    QVERIFY(m_session.nextPacketFor(Command::GroupMembers, m_owned));
    // The rows have to be there before the picker opens, for the people already in the table are
    // handed to it as fixed and are left out of the invitation.
    QTRY_VERIFY(pane()->members()->contains(member));
    const int rowsBefore = pane()->members()->model()->rowCount();

    QStringList fixed;
    // Stands in for the user's choice. The newcomer is picked twice, once alone in lower case and
    // once through the department; the member is picked twice as well, through the department and
    // alone. The request must name the newcomer once and the member not at all. The keys the
    // picker was opened with are copied out for the check below.
    whenModal<addMemberDlg>([&fixed, newcomer, department, member](addMemberDlg *picker) {
        fixed = picker->m_selectedKeys;
        picker->m_newKeys = QStringList{"Person@" + newcomer.toLower(), "Dep@" + department, "Person@" + member};
        picker->accept();
    });
    // Begins watching before the click, so that the event cannot slip by before anybody waits for
    // it.
    AnswerWatch events(AppSession::app()->socket(), Command::GroupEvent);
    child<QToolButton>(pane(), "btn_addMember")->click();
    Packet sent;
    QVERIFY(m_session.nextPacketFor(Command::GroupInvite, m_owned, &sent));
    QVERIFY(fixed.contains("Person@" + member));
    // The people are separated by "|" and the fields of each by ";", with the id first. For
    // "u5;Ann|u6;Bob" the loop below yields U5 and U6.
    const QStringList entries = propertyOf(sent, "ssid1_userinfos").split('|');
    QCOMPARE(propertyOf(sent, "ssid2_userinfos"), propertyOf(sent, "ssid1_userinfos"));
    QCOMPARE(propertyOf(sent, "ssids"), m_session.server.company().siteId());
    QStringList ids;
    // Put into one letter case because the newcomer was picked in lower case and would otherwise
    // not be found, or a repeat in the other case would go unseen.
    for (const QString &entry : entries)
        ids << entry.section(';', 0, 0).toUpper();
    QCOMPARE(ids.count(newcomer), 1);
    QVERIFY(!ids.contains(member));
    for (const QString &id : ids)
        QVERIFY2(group->memberIndex(id) < 0 || id == newcomer, qPrintable(id));
    // Confirmed: the rows come once, though the event of the same invitation follows.
    QTRY_VERIFY(pane()->members()->contains(newcomer));
    QTRY_COMPARE(pane()->members()->model()->rowCount(), rowsBefore + ids.size());
    // The rows may come from the answer or from the event. The count is taken again after the
    // event has arrived, so a second set of rows would show: with 5 rows before and 3 people
    // invited it has to stay at 8.
    QVERIFY(events.wait());
    const int rowsAfter = rowsBefore + ids.size();
    QCOMPARE(pane()->members()->model()->rowCount(), rowsAfter);

    // A refused invitation is told; the table stays as it was.
    QString outsider;
    // Looks at the server's present group and not at the copy, since the people invited a moment
    // ago are members by now and would not do as outsiders.
    for (const QString &id : company.personIds()) {
        if (serverGroup(m_owned)->memberIndex(id) < 0 && AppSession::directory()->findPersonData(id)) {
            outsider = id;
            break;
        }
    }
    QVERIFY(!outsider.isEmpty());
    // The user owns this group and the server would accept, so the refusal has to be ordered in
    // advance. A code other than the usual one shows that the message follows the answer and is
    // not a fixed text.
    m_session.server.replyError(Command::GroupInvite, 201);
    whenModal<addMemberDlg>([outsider](addMemberDlg *picker) {
        picker->m_newKeys = QStringList{"Person@" + outsider};
        picker->accept();
    });
    child<QToolButton>(pane(), "btn_addMember")->click();
    QVERIFY(m_session.nextPacketFor(Command::GroupInvite, m_owned));
    QTRY_COMPARE(m_session.boxes, QStringList{CommonSocket::getErrorString(201)});
    QCOMPARE(pane()->members()->model()->rowCount(), rowsAfter);
    QVERIFY(!pane()->members()->contains(outsider));
}

void TestGroupPanes::showingBookkeeping()
{
    GroupData *owned = record(m_owned);
    GroupData *foreign = record(m_foreign);
    pane()->initCurrentGroupSettingWidget(QStringLiteral("G9999"));
    // Counted while the pane shows a group nobody knows and so listens to neither record. What
    // remains are the connections of the rest of the program.
    const int ownedBase = dataChangedReceivers(owned);
    const int foreignBase = dataChangedReceivers(foreign);
    // The same group twice running, another, and back again. In the end just the group shown last
    // may have the pane's one connection. A pane that connected on each showing and never let go
    // would leave four on the owned group and one on the foreign.
    for (const QString &id : {m_owned, m_owned, m_foreign, m_owned, m_owned})
        pane()->initCurrentGroupSettingWidget(id);
    QCOMPARE(dataChangedReceivers(owned), ownedBase + 1);
    QCOMPARE(dataChangedReceivers(foreign), foreignBase);

    // Ids match in any letter case; a member never gets two rows.
    pane()->populate(QStringLiteral("<l><m s1=\"u71\" s3=\"Eve\"/><m s1=\"U72\" s3=\"Fay\"/></l>"));
    pane()->addItems({QStringLiteral("U71;Eve again"), QStringLiteral("u73;Gus")});
    // "U71;Eve again" is the person already listed as u71, so it neither adds a row nor changes
    // the name, while u73 is new. Three names remain from four entries.
    QCOMPARE(pane()->memberNames(), (QStringList{"Eve", "Fay", "Gus"}));
    pane()->removePerson({QStringLiteral("u72"), QStringLiteral("U73")});
    QCOMPARE(pane()->memberNames(), QStringList{"Eve"});

    // Another root empties the table.
    pane()->populate(QStringLiteral("<x><m s1=\"u74\"/></x>"));
    QCOMPARE(pane()->members()->count(), 0);

    // The member page asks for the list each time it is chosen, not when
    // it is chosen again while shown.
    m_session.skipPackets(Command::GroupMembers);
    // Of the four clicks the first and the last change to the member page and must each ask. The
    // second finds the page already open and the third goes to the profile page. Exactly two
    // requests follow.
    for (const char *page : {"btn_member", "btn_member", "btn_profile", "btn_member"})
        child<QPushButton>(pane(), page)->click();
    QVERIFY(m_session.nextPacketFor(Command::GroupMembers, m_owned));
    QVERIFY(m_session.nextPacketFor(Command::GroupMembers, m_owned));
    // Waiting for the rows gives a wrongly sent third request time to arrive before the next line
    // looks for it.
    QTRY_VERIFY(pane()->members()->count() > 0);
    QVERIFY(!m_session.server.waitForCommand(Command::GroupMembers, 0));
    // The pane is shared, so it is left on the profile page. Otherwise the next test that clicks
    // on the member page would find it open and no list would be requested.
    child<QPushButton>(pane(), "btn_profile")->click();

    // The alert mode is kept here only.
    child<QRadioButton>(pane(), "shieldMsg_radioBtn")->click();
    QVERIFY(owned->shieldFlag());
    child<QRadioButton>(pane(), "no_shieldMsg_radioBtn")->click();
    QVERIFY(!owned->shieldFlag());
    QVERIFY(!m_session.server.waitForCommand(Command::GroupShield, 0));

    // An unknown group: nothing of the last one stays, nothing can be done.
    pane()->initCurrentGroupSettingWidget(QStringLiteral("G9999"));
    QVERIFY(!pane()->isEnabled());
    QCOMPARE(pane()->members()->model()->rowCount(), 0);
    QVERIFY(child<GroupNameLineedit>(pane(), "edit_name")->text().isEmpty());
    QVERIFY(!pane()->isOwner());
    // Showing an unknown group must also let go of the last one's record, or later changes to it
    // would still reach a pane that no longer shows it.
    QCOMPARE(dataChangedReceivers(owned), ownedBase);
    pane()->initCurrentGroupSettingWidget(m_owned);
    QVERIFY(pane()->isEnabled());
    QCOMPARE(child<GroupNameLineedit>(pane(), "edit_name")->text(), owned->name());
}

void TestGroupPanes::peerTextIsPlain()
{
    GroupData *group = record(m_owned);
    pane()->initCurrentGroupSettingWidget(m_owned);
    const QString markup = QStringLiteral("<b>bold</b><img src=\"http://127.0.0.1:1/x.png\"><a href=\"x\">a</a>");
    // The old texts are copied into the guard when it is made, before the markup is set. The final
    // updateData() makes the pane show them again as well.
    auto restore = qScopeGuard([group, description = group->description(), notice = group->notice()] {
        group->setDescription(description);
        group->setNotice(notice);
        group->updateData({DetailsChangedRole, NoteRole});
    });
    group->setDescription(markup);
    // Setting the text and telling the listeners are separate steps. The role names what changed:
    // the description goes with DetailsChangedRole, the notice with NoteRole.
    group->updateData({DetailsChangedRole});
    group->setNotice(markup);
    group->updateData({NoteRole});
    for (const char *name : {"textEdit_describe", "textEdit_notice"}) {
        auto *box = child<GroupNoticeEdit>(pane(), name);
        QVERIFY2(box->toPlainText().startsWith(markup.left(40)), name);
        // Text taken literally appears in the document's HTML with its angle brackets escaped, as
        // "&lt;img". A real "<img" would mean the box had read the text as markup and made a
        // picture of it.
        QVERIFY2(!box->document()->toHtml().contains(QLatin1String("<img")), name);
    }
    // A name can hold markup just as a notice can. A QLabel guesses the format by default and
    // would render it, hence the check that the label is set to plain text.
    GroupSettingTipDlg popup(m_talk, markup, *AppSession::directory()->groups(), *AppSession::directory()->socket());
    QCOMPARE(popup.nameLabel()->textFormat(), Qt::PlainText);
}

void TestGroupPanes::startSessionOpensTheChat()
{
    pane()->initCurrentGroupSettingWidget(m_owned);
    child<QPushButton>(pane(), "btn_startSession")->click();
    // The click goes out as the pane's sessionRequested signal and through openChat() to the chat
    // engine. The recent tab may not exist until then, so it is tested for before its dialog is
    // asked for.
    QTRY_VERIFY(recentTab() && recentTab()->getGroupDialog(m_owned));
    DiscussionGroupProfileWidget *talk = talkPane();
    talk->initDiscussion(m_talk);
    child<QPushButton>(talk, "btn_startSession")->click();
    QTRY_VERIFY(recentTab()->getGroupDialog(m_talk));
}

void TestGroupPanes::discussionRenameAndRefusal()
{
    DiscussionGroupProfileWidget *talk = talkPane();
    GroupData *group = record(m_talk);
    talk->initDiscussion(m_talk);
    // Unlike the group pane, which asks when its member page is chosen, this one asks for the list
    // as soon as it is given a discussion.
    QVERIFY(m_session.nextPacketFor(Command::GroupMembers, m_talk));
    QTRY_VERIFY(talk->members()->count() > 0);
    // The heading shows the count kept in the record, not the number of rows that arrived.
    QCOMPARE(child<QLabel>(talk, "label_discussionMember")->text(),
             DiscussionGroupProfileWidget::tr("Discussion memberlist(%1)").arg(group->memberCount()));
    auto *field = child<GroupNameLineedit>(talk, "lineEdit_name");
    const QString before = group->name();

    typeName(field, QStringLiteral("  "));
    emit field->editingFinished();
    QCOMPARE(field->text(), before);

    // The user created this discussion, so the server would agree to the new name. The refusal is
    // ordered for the next rename.
    m_session.server.replyError(Command::GroupRename, 912);
    typeName(field, QStringLiteral("Refused talk"));
    emit field->editingFinished();
    // The second finish comes while the first request is still unanswered and must not send the
    // name again. A repeat would be the next rename packet found below, and "Refused talk" would
    // turn up where "Accepted talk" is expected.
    emit field->editingFinished();
    QVERIFY(m_session.nextPacketFor(Command::GroupRename, m_talk));
    QTRY_COMPARE(m_session.boxes, QStringList{refusal()});
    QCOMPARE(field->text(), before);
    QCOMPARE(group->name(), before);

    typeName(field, QStringLiteral("Accepted talk"));
    emit field->editingFinished();
    Packet sent;
    QVERIFY(m_session.nextPacketFor(Command::GroupRename, m_talk, &sent));
    QCOMPARE(sent.parameterAt(1), QStringLiteral("Accepted talk"));
    QTRY_COMPARE(group->name(), QStringLiteral("Accepted talk"));
    // Still the one message from the refusal: a successful rename is not announced.
    QCOMPARE(m_session.boxes.size(), 1);

    talk->initDiscussion(QStringLiteral("G9999"));
    QVERIFY(!talk->isEnabled());
    QCOMPARE(talk->members()->count(), 0);
}

// A name made elsewhere (the create dialog names a discussion after its
// members) may be longer than the twenty characters a typed one may have: it
// shows whole, and leaving it as it is sends nothing, in either pane.
void TestGroupPanes::longNameIsShownWholeAndNotSent()
{
    const QString longName = QStringLiteral("Anna Becker、陈静、林晓明、Paul Nguyen、王磊");
    // The name has 33 characters. The check guards the test itself, which would prove nothing with
    // a name that fits the limit of twenty.
    QVERIFY(longName.size() > 30);
    GroupData *group = record(m_owned);
    GroupData *talk = record(m_talk);
    auto restore = qScopeGuard([group, talk, names = QStringList{group->name(), talk->name()}] {
        group->setName(names.at(0));
        talk->setName(names.at(1));
    });
    group->setName(longName);
    talk->setName(longName);
    m_session.skipPackets(Command::GroupRename);

    // The group pane: Edit, then the focus goes elsewhere.
    GroupSettingWidget *settings = pane();
    settings->initCurrentGroupSettingWidget(m_owned);
    settings->show();
    // Keyboard focus is given only within an active window. Without this and the wait below, the
    // hasFocus() checks would fail whatever the field does.
    QApplication::setActiveWindow(settings);
    QVERIFY(QTest::qWaitForWindowActive(settings));
    auto *name = child<GroupNameLineedit>(settings, "edit_name");
    QCOMPARE(name->text(), longName);
    QTest::mouseClick(child<QToolButton>(settings, "btn_editName"), Qt::LeftButton);
    QTRY_VERIFY(name->hasFocus());
    QVERIFY(name->isEditAble());
    QCOMPARE(name->text(), longName);
    // Clicks into the corner of the pane, clear of the field, to take the focus away as a user
    // would.
    QTest::mouseClick(settings, Qt::LeftButton, {}, QPoint(settings->width() - 5, settings->height() - 5));
    QTRY_VERIFY(!name->hasFocus());
    QVERIFY(!name->isEditAble());
    QCOMPARE(name->text(), longName);
    // A typed name is still held to twenty characters, a long one to its own length.
    QTest::mouseClick(child<QToolButton>(settings, "btn_editName"), Qt::LeftButton);
    // The cursor goes to the end so that nothing is selected. Typed letters would otherwise
    // replace part of the name and could then fit.
    QTest::keyClick(name, Qt::Key_End);
    QTest::keyClicks(name, QStringLiteral("xyz"));
    // The field already holds 33 characters, which is the limit it has for this name, so "xyz"
    // finds no room. Were the limit still twenty, the name would have been cut as soon as it was
    // shown.
    QCOMPARE(name->text(), longName);
    name->clearFocus();
    QCOMPARE(name->text(), longName);
    settings->hide();

    // The discussion pane: its name field is always open to typing.
    DiscussionGroupProfileWidget *talkPane = this->talkPane();
    talkPane->initDiscussion(m_talk);
    talkPane->show();
    QApplication::setActiveWindow(talkPane);
    QVERIFY(QTest::qWaitForWindowActive(talkPane));
    auto *talkName = child<GroupNameLineedit>(talkPane, "lineEdit_name");
    QCOMPARE(talkName->text(), longName);
    QTest::mouseClick(talkName, Qt::LeftButton);
    QTRY_VERIFY(talkName->hasFocus());
    // Return and the click that follows each finish the edit, so this covers both ways of leaving
    // the unchanged name.
    QTest::keyClick(talkName, Qt::Key_Return);
    QTest::mouseClick(talkPane, Qt::LeftButton, {}, QPoint(talkPane->width() - 5, 5));
    QTRY_VERIFY(!talkName->hasFocus());
    QCOMPARE(talkName->text(), longName);
    // Renamed by another member while the field had the focus: the new name
    // shows, the old one is not sent back.
    QTest::mouseClick(talkName, Qt::LeftButton);
    QTRY_VERIFY(talkName->hasFocus());
    talk->setName(QStringLiteral("Renamed elsewhere"));
    // Plays the part of a rename announced by the server. The field still has the focus and the
    // long name; if it compared that text with the new record on leaving, it would take it for an
    // edit and undo the other member's rename.
    talk->updateData({Qt::DisplayRole});
    QTest::mouseClick(talkPane, Qt::LeftButton, {}, QPoint(talkPane->width() - 5, 5));
    QTRY_VERIFY(!talkName->hasFocus());
    QCOMPARE(talkName->text(), QStringLiteral("Renamed elsewhere"));
    talkPane->hide();

    // To claim that nothing was sent, the test must first know that whatever was written has
    // reached the server. Without this step the look with no waiting time could simply be too
    // early.
    QVERIFY(serverHasCaughtUp(AppSession::app()->socket(), m_session.server));
    QVERIFY(!m_session.server.waitForCommand(Command::GroupRename, 0));
}

// The member tables take the width their pane has, their headings stand
// over their columns, a discussion's table shows no roles, and the profile
// boxes stay inside their page.
void TestGroupPanes::panesGiveTheirRoom()
{
    // Returns nothing because the check macros inside it leave by a bare return. A failure there
    // ends this function but not the test around it, though it is still recorded.
    auto checkTable = [](QWidget *pane, const QStringList &headings) {
        auto *table = child<QTableView>(pane, "tableView");
        QWidget *viewport = table->viewport();
        auto widths = [table] {
            int sum = 0;
            for (int column = 0; column < 5; ++column)
                sum += table->columnWidth(column);
            return sum;
        };
        // Also once a scroll bar took its part.
        QTRY_COMPARE(widths(), viewport->width());
        for (int i = 0; i < headings.size(); ++i) {
            auto *heading = pane->findChild<QLabel *>(headings.at(i));
            QVERIFY2(heading && heading->isVisible(), qPrintable(headings.at(i)));
            // The heading and the column have different parents, so both positions are converted
            // to the pane's coordinates before they are compared. Column 0 has no heading in the
            // list: heading 0 stands over column 1, heading 1 over column 2, and so on.
            const int x = heading->mapTo(pane, QPoint(0, 0)).x();
            QCOMPARE(x, viewport->mapTo(pane, QPoint(table->columnViewportPosition(i + 1), 0)).x());
            // The heading is narrower than its column by the gap the delegate leaves between
            // columns, so that a long heading does not run into the next.
            QCOMPARE(heading->width(), table->columnWidth(i + 1) - GroupMemberListDelegateForTable::ColumnGap);
        }
    };
    const QString list = QStringLiteral("<l><m s1=\"%1\" n4=\"1\"/><m s1=\"U70001\" n4=\"1\" s3=\"Anna\"/>"
                                        "<m s1=\"U70002\" n4=\"2\" s3=\"Bo\"/></l>")
                             .arg(ownId());

    GroupSettingWidget *settings = pane();
    settings->initCurrentGroupSettingWidget(m_owned);
    settings->resize(520, 560);
    settings->show();
    QVERIFY(QTest::qWaitForWindowExposed(settings));
    // The headings are on the member page, and checkTable() wants them visible, so that page has
    // to be in front.
    child<QPushButton>(settings, "btn_member")->click();
    QTRY_VERIFY(settings->members()->count() > 1);
    QVERIFY(child<QTableView>(settings, "tableView")->viewport()->width() > 393);
    checkTable(settings, {"label", "label_2", "label_3", "label_4"});

    // Both boxes and the notice's scroll bar in edit mode lie inside the page.
    child<QPushButton>(settings, "btn_profile")->click();
    QWidget *page = child<QWidget>(settings, "page");
    // The whole rectangle is converted to the page's coordinates, so a box that begins inside but
    // runs over the right or lower edge fails too.
    auto inside = [page](QWidget *widget) {
        return page->rect().contains(QRect(widget->mapTo(page, QPoint(0, 0)), widget->size()));
    };
    QVERIFY(inside(child<GroupNoticeEdit>(settings, "textEdit_describe")));
    auto *notice = child<GroupNoticeEdit>(settings, "textEdit_notice");
    QTest::mouseClick(child<QToolButton>(settings, "btn_noticeEdit"), Qt::LeftButton);
    // Twenty line breaks make 21 lines, more than the box has room for, which forces the scroll
    // bar to appear.
    notice->setPlainText(QString(20, QLatin1Char('\n')));
    QTRY_VERIFY(notice->verticalScrollBar()->isVisible());
    QVERIFY(inside(notice));
    QVERIFY(inside(notice->verticalScrollBar()));
    QVERIFY(inside(notice->cancelButton()));
    // Leaves the edit without saving, so the blank lines do not become the group's notice.
    notice->cancelButton()->click();
    settings->hide();

    DiscussionGroupProfileWidget *talk = talkPane();
    // The pane asks for its own list on being given the discussion. The test waits for that answer
    // before it fills in its own rows, for an answer coming later would replace them.
    AnswerWatch answers(AppSession::app()->socket(), Command::GroupMembers);
    talk->initDiscussion(m_talk);
    talk->resize(500, 480);
    talk->show();
    QVERIFY(QTest::qWaitForWindowExposed(talk));
    QVERIFY(answers.wait());
    talk->populate(list);
    checkTable(talk, {"label_3", "label_4", "label_5", "label_6"});
    // Listed roles are a group's: a discussion has none to show.
    for (int row = 0; row < talk->members()->model()->rowCount(); ++row)
        QCOMPARE(talk->members()->model()->index(row, 0).data(MemberRoleRole).toInt(), int(MemberRole::Member));
    talk->hide();
}

void TestGroupPanes::discussionSettingsPopup()
{
    DiscussionGroupProfileWidget *talk = talkPane();
    GroupData *group = record(m_talk);
    // Starts from a known state, since the clicks below are each checked against the flag.
    group->updateShieldFlag(false);
    talk->initDiscussion(m_talk);
    talk->show();
    QVERIFY(QTest::qWaitForWindowExposed(talk));

    child<QToolButton>(talk, "btn_setting")->click();
    // The guarded pointer turns null when the pop-up is deleted, which is how the test sees
    // further down that it has gone.
    QPointer<GroupSettingTipDlg> popup = talk->settingsPopup();
    QVERIFY(popup);
    QCOMPARE(popup->size(), QSize(250, 140));
    SwitchControl *control = popup->switchControl();
    // The switch is the reverse of the flag: checked means that messages are not shielded. A click
    // on the left half at x 10 switches it off and sets the flag, one on the right half at x 40
    // switches it on and clears the flag.
    QVERIFY(control->isChecked());
    QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(10, 15));
    QVERIFY(group->shieldFlag());
    QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(40, 15));
    QVERIFY(!group->shieldFlag());
    QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(10, 15));
    QVERIFY(group->shieldFlag());

    // Losing activation removes it; the next one starts from the flag.
    QEvent deactivate(QEvent::WindowDeactivate);
    // The event is sent directly, so the test does not depend on how the desktop passes the
    // activation from window to window.
    QApplication::sendEvent(popup, &deactivate);
    QTRY_VERIFY(!popup);
    child<QToolButton>(talk, "btn_setting")->click();
    popup = talk->settingsPopup();
    // The last click left the flag set, so the new pop-up has to open with the switch off.
    QVERIFY(!popup->switchControl()->isChecked());

    // Quit leaves at once, unasked; a refusal is told and the discussion stays.
    m_session.server.replyError(Command::GroupExit, 912);
    // The pane acts on the press and not on the release, hence pressed(). With the refusal as the
    // single box in the list below, it is also clear that no question was asked.
    emit popup->quitButton()->pressed();
    Packet sent;
    QVERIFY(m_session.nextPacketFor(Command::GroupExit, m_talk, &sent));
    QCOMPARE(sent.parameterAt(1), group->name());
    QTRY_VERIFY(!popup);
    QTRY_COMPARE(m_session.boxes, QStringList{refusal()});
    // The record has to outlive the refusal, as screenshots() shows this discussion when it has it
    // and menuExit() leaves it for good.
    QVERIFY(record(m_talk));
    talk->hide();
}

void TestGroupPanes::menuPictureCardAndRename()
{
    // The picture: shown once the server has it.
    GroupData *group = record(m_owned);
    const qint64 before = group->image().cacheKey();
    whenModal<ChangeHeadPicDialog>([](ChangeHeadPicDialog *dialog) {
        dialog->findChild<QToolButton *>(QStringLiteral("btn_boyPic"))->click();
        dialog->okButton()->click();
    });
    // The menu's action takes just the directory and the id. It works without a pane, and the
    // result is read from the record.
    groupItemMenuSlot::onModifyHead(*AppSession::directory(), m_owned);
    Packet sent;
    QVERIFY(m_session.nextPacketFor(Command::GroupSetPicture, m_owned, &sent, 15000));
    QVERIFY(propertyOf(sent, "pic").startsWith(QLatin1String("/upload/")));
    QTRY_VERIFY(group->image().cacheKey() != before);

    // A refused card name is told.
    m_session.server.replyError(Command::GroupCard, 912);
    GetTextDialog::setAnswerHandler([](GetTextDialog *dialog) {
        dialog->setText(QStringLiteral(" Card "));
        return int(QDialog::Accepted);
    });
    // The handler is set for the whole program, so it is removed even after a failed check. A
    // later test that opens this dialog would otherwise be answered with an old text.
    auto restore = qScopeGuard([] { GetTextDialog::setAnswerHandler({}); });
    groupItemMenuSlot::onModifyCard(*AppSession::directory()->socket(), ownId(), m_owned);
    QVERIFY(m_session.nextPacketFor(Command::GroupCard, m_owned, &sent));
    // The card name belongs to one person within the group, so the request names the user after
    // the group.
    QCOMPARE(sent.parameterAt(1), ownId());
    QTRY_COMPARE(m_session.boxes, QStringList{refusal()});

    // A rename from the menu shows once the server took it.
    GetTextDialog::setAnswerHandler([](GetTextDialog *dialog) {
        dialog->setText(QStringLiteral("Menu name"));
        return int(QDialog::Accepted);
    });
    groupItemMenuSlot::onRename(*AppSession::directory()->groupManager(), *AppSession::directory()->socket(),
                                m_owned);
    QVERIFY(m_session.nextPacketFor(Command::GroupRename, m_owned, &sent));
    QCOMPARE(sent.parameterAt(1), QStringLiteral("Menu name"));
    QTRY_COMPARE(group->name(), QStringLiteral("Menu name"));
    // The refused card is still the single message; the accepted rename adds none.
    QCOMPARE(m_session.boxes.size(), 1);

}

void TestGroupPanes::menuExit_data()
{
    QTest::addColumn<bool>("talk");
    QTest::addColumn<QString>("question");
    QTest::newRow("member of a group") << false << groupItemMenuSlot::tr("Sure to quit the group?");
    QTest::newRow("creator of a discussion") << true << groupItemMenuSlot::tr("Sure to quit the talk?");
}

void TestGroupPanes::menuExit()
{
    QFETCH(bool, talk);
    QFETCH(QString, question);
    const QString id = talk ? m_talk : m_foreign;
    QVERIFY(record(id));
    // Quitting from the menu asks first, unlike the pop-up's button. The yes set in init() lets
    // the request go out, and the exact list below shows that the question is the only box.
    groupItemMenuSlot::onExit(*AppSession::directory()->groupManager(), *AppSession::directory()->socket(), ownId(),
                              id);
    Packet sent;
    QVERIFY(m_session.nextPacketFor(Command::GroupExit, id, &sent));
    QCOMPARE(m_session.boxes, QStringList{question});
    // From here on the user is out of this group or discussion, so a test that needs m_foreign or
    // m_talk cannot come later.
    QTRY_VERIFY(!record(id));
}

// A change whose request goes with the connection is told as refused and
// the pane shows the name as it was.
void TestGroupPanes::editLostWithTheConnection()
{
    GroupData *group = record(m_owned);
    QVERIFY(group);
    const QString before = group->name();
    pane()->initCurrentGroupSettingWidget(m_owned);
    // The server takes the request but gives no answer, so the rename stays open until the
    // connection is cut.
    m_session.server.replyMissing(Command::GroupRename);
    child<QToolButton>(pane(), "btn_editName")->click();
    auto *field = child<GroupNameLineedit>(pane(), "edit_name");
    typeName(field, QStringLiteral("Lost rename"));
    emit field->editingFinished();
    QVERIFY(m_session.nextPacketFor(Command::GroupRename, m_owned));
    // While the answer is outstanding nothing may be reported. The message checked below is
    // therefore due to the lost connection.
    QVERIFY(m_session.boxes.isEmpty());

    AppSession::directory()->socket()->abort();
    // Looks for the message among the boxes instead of comparing the whole list, so further boxes
    // about the lost connection do no harm.
    QTRY_VERIFY(m_session.boxes.contains(CommonSocket::getErrorString(10051)));
    QCOMPARE(field->text(), before);
    QCOMPARE(group->name(), before);
}

// In the groups tab the pane sits on the panel's white: the name, the
// member count and the pencil stand on the pane's own grey, not on blocks of
// it.
void TestGroupPanes::headerStandsOnThePanesGrey()
{
    QWidget tab;
    // The selector names this one widget. A bare background rule would pass to the children as
    // well and paint the pane white, and the test would no longer see the pane's own colour.
    tab.setStyleSheet(QStringLiteral("QWidget#tab{background:white}"));
    tab.setObjectName(QStringLiteral("tab"));
    tab.setAttribute(Qt::WA_StyledBackground);
    // A pane of its own, as the tab holds it; it goes with the tab.
    delete GroupSettingWidget::getGroupSettingWidget();
    GroupSettingWidget *settings = pane();
    // The tab now owns the pane and deletes it when the function ends. The next test that asks for
    // the pane gets a new one.
    settings->setParent(&tab);
    GroupData *group = record(m_owned);
    const QString realOwner = group->ownerId();
    // The owner's pane, with the pencil.
    group->setOwnerId(ownId());
    auto restore = qScopeGuard([&] { group->setOwnerId(realOwner); });
    settings->initCurrentGroupSettingWidget(m_owned);
    settings->setGeometry(0, 0, 500, 560);
    tab.resize(500, 560);
    tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab));
    const QImage shot = tab.grab().toImage();
    QVERIFY(shot.save(screenshotFolder() + QStringLiteral("/groupsettings_in_tab.png")));

    auto *name = child<QWidget>(settings, "edit_name");
    auto *count = child<QWidget>(settings, "label_memCount");
    auto *pencil = child<QWidget>(settings, "btn_editName");
    QVERIFY(pencil->isVisible());
    // Beside the pencil the header is the pane itself.
    const QPoint free = pencil->mapTo(&tab, QPoint(pencil->width() + 12, pencil->height() / 2));
    // With no child widget at this point, its colour is what the pane itself paints. It serves as
    // the measure for the three parts below.
    QVERIFY(!settings->childAt(settings->mapFrom(&tab, free)));
    const QColor pane = shot.pixelColor(free);
    QCOMPARE(pane, QColor(0xf5, 0xf5, 0xf5));
    // The corners of each part hold no text or picture: what shows there is
    // what the part puts behind them.
    for (QWidget *part : {name, count, pencil}) {
        // The part's top left pixel, converted to the tab's coordinates because the picture was
        // taken of the tab.
        const QPoint corner = part->mapTo(&tab, QPoint(0, 0));
        QVERIFY2(shot.pixelColor(corner) == pane,
                 qPrintable(QStringLiteral("%1: %2").arg(part->objectName(), shot.pixelColor(corner).name())));
    }
}

void TestGroupPanes::screenshots()
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    // Registers the resource with the translations before the loop loads from it.
    Q_INIT_RESOURCE(translations);
    const QString talkId = m_talk;
    // Long names and titles in both scripts: each ends with an ellipsis
    // before the next column.
    const QStringList longNames{QStringLiteral("Alexandra Konstantinopoulou-Whitfield"),
                                QStringLiteral("欧阳慕容上官诸葛司马长孙无忌")};
    const QStringList longTitles{QStringLiteral("Principal Quality Assurance Engineer"),
                                 QStringLiteral("高级测试工程师兼质量保证负责人")};
    QStringList longEntries;
    for (const QString &id : m_session.server.company().personIds()) {
        const Company::Group *owned = serverGroup(m_owned);
        const Company::Group *talk = serverGroup(talkId);
        // Takes the first two people who are in neither group, since somebody already in a table
        // would get no second row and the long name would not be seen. Once two are found, the
        // rest are passed over.
        if (longEntries.size() == longNames.size() || (owned && owned->memberIndex(id) >= 0)
            || (talk && talk->memberIndex(id) >= 0))
            continue;
        const int i = longEntries.size();
        // The entry passed to the table carries just the id and the name. The long title has to be
        // put into the person's own record, from where it is shown.
        AppSession::directory()->getPersonData(id)->setDatas(PersonData::PositionField,
                                                             {{PersonData::PositionField, longTitles.at(i)}});
        longEntries << id + QLatin1Char(';') + longNames.at(i);
    }
    QCOMPARE(longEntries.size(), longNames.size());
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh_CN")}) {
        QTranslator chinese;
        if (language != QLatin1String("en")) {
            QVERIFY(chinese.load(QStringLiteral(":/Velmor5.qm")));
            QCoreApplication::installTranslator(&chinese);
        }
        // Declared after the translator, so it runs before the translator is destroyed at the end
        // of each round. In the English round nothing was installed and the removal has no effect.
        auto restore = qScopeGuard([&] { QCoreApplication::removeTranslator(&chinese); });
        // The panes take their texts when made.
        delete GroupSettingWidget::getGroupSettingWidget();
        delete DiscussionGroupProfileWidget::getDiscussionProfileWidgetById();

        // About as wide as the groups tab gives them.
        GroupSettingWidget *settings = pane();
        settings->initCurrentGroupSettingWidget(m_owned);
        settings->resize(500, 560);
        settings->show();
        QVERIFY(QTest::qWaitForWindowExposed(settings));
        QVERIFY(settings->grab().save(folder + QStringLiteral("/groupsettings_profile_%1.png").arg(language)));
        child<QPushButton>(settings, "btn_member")->click();
        QTRY_VERIFY(settings->members()->count() > 1);
        // Added after the server's list has arrived, for that list replaces the rows of the table.
        settings->addItems(longEntries);
        QVERIFY(settings->grab().save(folder + QStringLiteral("/groupsettings_members_%1.png").arg(language)));
        child<QPushButton>(settings, "btn_setting")->click();
        QVERIFY(settings->grab().save(folder + QStringLiteral("/groupsettings_setting_%1.png").arg(language)));
        // Makes sure that the pane really was built with the translation, and that the pictures
        // are not English ones under a Chinese name.
        if (language != QLatin1String("en"))
            QVERIFY(child<QPushButton>(settings, "btn_startSession")->text() != QStringLiteral("Start session"));
        settings->hide();

        // The group pictures are still taken when the discussion is no longer there, for instance
        // after an earlier test lost it.
        if (record(talkId)) {
            DiscussionGroupProfileWidget *talk = talkPane();
            talk->initDiscussion(talkId);
            talk->resize(500, 480);
            talk->show();
            QVERIFY(QTest::qWaitForWindowExposed(talk));
            QTRY_VERIFY(talk->members()->count() > 1);
            talk->addItems(longEntries);
            QVERIFY(talk->grab().save(folder + QStringLiteral("/discussionprofile_%1.png").arg(language)));
            child<QToolButton>(talk, "btn_setting")->click();
            QVERIFY(talk->settingsPopup());
            QVERIFY(QTest::qWaitForWindowExposed(talk->settingsPopup()));
            QVERIFY(talk->settingsPopup()->grab().save(folder + QStringLiteral("/discussionpopup_%1.png").arg(language)));
            // Removed by hand before the pane is hidden, so that the next language opens a pop-up
            // of its own with its own texts.
            delete talk->settingsPopup();
            talk->hide();
        }
    }
}

VEL_APP_TEST_MAIN(TestGroupPanes)
#include "tst_grouppanes.moc"
