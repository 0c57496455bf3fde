// Contact categories: the contacts list document, every reply and push that
// edits the tree, the model's rows and signals, and the user map, which must
// never keep a node that is gone.
#include "support/directoryfixture.h"

#include "Data/contactsdep.h"
#include "Data/contactsmanager.h"
#include "Data/contactsmodel.h"
#include "Data/persondata.h"
#include "Data/personnode.h"
#include "Network/commonsocket.h"
#include "Network/packet.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QSignalSpy>
#include <QtTest>

namespace {

using Properties = QMap<QString, QString>;

// Loads as ":Default Group[c]", "1:Work[a,b]", "2:Home[]": s3 names the category of a contact, and
// the empty one of c stands for the default category. The expected trees below are edits of this
// one.
const QByteArray Start = "<l><g s1=\"1\" s2=\"Work\"/><g s1=\"2\" s2=\"Home\"/>"
                         "<u s1=\"a\" s2=\"A\" s3=\"1\"/><u s1=\"b\" s2=\"B\" s3=\"1\"/>"
                         "<u s1=\"c\" s2=\"C\" s3=\"\"/></l>";

// "id:name[user,user]" for each category in row order.
QStringList categories(ContactsManager *contacts)
{
    // Reads through the model rather than the tree, so a wrong row count or index shows up as a
    // wrong line. The default category has an empty id, so its line starts with the colon.
    QStringList lines;
    const QAbstractItemModel *model = contacts->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex category = model->index(row, 0);
        QStringList users;
        for (int r = 0; r < model->rowCount(category); ++r)
            users << model->index(r, 0, category).data(IdRole).toString();
        lines << QStringLiteral("%1:%2[%3]").arg(category.data(IdRole).toString(), category.data().toString(),
                                                 users.join(QLatin1Char(',')));
    }
    return lines;
}

// Every user map entry is a node in the tree, in a category of the map.
bool userMapIsLive(ContactsManager *contacts)
{
    // The node is looked for in the tree by its pointer first. Its id is read only when it was
    // found, as || stops at !found, so an entry whose node is gone is reported without being
    // dereferenced here.
    for (auto it = contacts->userMap().cbegin(); it != contacts->userMap().cend(); ++it) {
        bool found = false;
        for (DepNode *category : contacts->root()->departments())
            found = found || category->indexOfPerson(it.value()) >= 0;
        if (!found || it.value()->id() != it.key())
            return false;
    }
    return true;
}

// The category id of the node the user map holds for a user, or "-".
QString mapped(ContactsManager *contacts, const QString &userId)
{
    // An empty result means the default category, whose id is empty. "-" means that the user has
    // no entry or that the node's parent is no contact category, so the two cases stay apart.
    const PersonNode *node = contacts->userMap().value(userId, nullptr);
    const auto *category = node ? dynamic_cast<const ContactsDep *>(node->parent()) : nullptr;
    return category ? category->id() : QStringLiteral("-");
}

// The line is split at each space and empty parts are kept: "0 d D" gives three parameters, and an
// empty line gives one empty parameter, which is how a command can name the default category.
Packet packet(quint16 command, const QString &line, const Properties &properties = Properties())
{
    Packet p(command);
    p.setParameters(line.split(QLatin1Char(' ')));
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        p.addProperty(it.key(), it.value());
    return p;
}

// Bodies of the presence queries (768) written to the connection.
class PresenceQueries
{
public:
    PresenceQueries()
    {
        // The buffer has to be open for writing before the socket gets it, or the queries could
        // not be recorded.
        m_wire.open(QIODevice::WriteOnly);
        m_socket.setWriteDevice(&m_wire);
    }
    CommonSocket *socket() { return &m_socket; }
    QStringList ids()
    {
        // Parses a copy of everything written since construction, so the result is cumulative. A
        // second call that returns the same list proves that no further contact was queried in
        // between.
        QStringList out;
        QByteArray bytes = m_wire.data();
        Packet p;
        while (Packet::take(bytes, p) == Packet::Complete) {
            if (p.command() == commandNumber(Command::QueryPresence))
                out += QString::fromUtf8(p.body()).split(QLatin1Char(';'), Qt::SkipEmptyParts);
            // Starts the next round with an empty packet, so nothing of the one just read carries
            // over.
            p = Packet();
        }
        return out;
    }

private:
    CommonSocket m_socket;
    QBuffer m_wire;
};

} // namespace

// Each test builds its own DirectoryFixture, loads a list with populate() and then compares the
// rows of the model with an expected tree. Edits arrive either as packets through the fixture's
// manager, in replies(), or as direct calls on the contacts manager. Since the tree and the user
// map must change together, the tests also check where the map points: userMapIsLive() covers all
// entries, mapped() the category of one user.
class TestContacts : public QObject
{
    Q_OBJECT

private slots:
    void documents_data();
    void documents();
    void secondListReplaces();
    void presenceQueriedOnce();
    void replies_data();
    void replies();
    void defaultCategoryComesBack();
    void userMapFollowsRemovals();
};

void TestContacts::documents_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("tree");

    // The default category is there even when the document lists none.
    QTest::newRow("empty list") << QByteArray("<l/>") << QStringList{":Default Group[]"};
    QTest::newRow("default contact before categories")
        << QByteArray("<l><u s1=\"a\" s3=\"\"/><g s1=\"1\" s2=\"Work\"/><u s1=\"b\" s3=\"1\"/></l>")
        << QStringList{":Default Group[a]", "1:Work[b]"};
    // A contact is placed when its element is read. Category 2 does not exist yet at that point,
    // so a ends up in no category, not even the default one.
    QTest::newRow("category listed later") << QByteArray("<l><u s1=\"a\" s3=\"2\"/><g s1=\"2\" s2=\"Later\"/></l>")
                                           << QStringList{":Default Group[]", "2:Later[]"};
    QTest::newRow("contact twice")
        << QByteArray("<l><g s1=\"1\" s2=\"W\"/><u s1=\"a\" s3=\"1\"/><u s1=\"a\" s3=\"1\"/><x/></l>")
        << QStringList{":Default Group[]", "1:W[a,a]"};
    // Both categories keep a row, but contacts that follow go to the later one, as id 1 now maps
    // to it.
    QTest::newRow("category twice")
        << QByteArray("<l><g s1=\"1\" s2=\"Old\"/><g s1=\"1\" s2=\"New\"/><u s1=\"a\" s3=\"1\"/></l>")
        << QStringList{":Default Group[]", "1:Old[]", "1:New[a]"};
    // A body that can't be read still leaves a usable tree with the default category.
    QTest::newRow("not XML") << QByteArray("<l><g s1=") << QStringList{":Default Group[]"};
    QTest::newRow("no list element") << QByteArray("<x><g s1=\"1\" s2=\"W\"/></x>") << QStringList{":Default Group[]"};
}

void TestContacts::documents()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, tree);
    DirectoryFixture f;
    ContactsManager *contacts = f.manager->contactsManager();
    // Created before populate() so that the reset is counted. One reset is expected for unreadable
    // bodies too.
    QSignalSpy resets(contacts->model(), &QAbstractItemModel::modelReset);
    contacts->populate(body);
    QCOMPARE(resets.count(), 1);
    QCOMPARE(categories(contacts), tree);
    QVERIFY(userMapIsLive(contacts));
    // The later node of a contact listed twice, the later category of an id.
    if (QTest::currentDataTag() == QLatin1String("contact twice"))
        QCOMPARE(contacts->userMap().value("a"), contacts->categoryMap().value("1")->persons().at(1));
    if (QTest::currentDataTag() == QLatin1String("category twice"))
        QCOMPARE(contacts->categoryMap().value("1")->name(), QStringLiteral("New"));
    // The default category is filed under the empty id, which is why an empty category id finds
    // it.
    QCOMPARE(contacts->categoryMap().value(QString()), contacts->defaultCategory());
}

void TestContacts::secondListReplaces()
{
    DirectoryFixture f;
    ContactsManager *contacts = f.manager->contactsManager();
    contacts->populate(Start);
    // Nothing of the first list may survive: neither its categories, nor its contacts, nor their
    // map entries.
    contacts->populate("<l><g s1=\"9\" s2=\"New\"/><u s1=\"z\" s3=\"9\"/></l>");
    QCOMPARE(categories(contacts), (QStringList{":Default Group[]", "9:New[z]"}));
    QCOMPARE(contacts->categoryMap().keys(), (QStringList{"", "9"}));
    QCOMPARE(contacts->userMap().keys(), QStringList{"z"});
    // Records of contacts no longer listed are gone with their nodes.
    QVERIFY(!f.manager->findPersonData("a"));
}

void TestContacts::presenceQueriedOnce()
{
    // Declared before the fixture, so the socket is destroyed after the fixture that was given it.
    PresenceQueries queries;
    DirectoryFixture f(*queries.socket());
    // A node for b outside the contacts tree. Its record is the one the manager uses for b, so
    // marking it as queued here must keep b out of the query that populate() sends.
    PersonNode elsewhere("b", nullptr, *f.manager);
    elsewhere.personData()->setOnlineQueued(true);
    ContactsManager *contacts = f.manager->contactsManager();
    contacts->populate(Start);
    // b is missing because its record was already marked; c is asked about although it is in no
    // listed category.
    QCOMPARE(queries.ids(), (QStringList{"a", "c"}));
    for (const char *id : {"a", "b", "c"})
        QVERIFY(f.manager->findPersonData(id)->isOnlineQueued());

    // A list without contacts asks nothing.
    contacts->populate("<l/>");
    // The list is cumulative, so the same two ids mean that nothing was added.
    QCOMPARE(queries.ids(), (QStringList{"a", "c"}));
}

void TestContacts::replies_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("line");
    QTest::addColumn<Properties>("properties");
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<QStringList>("signalsEmitted");
    // For example, "a:- b:1 c:" expects no entry for a, category 1 for b and the default category
    // for c. Users left out are covered by userMapIsLive() alone.
    QTest::addColumn<QString>("users"); // user:category of its map entry
    QTest::addColumn<QString>("requested"); // "groupid" of the request answered, "-" for none

    const Properties none;
    // The ids fill the first half of the line: of "d;e;D;E;" just d and e become contacts.
    QTest::newRow("501 added") << 501 << "d;e;D;E;" << Properties{{"groupid", "2"}}
                               << QStringList{":Default Group[c]", "1:Work[a,b]", "2:Home[d,e]"} << QStringList()
                               << "a:1 b:1 c: d:2 e:2" << "-";
    // Category 7 does not exist, so d gets neither a row nor a map entry, and no category is made
    // for it.
    QTest::newRow("501 unknown category") << 501 << "d;D;" << Properties{{"groupid", "7"}}
                                          << QStringList{":Default Group[c]", "1:Work[a,b]", "2:Home[]"}
                                          << QStringList() << "a:1 b:1 c: d:-" << "-";
    QTest::newRow("502 removed") << 502 << "a;" << Properties{{"groupid", "1"}}
                                 << QStringList{":Default Group[c]", "1:Work[b]", "2:Home[]"} << QStringList()
                                 << "a:- b:1 c:" << "-";
    // Here the name comes before the id, while 504 sends the id first. The signals put the name
    // first for both.
    QTest::newRow("503 created") << 503 << "Friends 3" << none
                                 << QStringList{":Default Group[c]", "1:Work[a,b]", "2:Home[]", "3:Friends[]"}
                                 << QStringList{"added Friends 3"} << "a:1" << "-";
    QTest::newRow("504 renamed") << 504 << "2 Family" << none
                                 << QStringList{":Default Group[c]", "1:Work[a,b]", "2:Family[]"}
                                 << QStringList{"renamed Family 2"} << "a:1" << "-";
    QTest::newRow("504 unknown") << 504 << "8 Family" << none
                                 << QStringList{":Default Group[c]", "1:Work[a,b]", "2:Home[]"} << QStringList()
                                 << "a:1" << "-";
    // Deleting a category does not lose its contacts: a and b move behind c in the default
    // category, and their map entries follow.
    QTest::newRow("505 category") << 505 << "1" << none << QStringList{":Default Group[c,a,b]", "2:Home[]"}
                                  << QStringList{"deleted 1"} << "a: b: c:" << "-";
    // The default category has no other place to send its contacts, so c goes with it. The
    // expected signal text ends in a space because the deleted id is empty.
    QTest::newRow("505 default category") << 505 << "" << none << QStringList{"1:Work[a,b]", "2:Home[]"}
                                          << QStringList{"deleted "} << "a:1 c:-" << "-";
    QTest::newRow("505 unknown") << 505 << "8" << none
                                 << QStringList{":Default Group[c]", "1:Work[a,b]", "2:Home[]"} << QStringList()
                                 << "a:1" << "-";
    // Moving within one category still takes the contact out and appends it, so [a,b] becomes
    // [b,a].
    QTest::newRow("506 within a category") << 506 << "a" << Properties{{"oldgroupid", "1"}, {"newgroupid", "1"}}
                                           << QStringList{":Default Group[c]", "1:Work[b,a]", "2:Home[]"}
                                           << QStringList() << "a:1" << "-";
    QTest::newRow("506 moved") << 506 << "a;b" << Properties{{"oldgroupid", "1"}, {"newgroupid", "2"}}
                               << QStringList{":Default Group[c]", "1:Work[]", "2:Home[a,b]"} << QStringList()
                               << "a:2 b:2" << "-";
    QTest::newRow("508 accepted") << 508 << "0 d D" << Properties{{"replystatus", "0"}, {"invitedgroupid", ""}}
                                  << QStringList{":Default Group[c,d]", "1:Work[a,b]", "2:Home[]"} << QStringList()
                                  << "d:" << "-";
    // The reply names just the contact. The category comes from the "groupid" of the request it
    // answers, here 1.
    QTest::newRow("510 removed from the requested category")
        << 510 << "b" << none << QStringList{":Default Group[c]", "1:Work[a]", "2:Home[]"} << QStringList() << "b:-"
        << "1";
    // The request named category 2, which does not hold b, so b must stay in category 1 and keep
    // its map entry.
    QTest::newRow("510 requested elsewhere") << 510 << "b" << none
                                             << QStringList{":Default Group[c]", "1:Work[a,b]", "2:Home[]"}
                                             << QStringList() << "b:1" << "2";
    // No category is named here either, and no request is at hand; c is still removed from the one
    // that holds it.
    QTest::newRow("819 removed") << 819 << "NREM c" << none
                                 << QStringList{":Default Group[]", "1:Work[a,b]", "2:Home[]"} << QStringList()
                                 << "c:-" << "-";
}

void TestContacts::replies()
{
    QFETCH(int, command);
    QFETCH(QString, line);
    QFETCH(Properties, properties);
    QFETCH(QStringList, tree);
    QFETCH(QStringList, signalsEmitted);
    QFETCH(QString, users);
    QFETCH(QString, requested);

    DirectoryFixture f;
    ContactsManager *contacts = f.manager->contactsManager();
    contacts->populate(Start);
    // Attached after the first load, it checks the row signals and indexes of the model while the
    // reply edits it, and reports violations as test failures.
    QAbstractItemModelTester tester(contacts->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QStringList emitted;
    connect(contacts, &ContactsManager::sgnGroupAdded, this,
            [&](const QString &name, const QString &id) { emitted << "added " + name + ' ' + id; });
    connect(contacts, &ContactsManager::sgnRenameGroup, this,
            [&](const QString &name, const QString &id) { emitted << "renamed " + name + ' ' + id; });
    connect(contacts, &ContactsManager::sgnGroupDelete, this,
            [&](const QString &id) { emitted << "deleted " + id; });

    Packet reply = packet(command, line, properties);
    Packet request = packet(command, QString(), Properties{{"groupid", requested}});
    // "-" stands for a packet that answers no request, so a null request is passed.
    f.manager->getPacket(&reply, requested == QLatin1String("-") ? nullptr : &request);
    QCOMPARE(categories(contacts), tree);
    QCOMPARE(emitted, signalsEmitted);
    QVERIFY(userMapIsLive(contacts));
    for (const QString &entry : users.split(QLatin1Char(' '))) {
        const QString user = entry.section(QLatin1Char(':'), 0, 0);
        // Section 1 is what follows the colon. It is empty for "c:", which matches the empty id of
        // the default category.
        QCOMPARE(mapped(contacts, user), entry.section(QLatin1Char(':'), 1));
    }
    // The lambdas write to a local list that is destroyed before the fixture, so they are detached
    // first. A signal sent while the fixture is torn down would otherwise reach a dead list.
    disconnect(contacts, nullptr, this, nullptr);
}

// With the default category gone, moving contacts there or adding one
// without a category makes it again, first.
void TestContacts::defaultCategoryComesBack()
{
    DirectoryFixture f;
    ContactsManager *contacts = f.manager->contactsManager();
    contacts->populate(Start);
    contacts->removeGroup(QString());
    QVERIFY(!contacts->defaultCategory());
    // Asking for the count of a missing category gives 0 and must not create an entry for it, as
    // the next check confirms.
    QCOMPARE(contacts->getContactDepPersonNum(QString()), 0);
    QVERIFY(!contacts->categoryMap().contains(QString()));
    // a and b need somewhere to go, so the default category is made again in the first row. c does
    // not return, as it went with the old one.
    contacts->removeGroup("1");
    QCOMPARE(categories(contacts), (QStringList{":Default Group[a,b]", "2:Home[]"}));
    contacts->removeGroup(QString());
    contacts->addUser(QString(), "x");
    QCOMPARE(categories(contacts), (QStringList{":Default Group[x]", "2:Home[]"}));
    QCOMPARE(contacts->getContactDepPersonNum(QString()), 1);
    QCOMPARE(contacts->getContactDepPersonNum("nowhere"), 0);
    QVERIFY(!contacts->categoryMap().contains("nowhere"));
}

// A user in two categories: the map follows the node added last and moves
// to the other one when that goes; contact changes are announced.
void TestContacts::userMapFollowsRemovals()
{
    DirectoryFixture f;
    ContactsManager *contacts = f.manager->contactsManager();
    contacts->populate(Start);
    // Keeps the record of a alive outside the tree. Records go away with their nodes, and the spy
    // below needs this one after the last contact node of a is removed.
    PersonNode holder("a", nullptr, *f.manager);
    QSignalSpy changes(holder.personData(), &PersonData::contactChange);

    // a is now in 1 and 2, and the map holds the newer node.
    contacts->addUser("2", "a");
    QCOMPARE(mapped(contacts, "a"), QStringLiteral("2"));
    contacts->removeUser("2", "a");
    QCOMPARE(mapped(contacts, "a"), QStringLiteral("1"));
    contacts->addUser("2", "a");
    // Category 2 goes while it holds a, so a moves to the default category. That node is now the
    // one added last, although a is still in category 1 as well.
    contacts->removeGroup("2");
    QCOMPARE(mapped(contacts, "a"), QStringLiteral(""));
    QVERIFY(userMapIsLive(contacts));
    // Without a category just one node goes, the one in the default category, and the map falls
    // back to category 1.
    contacts->removeUser("a");
    QCOMPARE(mapped(contacts, "a"), QStringLiteral("1"));
    contacts->removeUser("1", "a");
    QCOMPARE(mapped(contacts, "a"), QStringLiteral("-"));
    // No node of a is left, so this call must change nothing and announce nothing.
    contacts->removeUser("a");
    QCOMPARE(categories(contacts), (QStringList{":Default Group[c]", "1:Work[b]"}));

    QList<bool> announced;
    // Six entries for seven edits: add, remove, add, the move made by removeGroup, then two
    // removals. The last removeUser adds none.
    for (const QList<QVariant> &change : changes)
        announced << change.at(0).toBool();
    // Moving to the default category re-adds the contact.
    QCOMPARE(announced, (QList<bool>{true, false, true, true, false, false}));
}

QTEST_MAIN(TestContacts)
#include "tst_contacts.moc"
