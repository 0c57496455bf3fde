// The group and discussion creation windows against the test server: the
// exact create request of each way in, the server's answer closing only the
// window that asked, a refusal shown in words, and OK held while waiting.

#include "Data/groupdata.h"
#include "Data/persondata.h"
#include "Tool/creatediscussiondialog.h"
#include "Tool/creategroupdialog.h"
#include "Network/commonsocket.h"
#include "Network/loginvalues.h"
#include "Tool/PersonInfoWidget/changeheadpicdialog.h"
#include "support/appsession.h"
#include "support/apptestmain.h"
#include "rawclient.h"
#include "support/packetfields.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// Stands between the names in the title a discussion gets when nobody types one.
const QChar Comma(0x3001);

} // namespace

// The slots run in declaration order over one logged-in session, so groups created by one test are
// still in the directory when later ones run. The creation tests open a window through open(),
// trigger its accept, and follow the GroupCreate request and its answer; memberEntries checks the
// member list text by itself.
class TestCreateDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void createRequests_data();
    void createRequests();
    void refusalIsShownAndOkComesBack_data();
    void refusalIsShownAndOkComesBack();
    void onlyItsOwnAnswerCloses();
    void membersAreToldOfTheNewGroup();
    void memberEntries_data();
    void memberEntries();

private:
    QString ownId() const { return AppSession::directory()->ownUserId(); }
    // The id has to belong to the test server's company, as the result of the lookup is
    // dereferenced at once.
    QString nameOf(const QString &id) { return m_session.server.company().person(id)->name; }
    // The picker's dialog of a kind, made as its caller makes it.
    addMemberDlg *open(const QString &kind);

    AppSession m_session;
    // Two people other than the logged-in user, filled by initTestCase. Later tests index 0 and 1
    // without checking, which holds because QtTest runs no test function after initTestCase has
    // failed.
    QStringList m_colleagues;
};

void TestCreateDialogs::initTestCase()
{
    QVERIFY(m_session.login());
    for (const QString &id : m_session.server.company().personIds()) {
        if (id != ownId() && m_colleagues.size() < 2)
            m_colleagues << id;
    }
    QCOMPARE(m_colleagues.size(), 2);
    // Expected strings are built from the server's names while the windows work from the client's
    // directory, so both have to agree before any request is compared.
    for (const QString &id : qAsConst(m_colleagues) + QStringList{ownId()})
        QCOMPARE(AppSession::directory()->getPersonData(id)->name(), nameOf(id));
}

addMemberDlg *TestCreateDialogs::open(const QString &kind)
{
    addMemberDlg *dialog = nullptr;
    if (kind == QLatin1String("group"))
        dialog = new CreateGroupDialog(1000, 0, QStringList(), *AppSession::directory());
    else if (kind == QLatin1String("discussion"))
        dialog = new CreateDiscussionDialog(1000, 0, QStringList(), *AppSession::directory(), new QDialog);
    else // from a chat with the first colleague
        dialog = new CreateDiscussionDialog(1000, 2, {"Person@" + m_colleagues.at(0), "Person@" + ownId()},
                                            *AppSession::directory());
    // Closing also deletes the window, so a caller's QPointer turning null is the sign that it has
    // closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    return dialog;
}

void TestCreateDialogs::createRequests_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("group with picture") << "group";
    QTest::newRow("discussion from the main window") << "discussion";
    QTest::newRow("discussion from a chat") << "chat";
}

void TestCreateDialogs::createRequests()
{
    QFETCH(QString, kind);
    const QString a = m_colleagues.at(0);
    const QString b = m_colleagues.at(1);
    const QString own = ownId();
    QPointer<addMemberDlg> dialog = open(kind);
    // Read now because the window is gone by the time the parent is deleted. Where the window has
    // no parent this is null, and deleting it does nothing.
    QObject *parentKeeper = dialog->parent();

    QString name;
    QString members;
    QString desc;
    if (kind == QLatin1String("group")) {
        auto *group = static_cast<CreateGroupDialog *>(dialog.data());
        QCOMPARE(group->nameEdit()->maxLength(), 20);
        QCOMPARE(group->purposeEdit()->maxLength(), 200);
        QCOMPARE(group->size(), QSize(500, 488));
        // Outer blanks are expected to go and inner runs to shrink to one: "  Launch   team " is
        // sent as "Launch team", and the purpose as "Ship it".
        group->setGroupName(QStringLiteral("  Launch   team "));
        group->setPurpose(QStringLiteral(" Ship  it "));
        QVERIFY(group->pick("Person@" + a));
        QVERIFY(group->pick("Person@" + b));
        // A new group never lists its creator unless picked.
        QVERIFY(!group->pick("Person@" + own));
        // The picture window must be findable as soon as the signal returns, so its handler may
        // not block until that window is closed.
        emit group->pictureButton()->pressed();
        auto *picture = group->findChild<ChangeHeadPicDialog *>();
        QVERIFY(picture);
        picture->findChild<QToolButton *>(QStringLiteral("btn_girlPic"))->click();
        picture->okButton()->click();
        // The path turns up only some time after OK, so wait for it before accepting; the
        // request's pic property is compared with it further down.
        QTRY_VERIFY(group->picturePath().startsWith(QLatin1String("/upload/head/")));

        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
        QDir().mkpath(folder);
        QVERIFY(QTest::qWaitForWindowExposed(group));
        group->grab().save(folder + QStringLiteral("/creategroup.png"));

        name = QStringLiteral("Launch team");
        desc = QStringLiteral("Ship it");
        // Each member is id;name and members are joined by | in the order picked, so U1 Anna and
        // U2 Ben would give U1;Anna|U2;Ben.
        members = a + ';' + nameOf(a) + '|' + b + ';' + nameOf(b);
    } else if (kind == QLatin1String("discussion")) {
        QVERIFY(dialog->pick("Person@" + a));
        QVERIFY(dialog->pick("Person@" + b));
        // No name was set, so the window makes one from the picked people followed by the user's
        // own display name. The user appears in the title but not in the members.
        name = nameOf(a) + Comma + nameOf(b) + Comma + AppSession::app()->loginValues().displayName;
        members = a + ';' + nameOf(a) + '|' + b + ';' + nameOf(b);
    } else {
        // Nothing is picked here: both people come from the keys handed to the constructor, so the
        // user is in the member list as well as in the title.
        name = nameOf(a) + Comma + nameOf(own);
        members = a + ';' + nameOf(a) + '|' + own + ';' + nameOf(own);
    }

    // Has to come before the accept, so that the packet read next is this window's request and not
    // one left from an earlier row.
    m_session.skipPackets(Command::GroupCreate);
    // Calling by name finds the slot on the object's real class, so one line serves every kind of
    // window.
    QMetaObject::invokeMethod(dialog, "onAccept");
    Packet request;
    QVERIFY(m_session.nextPacket(Command::GroupCreate, &request));
    // The first parameter tells the kinds apart: 0 for a group, 2 for a discussion, whether it
    // starts from the main window or from a chat.
    QCOMPARE(request.parameters(), (QStringList{kind == QLatin1String("group") ? "0" : "2", name}));
    QCOMPARE(propertyOf(request, "desc"), desc);
    QCOMPARE(propertyOf(request, "tag"), QString());
    QCOMPARE(propertyOf(request, "vistace"), QStringLiteral("0"));
    QCOMPARE(propertyOf(request, "ssids"), m_session.server.company().siteId());
    QCOMPARE(propertyOf(request, "ssid1_userinfos"), members);
    QCOMPARE(propertyOf(request, "usercount"), QStringLiteral("1000"));
    QCOMPARE(propertyOf(request, "pic"),
             kind == QLatin1String("group") ? static_cast<CreateGroupDialog *>(dialog.data())->picturePath()
                                            : QString());

    // The server's answer closes the window; the group is listed.
    QTRY_VERIFY(!dialog);
    bool listed = false;
    for (GroupData *group : AppSession::directory()->groupManager()->groupRegistry())
        listed = listed || (group && group->name() == name);
    QVERIFY(listed);
    delete parentKeeper;
}

void TestCreateDialogs::refusalIsShownAndOkComesBack_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("groupName"); // blank: refused before sending
    QTest::addColumn<QString>("box");

    // Taken from the client's own error table, so the test follows the wording instead of
    // repeating it.
    const QString refused = CommonSocket::getErrorString(201);
    QTest::newRow("group refused by the server") << "group" << "Strangers" << refused;
    QTest::newRow("discussion refused by the server") << "discussion" << "" << refused;
    QTest::newRow("group name of blanks") << "group" << "   " << "Please input Group name!";
}

void TestCreateDialogs::refusalIsShownAndOkComesBack()
{
    QFETCH(QString, kind);
    QFETCH(QString, groupName);
    QFETCH(QString, box);

    // A colleague the client knows but the server does not: refused.
    const QString stranger = QStringLiteral("U99999");
    AppSession::directory()->getPersonData(stranger);
    QPointer<addMemberDlg> dialog = open(kind);
    QObject *parentKeeper = dialog->parent();
    if (auto *group = qobject_cast<CreateGroupDialog *>(dialog))
        group->setGroupName(groupName);
    // Added straight to the selection, without going through pick().
    dialog->m_selectedKeys << "Person@" + stranger;
    QPushButton *ok = dialog->okButton();
    QVERIFY(ok && ok->isEnabled());
    // Only a group with a blank name stops before sending: "   " trims to nothing. The discussion
    // row also has an empty name, but it counts as sent because its title is made from the
    // members.
    const bool sent = !groupName.trimmed().isEmpty() || kind != QLatin1String("group");

    m_session.boxes.clear();
    m_session.skipPackets(Command::GroupCreate);
    // A double click sends one request: OK is off until the answer.
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(ok->isEnabled(), !sent);
    // The second accept goes to the slot directly, past the disabled button, so the slot itself
    // must ignore it while an answer is pending.
    QMetaObject::invokeMethod(dialog, "onAccept");
    // A row that sends gets up to 5000 for its request; the blank name only gets a short wait to
    // show that nothing went out.
    QCOMPARE(m_session.nextPacket(Command::GroupCreate, nullptr, sent ? 5000 : 200), sent);
    QVERIFY(!m_session.nextPacket(Command::GroupCreate, nullptr, 200));

    // With a blank name nothing is pending, so both accepts complain and the box appears twice. A
    // sent request is refused once, giving one box.
    QTRY_COMPARE(m_session.boxes, (sent ? QStringList{box} : QStringList{box, box}));
    QVERIFY(dialog && dialog->isVisible());
    QVERIFY(ok->isEnabled());
    // A refused window stays open, so delete-on-close has not freed it.
    delete dialog;
    delete parentKeeper;
}

void TestCreateDialogs::onlyItsOwnAnswerCloses()
{
    QPointer<addMemberDlg> dialog = open(QStringLiteral("group"));
    static_cast<CreateGroupDialog *>(dialog.data())->setGroupName(QStringLiteral("Mine"));
    // Open after each answer, as the window's own handling left it.
    QList<bool> openAfter;
    // Declared after the variables the lambda captures by reference, so it is destroyed first and
    // the connection ends before they go.
    QObject context;
    // Connected after the window is open, since slots run in connection order and this one must
    // see the result of the window's own. Visibility is checked too, because a closed window can
    // exist a little longer until its deferred deletion.
    connect(AppSession::directory(), &DataManager::sgnCreateGroupFinished, &context,
            [&] { openAfter << (dialog && dialog->isVisible()); });
    // Another window's request goes first; its answer must not close this one.
    AppSession::app()->socket()->addGroupCreatePacket(0, QStringLiteral("Theirs"), QString(), QString(), QString(),
                                                      m_session.server.company().siteId(), 0);
    static_cast<CreateGroupDialog *>(dialog.data())->onAccept();
    QTRY_VERIFY(!dialog);
    // The first answer, for "Theirs", leaves the window open; the second, for "Mine", closes it.
    QCOMPARE(openAfter, (QList<bool>{true, false}));
}

// A member picked in the window learns of the group from the server as
// its own client would.
void TestCreateDialogs::membersAreToldOfTheNewGroup()
{
    const Company::Account *anna = m_session.server.company().account(QStringLiteral("demo2"));
    QVERIFY(anna);
    RawClient member;
    QVERIFY(member.connectTo(m_session.server.messagingPort()));
    // The member logs in before the group is created, so that it is connected when the news goes
    // out. Login takes the account name, while the member key below takes the user id.
    QVERIFY(member.login(anna->account, anna->password));

    QPointer<CreateGroupDialog> group = static_cast<CreateGroupDialog *>(open(QStringLiteral("group")));
    group->setGroupName(QStringLiteral("Told"));
    QVERIFY(group->pick("Person@" + anna->userId));
    QMetaObject::invokeMethod(group, "onAccept");
    QTRY_VERIFY(!group);

    QString createdId;
    // The id is found by name, so "Told" must stay a name no other test here uses.
    for (GroupData *data : AppSession::directory()->groupManager()->groupRegistry()) {
        if (data && data->name() == QLatin1String("Told"))
            createdId = data->id();
    }
    QVERIFY(!createdId.isEmpty());
    // Groups made earlier while the member was away may be told first.
    Packet told;
    // Parameter 1 carries the group id, so events about other groups are read and dropped. A read
    // that gets nothing in time fails the test and ends the loop.
    do
        QVERIFY(member.readUntil(Command::GroupEvent, &told, 10000));
    while (told.parameterAt(1) != createdId);
    QCOMPARE(told.parameterAt(0), QStringLiteral("NUA"));
}

void TestCreateDialogs::memberEntries_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("entry"); // empty: the id is left out

    QTest::newRow("plain") << "U1" << "Anna" << "U1;Anna";
    // In names the two separators are percent-encoded, ; as %3B and | as %7C, so a name cannot
    // split an entry. The percent sign itself becomes %25, which keeps a literal %3B in a name
    // distinct from an encoded one.
    QTest::newRow("separators in the name") << "U1" << "A;B|C" << "U1;A%3BB%7CC";
    QTest::newRow("percent in the name") << "U1" << "50%" << "U1;50%25";
    QTest::newRow("chinese kept") << "U1" << "陈静" << "U1;陈静";
    // Ids are not encoded like names: one with a separator, blank or control character, or of 129
    // characters, drops the whole entry.
    QTest::newRow("separator in the id") << "U1|U2" << "x" << "";
    QTest::newRow("semicolon in the id") << "U1;x" << "x" << "";
    QTest::newRow("blank in the id") << "U 1" << "x" << "";
    QTest::newRow("control in the id") << QString("U\x01") << "x" << "";
    QTest::newRow("overlong id") << QString(129, 'U') << "x" << "";
}

void TestCreateDialogs::memberEntries()
{
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(QString, entry);

    PersonData *record = AppSession::directory()->getPersonData(id);
    // Rows share the id U1 and the directory outlives each row, so the name is set anew every
    // time.
    record->setName(name);
    DataManager &directory = *AppSession::directory();
    // The group key is passed in every row and must never add anything: only person keys become
    // entries.
    QCOMPARE(createMemberEntries(directory, *directory.organizationManager(), {"Person@" + id, "Group@G1"}), entry);
}

VEL_APP_TEST_MAIN(TestCreateDialogs)
#include "tst_createdialogs.moc"
