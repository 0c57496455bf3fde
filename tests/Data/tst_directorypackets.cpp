// Directory packets and documents: what each one does to the person and
// group records, the models that show them and the vel_User rows, with the
// role rules hiding other users' contact fields; first against the test
// server, then packet by packet.
#include "support/directoryfixture.h"
#include "support/loggedwarnings.h"
#include "support/orgtree.h"
#include "support/queryvalue.h"
#include "support/serversession.h"
#include "support/statementcount.h"
#include "support/testtime.h"
#include "support/rowsperturn.h"
#include "Data/Store/userdatabase.h"

#include "Data/basemodel.h"
#include "Data/contactsdep.h"
#include "Data/contactsmanager.h"
#include "Data/contactsmodel.h"
#include "Data/depnode.h"
#include "Data/groupdata.h"
#include "Data/groupnode.h"
#include "Group/Engine/groupmanager.h"
#include "Data/persondata.h"
#include "Data/personnode.h"
#include "Data/profilereader.h"
#include "Data/slicedloader.h"
#include "Data/userlistscanner.h"
#include "Network/fieldbounds.h"
#include "Network/packet.h"

#include <QDomDocument>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>

#include <ctime>

namespace {

// The text the manager stores in a contact column when the role rule hides that field from the
// user. The tests compare stored columns with it, so it has to match the manager's wording
// exactly.
const QString Hidden = QStringLiteral("Can not preview");
// A role whose profile_view rule has 0 in s2, which is a mask of the contact fields shown. The
// rows of viewRule_data show how the mask works: 5 leaves mobile and e-mail visible, 8 the room,
// and 0 hides all four contact fields.
const QString HideAll = QStringLiteral("<r><g><i s1=\"profile_view\" s2=\"0\" s3=\"0\"/></g></r>");

using Properties = QMap<QString, QString>;

// Builds a packet as if it had just been read from the socket. The parameters are set only when
// there are some, so a document packet such as the user list keeps whatever a newly made Packet
// holds there.
Packet packet(quint16 command, const QStringList &parameters, const QByteArray &body = QByteArray(),
              const Properties &properties = Properties())
{
    Packet p(command);
    if (!parameters.isEmpty())
        p.setParameters(parameters);
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        p.addProperty(it.key(), it.value());
    p.setBody(body);
    return p;
}

// Hands a packet straight to the manager, with no socket between. The packet is taken by value
// because getPacket wants a pointer, and the tests pass temporaries. The request is the packet a
// reply answers; null stands for a push or a reply nobody is matched to.
void deliver(DataManager *manager, Packet p, Packet *request = nullptr)
{
    manager->getPacket(&p, request);
}

// Reads one vel_User column as text. A row that does not exist, a NULL and an empty text all come
// back as an empty string, so a test that must prove a row is absent asks DirectoryFixture::column
// for isValid() instead.
QString column(const QString &id, const char *name)
{
    return DirectoryFixture::column(id, QLatin1String(name)).toString();
}

// The four fields the role rule can hide, in the order Mobile, Tel, Email, Address. The expected
// lists in viewRule_data are written in this same order.
QStringList contactColumns(const QString &id)
{
    return {column(id, "Mobile"), column(id, "Tel"), column(id, "Email"), column(id, "Address")};
}

// Joins the roles of the recorded dataChanged signals in the order they were sent. A signal with
// an empty role list adds nothing here, so tests that expect one also check the spy's count.
QVector<int> rolesOf(const QSignalSpy &spy)
{
    QVector<int> roles;
    for (const QList<QVariant> &call : spy)
        roles += call.at(0).value<QVector<int>>();
    return roles;
}

// An entry as text, every attribute and the description, to compare lists.
QStringList described(const QVector<UserListEntry> &entries)
{
    QStringList texts;
    for (const UserListEntry &entry : entries) {
        QString text;
        for (int n = 1; n <= UserListEntry::AttributeCount; ++n) {
            // An absent attribute is left out of the text while an empty one is written, so the
            // comparison tells the two apart: s1="7" s2="" gives "s1=[7] s2=[] ", and without s2
            // it gives "s1=[7] ".
            if (entry.has(n))
                text += QStringLiteral("s%1=[%2] ").arg(n).arg(entry.value(n));
        }
        // Uses the flag and not the text, so an entry with an empty description differs from one
        // with none.
        if (entry.hasDescription)
            text += QStringLiteral("desc=[%1]").arg(entry.description);
        texts << text;
    }
    return texts;
}

// The entries of a list as the loader applies them: located, then each
// read from the list's bytes into one reused entry.
QVector<UserListEntry> applied(const QByteArray &list, bool *readable)
{
    // Holds either finished entries or the offsets at which entries start in the list, depending
    // on how the list could be read.
    ReadUserList read;
    *readable = ProfileReader::readForApplying(list, &read);
    // No offsets means that the list was read completely, is empty or could not be read. In these
    // cases the entries themselves are the result, and readable tells the caller which lists
    // failed.
    if (read.starts.isEmpty())
        return read.entries;
    QVector<UserListEntry> entries;
    // One entry serves the whole loop on purpose: an attribute or description that readEntry left
    // over from the person before would appear in the copy and break the comparison.
    UserListEntry entry;
    for (int start : qAsConst(read.starts)) {
        // An offset that was located but cannot be read gives an empty result, which fails the
        // caller's comparison whenever the XML reader found entries.
        if (!UserListScanner::readEntry(list, start, &entry))
            return {};
        entries << entry;
    }
    return entries;
}

} // namespace

// QtTest runs the private slots in the order they are declared, initTestCase first, and calls a
// slot once per row of the function with the same name and the ending _data. Apart from birthday,
// which needs no manager, the tests build their own fixture or session, so no records or rows pass
// from one to the next.
class TestDirectoryPackets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void documentsFromTheServer();
    void userListRows();
    void userListKeepsWhatItDoesNotCarry();
    void largeUserListIsAppliedInOrder();
    void userListReadBothWays_data();
    void userListReadBothWays();
    void randomUserListsReadBothWays();
    void hostileUserListEntries_data();
    void hostileUserListEntries();
    void profileNewerThanListWins();
    void viewRule_data();
    void viewRule();
    void profileDocument();
    void profileChanges();
    void birthday_data();
    void birthday();
    void groupPackets();
    void groupCreated_data();
    void groupCreated();
    void groupNamesShowOnOneLine_data();
    void groupNamesShowOnOneLine();
    void contactPackets_data();
    void contactPackets();
    void ownListsKeepWhatTheyCan_data();
    void ownListsKeepWhatTheyCan();
    void pushesWhileOwnListsLoad_data();
    void pushesWhileOwnListsLoad();
    void loginAndSync();
};

// Settles the time zone and the language for the whole run, before any test compares a date as
// text.
void TestDirectoryPackets::initTestCase()
{
    // Birthdays are local dates: pin the zone and a non-Chinese locale.
    qputenv("TZ", "UTC");
    // qputenv changes only the environment; tzset makes the C library read the zone from it again.
    tzset();
    // The same default that birthday puts back after its Chinese row, so the two must stay alike.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// Goes the whole way through the test server: login, user list, then two profiles, with a role
// that hides other users' contact fields. It checks the stored rows, because the hiding takes
// effect when a row is written and not just when it is shown.
void TestDirectoryPackets::documentsFromTheServer()
{
    ServerSession session;
    QVERIFY(session.start());
    // A reference to the server's own data, so changes made to a person further down are what the
    // server's next profile replies carry.
    Company &company = session.server.company();
    // Set before the login, so the session starts with the hiding rule and the first user list is
    // already stored under it.
    company.account(QStringLiteral("clear"))->roleXml = HideAll;
    QVERIFY(session.login());
    DataManager *manager = session.manager();
    const QString own = session.fixture.login.userId;
    QString other;
    // Looks for somebody else who has a mobile number. With an empty number there would be nothing
    // to hide, and the checks for the hidden text would prove less.
    for (const QString &id : company.personIds()) {
        if (id != own && !company.person(id)->mobile.isEmpty()) {
            other = id;
            break;
        }
    }
    const Company::Person *person = company.person(other);
    const Company::Person *self = company.person(own);

    // The user list arrives as a push after the request.
    session.socket.addGetOrgUserInfo(QString());
    // The answer needs turns of the event loop, so the test waits for the name. Once it is there
    // the row has been written, and the other columns can be compared without waiting.
    QTRY_COMPARE(column(other, "Name"), person->name);
    QCOMPARE(contactColumns(other), (QStringList{Hidden, Hidden, Hidden, Hidden}));
    // The position is not one of the hidden fields, so it arrives as the server has it under the
    // same rule.
    QCOMPARE(column(other, "Position"), person->position);
    // The user's own row keeps its real values although the mask is 0. The server's room is what
    // the Address column holds.
    QCOMPARE(contactColumns(own), (QStringList{self->mobile, self->tel, self->email, self->room}));
    PersonData *record = manager->getPersonData(other);
    QVERIFY(record);
    QCOMPARE(record->name(), person->name);
    // Kept by the manager's registry, not among its Qt children, which a
    // list of hundreds of thousands would make slow to leave.
    QVERIFY(!record->parent());

    // Profiles: the own one shows the new number, another user's stays hidden.
    company.person(own)->mobile = QStringLiteral("13900000001");
    // The hidden number is changed too: if the rule did not act on profiles, this new number would
    // turn up in the column instead of the hidden text.
    company.person(other)->mobile = QStringLiteral("13900000002");
    // A change that is allowed to show. The mobile column must stay as it is and so cannot be
    // waited for; the new position tells that the other user's profile has been applied.
    company.person(other)->position = QStringLiteral("Architect");
    session.socket.addGetUserInfoPacket(other);
    session.socket.addGetUserInfoPacket(own);
    QTRY_COMPARE(column(own, "Mobile"), QStringLiteral("13900000001"));
    QTRY_COMPARE(column(other, "Position"), QStringLiteral("Architect"));
    QCOMPARE(column(other, "Mobile"), Hidden);
}

// Follows the attributes of a user list entry to their columns and to the record, and checks what
// counts as an entry and as its description.
void TestDirectoryPackets::userListRows()
{
    DirectoryFixture fixture;
    DataManager *manager = fixture.manager.get();
    // The values of person 7 are single letters so that they can be traced: s7 is t for Tel, s8 m
    // for Mobile, s10 e for Email, s11 p for Position, s12 r for Address. The comment and the
    // loose text before the first entry must not disturb the reading. The description is escaped
    // twice, and one decoding turns &amp;lt; into &lt;.
    deliver(manager, packet(816, {}, "<l><!-- list -->text"
                                     "<u s1=\"7\" s2=\"Ann\" s5=\"\" s7=\"t\" s8=\"m\" s9=\"s\" s10=\"e\" s11=\"p\" "
                                     "s12=\"r\" s13=\"A\" s14=\"ANN\" s15=\"\" s16=\"\" s17=\"\" s18=\"\">"
                                     "<n>sig &amp;lt;</n></u>"
                                     "<x s1=\"8\" s2=\"X\"/>"
                                     "<u s1=\"9\" s2=\"Bo\" s15=\"1\" s17=\"0\" s18=\"b1\">plain</u>"
                                     "<u s1=\"10\" s2=\"Cy\"><k>first</k><n>second</n></u></l>"));
    // SELECT * ties the comparison to the order of the columns in the table: a column added or
    // moved among the first 17 means that the expected row has to follow.
    QSqlQuery query(UserDatabase::connection());
    QVERIFY(query.exec(QStringLiteral("SELECT * FROM vel_User WHERE User_ID = '7'")));
    QVERIFY(query.next());
    QStringList row;
    for (int i = 0; i < 17; ++i)
        row.append(query.value(i).toString());
    // The columns do not follow the numbering of the attributes. The empty attributes show the
    // defaults: an empty s16 is stored as the 1970 birthday, and an empty s17 counts as account
    // state 1.
    QCOMPARE(row, (QStringList{"7", "Ann", "", "p", "t", "s", "r", "m", "e", "", "sig &lt;",
                               "1970-01-01 00:00:00", "ANN", "A", "0", "1", ""}));
    // The element with another tag has an id and a name like a real entry, yet makes no row.
    // isValid() is asked because an empty text would not tell a missing row from an empty name.
    QVERIFY(!DirectoryFixture::column(QStringLiteral("8"), QStringLiteral("Name")).isValid());

    PersonData *ann = manager->getPersonData(QStringLiteral("7"));
    QCOMPARE(ann->name(), QStringLiteral("Ann"));
    QCOMPARE(ann->note(), QStringLiteral("sig &lt;"));
    // From the empty s17, while the "0" of person 9 further down gives state 0: empty and zero are
    // not the same here.
    QCOMPARE(ann->accountState(), 1);
    // Text straight inside the entry is no description.
    PersonData *bo = manager->getPersonData(QStringLiteral("9"));
    QCOMPARE(column(QStringLiteral("9"), "DESC"), QString());
    QCOMPARE(bo->note(), QString());
    QCOMPARE(bo->accountState(), 0);
    QCOMPARE(bo->brandid(), QStringLiteral("b1"));
    QCOMPARE(column(QStringLiteral("9"), "Sex"), QStringLiteral("1"));
    // The first child element, whatever its tag.
    QCOMPARE(column(QStringLiteral("10"), "DESC"), QStringLiteral("first"));
}

// A list entry updates a stored person without wiping what it leaves out. An empty name counts as
// not carried, while a name with text replaces the old one.
void TestDirectoryPackets::userListKeepsWhatItDoesNotCarry()
{
    DirectoryFixture fixture;
    DataManager *manager = fixture.manager.get();
    // The fixture fills the other columns of the row with stock texts such as "ss" and "brand",
    // which are looked for again after the list has been applied.
    QVERIFY(DirectoryFixture::insertUser(QStringLiteral("7"), QStringLiteral("Ann")));
    // The node makes the manager hold a record for the user; its personData is what the spy
    // listens to.
    PersonNode node(QStringLiteral("7"), nullptr, *manager);
    QSignalSpy changed(node.personData(), &PersonData::dataChanged);

    // s2 is present but empty, and s8 carries a new number. The first must leave the name alone
    // and the second must be stored.
    deliver(manager, packet(816, {}, "<l><u s1=\"7\" s2=\"\" s8=\"m2\"/></l>"));
    QCOMPARE(node.name(), QStringLiteral("Ann"));
    QCOMPARE(column(QStringLiteral("7"), "Name"), QStringLiteral("Ann"));
    QCOMPARE(column(QStringLiteral("7"), "Mobile"), QStringLiteral("m2"));
    // Stored earlier and not in the document: kept.
    QCOMPARE(column(QStringLiteral("7"), "SSID"), QStringLiteral("ss"));
    QCOMPARE(column(QStringLiteral("7"), "DESC"), QStringLiteral("desc"));
    QCOMPARE(column(QStringLiteral("7"), "brandid"), QStringLiteral("brand"));
    QCOMPARE(column(QStringLiteral("7"), "Full_Spell"), QStringLiteral("FULL"));
    // The whole entry is announced with the single role 0, which is Qt::DisplayRole, and not with
    // one role per field.
    QCOMPARE(rolesOf(changed), QVector<int>{0});

    // A name that is there replaces the old one.
    deliver(manager, packet(816, {}, "<l><u s1=\"7\" s2=\"Anna\"/></l>"));
    QCOMPARE(node.name(), QStringLiteral("Anna"));
    QCOMPARE(column(QStringLiteral("7"), "Name"), QStringLiteral("Anna"));
}

// Sends 3000 people and, right behind them, a list of one. Checks the order of the two, the number
// of SQL statements, and that no record is made for somebody whom nothing shows.
void TestDirectoryPackets::largeUserListIsAppliedInOrder()
{
    DirectoryFixture fixture;
    DataManager *manager = fixture.manager.get();
    QSignalSpy applied(manager, &DataManager::userListApplied);
    // Large enough to be read apart and applied in several turns.
    const int count = 3000;
    // Ids run from p0 to p2999. p0 is named again by the second list, and the last id shows that
    // the end of the list got through.
    QByteArray large = "<l>";
    for (int i = 0; i < count; ++i)
        large += QStringLiteral("<u s1=\"p%1\" s2=\"Person %1\" s11=\"Clerk\"/>").arg(i).toUtf8();
    large += "</l>";
    // Counting starts before the first list is delivered, so every statement that the two lists
    // cause is included.
    StatementCount statements;
    QVERIFY(statements.isTracing());
    // The first and third parameters come back in userListApplied, which is how the spy tells the
    // two lists apart; the second is the number of people.
    deliver(manager, packet(816, {"1", "3000", "sync-1"}, large));
    // A small list right behind it must not be overtaken by the large one.
    deliver(manager, packet(816, {"0", "1", "sync-2"}, "<l><u s1=\"p0\" s2=\"Renamed\"/></l>"));

    // One signal per list, sent when it has been applied; the second one means that both are done.
    QTRY_COMPARE_WITH_TIMEOUT(applied.count(), 2, scaledMsecs(30000));
    // Rows written many to a statement, none read back, and no record made
    // for people nothing shows yet.
    const int written = statements.count("vel_User");
    QVERIFY2(written > 0 && written <= count / 16, qPrintable(QString::number(written)));
    // With 3000 people the bounds are 187 statements on vel_User and 375 altogether, so a write
    // per person, or a read before each write, would go far past them. The counts are checked
    // before the queries below, which would add to them.
    QVERIFY2(statements.count() <= count / 8, qPrintable(QString::number(statements.count())));
    // findPersonData only looks, while getPersonData makes a record when there is none. Asking
    // with the second one here would create the record that must not exist.
    QVERIFY(!manager->findPersonData(QStringLiteral("p1")));
    QCOMPARE(applied.at(0), (QList<QVariant>{"1", "sync-1"}));
    QCOMPARE(applied.at(1), (QList<QVariant>{"0", "sync-2"}));
    // "Person 0" from the large list came first and "Renamed" second. If the small list overtook
    // the large one, the older name would win in the record and in the row.
    QCOMPARE(manager->getPersonData(QStringLiteral("p0"))->name(), QStringLiteral("Renamed"));
    QCOMPARE(column(QStringLiteral("p0"), "Name"), QStringLiteral("Renamed"));
    const QString last = QStringLiteral("p%1").arg(count - 1);
    QCOMPARE(manager->getPersonData(last)->name(), QStringLiteral("Person %1").arg(count - 1));
    QCOMPARE(column(last, "Position"), QStringLiteral("Clerk"));
}

// Each row is a list and whether the byte scan has to take it. False does not mean that the list
// is bad: some of these are proper XML that the reader understands, others are refused both ways.
void TestDirectoryPackets::userListReadBothWays_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<bool>("plain"); // read straight from the bytes, not by the XML reader

    QTest::newRow("as the server writes it")
        << QByteArray("<l>\n <u s1=\"7\" s2=\"Ann\" s5=\"/h/7.png\" s15=\"1\" s16=\"631152000000000\" s17=\"1\" s18=\"\">"
                      "<n>sig of Ann</n></u>\n <u s1=\"8\" s2=\"Bo\"/></l>\n") << true;
    // Spaces around the equals sign and inside the tags, both kinds of quotes, and the five
    // entities that XML defines without a declaration are all within what the scan reads by
    // itself.
    QTest::newRow("entities, quotes, spaces") << QByteArray("<list ><u  s1 = '9' s2=\"A &amp; B &lt;x&gt; &quot;q&quot; "
                                                            "&apos;\" s10='a\"b' ></u ></list >") << true;
    QTest::newRow("letters beyond ASCII") << QStringLiteral("<l><u s1=\"10\" s2=\"张三\"><n> 你好 </n></u></l>").toUtf8() << true;
    // Three ways to have no useful description: blank text in the child, an empty child, and blank
    // space with no child. The scan has to agree with the reader on each.
    QTest::newRow("blank and empty descriptions")
        << QByteArray("<l><u s1=\"1\">  <n>   </n>  </u><u s1=\"2\"><n/></u><u s1=\"3\"> </u></l>") << true;
    // Names that resemble the numbered attributes but are none of them: s0, s19, a leading zero, a
    // capital letter. They are skipped without making the scan give up.
    QTest::newRow("attributes no one reads")
        << QByteArray("<l><u s0=\"a\" s19=\"b\" s01=\"c\" S1=\"d\" x=\"e\" s1=\"4\" s18=\"f\"/></l>") << true;
    QTest::newRow("no entries") << QByteArray("<l></l>") << true;
    // From here on the scan has to hand the list over to the XML reader, which then decides
    // whether it can be read.
    QTest::newRow("declaration") << QByteArray("<?xml version=\"1.0\"?><l><u s1=\"1\"/></l>") << false;
    QTest::newRow("comment") << QByteArray("<l><!-- c --><u s1=\"1\"/></l>") << false;
    QTest::newRow("character reference") << QByteArray("<l><u s1=\"1\" s2=\"&#65;&#x42;\"/></l>") << false;
    // XML turns a line break or tab written directly in an attribute value into a space. The scan
    // leaves such a value to the reader, so the two cannot differ over it.
    QTest::newRow("line break in a value") << QByteArray("<l><u s1=\"1\" s2=\"a\nb\tc\"/></l>") << false;
    QTest::newRow("other child") << QByteArray("<l><x s1=\"1\"/><u s1=\"2\"/></l>") << false;
    QTest::newRow("text in an entry") << QByteArray("<l><u s1=\"1\">plain</u></l>") << false;
    QTest::newRow("two children") << QByteArray("<l><u s1=\"1\"><k>first</k><n>second</n></u></l>") << false;
    QTest::newRow("nested description") << QByteArray("<l><u s1=\"1\"><n>a<b>c</b></n></u></l>") << false;
    QTest::newRow("entity in a description") << QByteArray("<l><u s1=\"1\"><n> &amp; </n></u></l>") << false;
    QTest::newRow("CDATA") << QByteArray("<l><u s1=\"1\"><n><![CDATA[x]]></n></u></l>") << false;
    QTest::newRow("root attribute") << QByteArray("<l v=\"1\"><u s1=\"1\"/></l>") << false;
    QTest::newRow("prefixed name") << QByteArray("<l><u a:b=\"1\" s1=\"1\"/></l>") << false;
    // XML forbids the same attribute twice in one tag. The scan must notice this for the names it
    // skips as well, as the row below checks, or it would accept a list the reader refuses.
    QTest::newRow("attribute twice") << QByteArray("<l><u s1=\"1\" s1=\"2\"/></l>") << false;
    QTest::newRow("unknown attribute twice") << QByteArray("<l><u x=\"1\" s1=\"1\" x=\"2\"/></l>") << false;
    QTest::newRow("less-than in a value") << QByteArray("<l><u s1=\"<\"/></l>") << false;
    QTest::newRow("attributes run together") << QByteArray("<l><u s1=\"1\"s2=\"2\"/></l>") << false;
    QTest::newRow("unknown entity") << QByteArray("<l><u s1=\"1\" s2=\"&nbsp;\"/></l>") << false;
    QTest::newRow("wrong end tag") << QByteArray("<l><u s1=\"1\"><n>x</m></u></l>") << false;
    QTest::newRow("unclosed") << QByteArray("<l><u s1=\"1\"/>") << false;
    QTest::newRow("after the root") << QByteArray("<l><u s1=\"1\"/></l><l/>") << false;
    QTest::newRow("control character") << QByteArray("<l><u s1=\"1\" s2=\"a\x01\"/></l>") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

// Lists of the plain shape are read straight from their bytes: a company's
// list must not fall back to the XML reader unnoticed, and what the scan
// takes is what the reader would have.
void TestDirectoryPackets::userListReadBothWays()
{
    QFETCH(QByteArray, list);
    QFETCH(bool, plain);
    // The same list is read four ways: by the scan, by the usual entry point, by the XML reader
    // alone, and by the route the loader takes. The XML reader is the measure for the other three.
    QVector<UserListEntry> scanned;
    int leftOut = 0;
    // Both directions matter: a plain list that the scan declines would be read slowly without
    // anyone noticing, and an odd one that it accepts might be read wrongly.
    QCOMPARE(UserListScanner::scan(list, FieldBounds::People, &scanned, &leftOut), plain);
    // A scan that gives up halfway must not leave the entries it had already gathered.
    QVERIFY(plain || scanned.isEmpty());
    QVector<UserListEntry> read;
    QVector<UserListEntry> byReader;
    const bool readable = ProfileReader::parseUserList(list, &read);
    QCOMPARE(readable, ProfileReader::parseUserListByReader(list, &byReader));
    // Whatever the scan takes must be readable as a whole; the reverse does not hold, since the
    // reader takes lists that the scan declines.
    QVERIFY(!plain || readable);
    QCOMPARE(described(read), described(byReader));
    if (plain)
        QCOMPARE(described(scanned), described(byReader));
    bool appliable = false;
    // applied() sets appliable, so this comparison has to come before the one that uses it.
    QCOMPARE(described(applied(list, &appliable)), described(byReader));
    QCOMPARE(appliable, readable);
}

// Lists made of the pieces a scan could get wrong, each read both ways.
void TestDirectoryPackets::randomUserListsReadBothWays()
{
    // Well-formed and broken values side by side: entities, a character reference, a tab, a
    // multi-byte character, and references that are unknown or lack their semicolon.
    const QList<QByteArray> values{"", "a b", "&amp;&lt;&gt;&quot;&apos;", "&#38;", "x\ty", "'", ">", "\xE5\xBC\xA0",
                                   "&bogus;", "&amp", " lead", "trail "};
    // s1 is in here twice, which makes it likelier that a tag carries the same attribute twice.
    const QList<QByteArray> names{"s1", "s2", "s5", "s16", "s18", "s19", "s0", "x", "S2", "s1"};
    // What an entry may enclose: nothing, a description in several forms, or things the scan
    // should leave alone, such as loose text, two children, a comment, or the ]]> that XML does
    // not allow in text.
    const QList<QByteArray> insides{"", " ", "<n>sig</n>", "<n> </n>", "<n/>", "<n>a&amp;b</n>", "text",
                                    "<k>a</k><n>b</n>", "<n>a]]>b</n>", "<!--c-->"};
    // A fixed seed gives the same lists on a repeated run, so a list that fails can be looked at
    // again; the failure message prints it.
    QRandomGenerator random(20261217);
    int plain = 0;
    for (int round = 0; round < 400; ++round) {
        QByteArray list = random.bounded(8) ? "<l>" : "<l >\n";
        // Between none and three entries, with none to four attributes in each, so empty lists and
        // entries without an id occur as well.
        const int count = random.bounded(4);
        for (int i = 0; i < count; ++i) {
            list += "<u";
            const int attributes = random.bounded(5);
            for (int a = 0; a < attributes; ++a) {
                const char quote = random.bounded(3) ? '"' : '\'';
                QByteArray value = values.at(random.bounded(values.size()));
                // A quote of the kind that encloses the value would end it early, so it is
                // exchanged for an entity: the value ' inside single quotes becomes '&amp;'.
                if (value.contains(quote))
                    value.replace(quote, "&amp;");
                list += ' ' + names.at(random.bounded(names.size())) + (random.bounded(4) ? "=" : " = ") + quote
                    + value + quote;
            }
            const QByteArray inside = insides.at(random.bounded(insides.size()));
            // An entry with nothing in it is closed in its own tag about half of the time and by
            // an end tag otherwise, so that both spellings are tried.
            list += inside.isEmpty() && random.bounded(2) ? QByteArray("/>") : ">" + inside + "</u>";
            if (random.bounded(3) == 0)
                list += "\n ";
        }
        list += "</l>";
        QVector<UserListEntry> scanned;
        QVector<UserListEntry> byReader;
        int leftOut = 0;
        const bool scannedIt = UserListScanner::scan(list, FieldBounds::People, &scanned, &leftOut);
        // Adds one for each list the scan accepted. The total is checked after the loop: if the
        // scan declined nearly everything, the comparison within the loop would hardly ever run
        // and the test would pass without showing much.
        plain += scannedIt;
        const bool readable = ProfileReader::parseUserListByReader(list, &byReader);
        // Only this direction is demanded, as the scan may decline a list that the reader can
        // read.
        QVERIFY2(!scannedIt || readable, list.constData());
        if (scannedIt)
            QVERIFY2(described(scanned) == described(byReader), list.constData());
        bool appliable = false;
        QVERIFY2(described(applied(list, &appliable)) == described(byReader), list.constData());
        QVERIFY2(appliable == readable, list.constData());
    }
    // Most rounds hold something the scan leaves to the reader, but not all.
    QVERIFY2(plain > 20, qPrintable(QString::number(plain)));
}

// Each row is one damaged or oversized entry, which the test puts between two ordinary people. An
// empty expected row means that the person must not be stored.
void TestDirectoryPackets::hostileUserListEntries_data()
{
    QTest::addColumn<QByteArray>("attributes"); // of the entry between Ann and Cy
    QTest::addColumn<QStringList>("row");       // its Name, Position and Email; empty: left out
    QTest::addColumn<int>("padding");           // entries more, so the list is read apart
    QTest::addColumn<int>("warnings");
    // U+0301, the combining acute accent, 5000 times; it sits on one letter in the last row, where
    // four of them are kept.
    const QByteArray marks = QString(5000, QChar(0x0301)).toUtf8();
    // The literal is split after \x01 because the b behind it is a hexadecimal digit: written in
    // one piece, \x01b would be a single character. The control character is dropped from the
    // name, which leaves "Bob".
    QTest::newRow("control character in a name")
        << QByteArray("s1=\"8\" s2=\"Bo\x01" "b\" s11=\"Clerk\" s10=\"b@x\"") << QStringList{"Bob", "Clerk", "b@x"} << 0 << 1;
    // The zero byte is added as a character of its own, because a C string literal turned into a
    // QByteArray would end at it.
    QTest::newRow("NUL in a position")
        << QByteArray("s1=\"8\" s2=\"Bob\" s11=\"Cl") + '\0' + "erk\" s10=\"b@x\"" << QStringList{"Bob", "Clerk", "b@x"} << 0 << 1;
    // The bytes themselves are harmless text here; the character that XML does not allow appears
    // only when the reference is resolved.
    QTest::newRow("reference to a control character in an e-mail")
        << QByteArray("s1=\"8\" s2=\"Bob\" s11=\"Clerk\" s10=\"b&#31;@x\"") << QStringList{"Bob", "Clerk", "b@x"} << 0 << 1;
    // 0xE9 would begin a longer UTF-8 sequence, but a quote follows it, so the byte stands for no
    // character.
    QTest::newRow("byte that is no UTF-8")
        << QByteArray("s1=\"8\" s2=\"Bob\xE9\" s11=\"Clerk\" s10=\"b@x\"") << QStringList{"Bob", "Clerk", "b@x"} << 0 << 1;
    // A changed id could name somebody else, so the entry is left out instead of cleaned as a name
    // would be.
    QTest::newRow("control character in the id")
        << QByteArray("s1=\"8\x01\" s2=\"Bob\"") << QStringList{} << 0 << 1;
    // The same damage as in the first row with 2000 more entries, since a long list takes the
    // route that reads it apart from the main thread. One line in the log is expected there too.
    QTest::newRow("control character, list read apart")
        << QByteArray("s1=\"8\" s2=\"Bo\x01" "b\" s11=\"Clerk\" s10=\"b@x\"") << QStringList{"Bob", "Clerk", "b@x"} << 2000 << 1;
    // Text that is too long is cut to FieldBounds::Name without a warning. The fields that follow
    // it in the entry must still arrive.
    QTest::newRow("1 MB name") << "s1=\"8\" s2=\"" + QByteArray(1 << 20, 'b') + "\" s11=\"Clerk\" s10=\"b@x\""
                               << QStringList{QString(FieldBounds::Name, QLatin1Char('b')), "Clerk", "b@x"} << 0 << 0;
    // U+202E and U+202C change the direction in which text is shown. Both are removed, the words
    // between them stay, and nothing is logged.
    QTest::newRow("direction override") << QStringLiteral("s1=\"8\" s2=\"\u202Eevil\u202C Bob\" s11=\"Clerk\" s10=\"b@x\"").toUtf8()
                                        << QStringList{"evil Bob", "Clerk", "b@x"} << 0 << 0;
    QTest::newRow("5,000 combining marks") << "s1=\"8\" s2=\"B" + marks + "\" s11=\"Clerk\" s10=\"b@x\""
                                           << QStringList{QStringLiteral("B\u0301\u0301\u0301\u0301"), "Clerk", "b@x"} << 0 << 0;
}

// One hostile entry in a user list: every other person keeps what the list
// brings, the entry is cleaned or left out, and the list logs it once.
void TestDirectoryPackets::hostileUserListEntries()
{
    QFETCH(QByteArray, attributes);
    QFETCH(QStringList, row);
    QFETCH(int, padding);
    QFETCH(int, warnings);
    DirectoryFixture fixture;
    DataManager *manager = fixture.manager.get();
    QSignalSpy applied(manager, &DataManager::userListApplied);
    // The damaged entry stands between Ann and Cy, so the test sees whether the people before it
    // and after it are both kept.
    QByteArray list = "<l><u s1=\"7\" s2=\"Ann\" s11=\"Head\" s10=\"a@x\"/><u " + attributes + "/>";
    for (int i = 0; i < padding; ++i)
        list += "<u s1=\"p" + QByteArray::number(i) + "\" s2=\"Person\" s11=\"Clerk\"/>";
    list += "<u s1=\"9\" s2=\"Cy\" s11=\"Tail\" s10=\"c@x\"/></l>";
    // Has to exist before the delivery, as a short list may be read, and its warning logged,
    // within that call.
    LoggedWarnings logged;
    deliver(manager, packet(816, {"1", "3", "sync-1"}, list));
    QTRY_COMPARE(applied.count(), 1);

    // Gives one text per row found, its columns joined by '|'. A person who was left out gives an
    // empty list, which is different from a row with empty columns.
    const auto columns = [](const QString &id) {
        return tableRows(QStringLiteral("SELECT Name, Position, Email FROM vel_User WHERE User_ID = '%1'").arg(id));
    };
    QCOMPARE(columns("7"), QStringList{"Ann|Head|a@x"});
    QCOMPARE(columns("9"), QStringList{"Cy|Tail|c@x"});
    QCOMPARE(columns("8"), row.isEmpty() ? QStringList() : QStringList{row.join('|')});
    if (!row.isEmpty())
        QCOMPARE(manager->getPersonData("8")->name(), row.first());
    // One line for the whole list, however many characters were replaced in it; the rows with
    // expected warnings 0 must log none.
    const QStringList lines = logged.containing("user list");
    QCOMPARE(lines.size(), warnings);
    // Counts and an id, never the names or numbers.
    for (const QString &line : lines)
        QVERIFY2(!line.contains("Bo") && !line.contains("Clerk") && !line.contains("b@"), qPrintable(line));
}

// Profiles that arrive while a large list is still being applied are newer
// than its rows: their fields win, the list fills in the rest.
void TestDirectoryPackets::profileNewerThanListWins()
{
    // The packets below are sent without returning to the event loop, so they all reach the
    // manager while the first list still waits. The order of arrival, not the order of applying,
    // must decide each field.
    DirectoryFixture fixture;
    DataManager *manager = fixture.manager.get();
    // Gives the own user a record; the chosen picture further down is stored on it.
    manager->resetOwnNode(QStringLiteral("me"), QStringLiteral("Me"));
    QSignalSpy applied(manager, &DataManager::userListApplied);
    const int count = 3000;
    QByteArray large = "<l>";
    for (int i = 0; i < count; ++i)
        large += QStringLiteral("<u s1=\"p%1\" s2=\"Person %1\" s11=\"Clerk\" s10=\"p%1@old\"/>").arg(i).toUtf8();
    // The list also brings the own user with an older picture, and this entry must not replace the
    // one chosen meanwhile. It makes 3001 people, the number the packet states.
    large += "<u s1=\"me\" s2=\"Me\" s5=\"old.png\"/></l>";
    deliver(manager, packet(816, {"1", "3001", "sync-1"}, large));
    // Makes sure that the list is still unapplied. Had it gone through at once, the packets below
    // would win simply by coming later, and the test would show nothing.
    QVERIFY(manager->findPersonData(QStringLiteral("p2999")) == nullptr
            || manager->findPersonData(QStringLiteral("p2999"))->name().isEmpty());

    // A full profile, a change of some fields, and a change of someone the
    // client has no record of yet.
    deliver(manager, packet(205, {QStringLiteral("p5")}, "<r><i s1=\"NAME\">Newer</i><i s1=\"EMAIL\">p5@new</i></r>"));
    // The two changes name people who stand in the list but have not been applied. Normally a
    // change for a user without a record is dropped, as profileChanges checks; here it is kept for
    // the list's row.
    deliver(manager, packet(206, {QStringLiteral("p2999")}, "<r><i s1=\"JOB\">Boss</i></r>"));
    deliver(manager, packet(807, {QStringLiteral("p2000")}, "<r><i s1=\"JOB\">Chief</i></r>"));
    // The user takes a picture meanwhile.
    QImage chosen(8, 8, QImage::Format_ARGB32);
    chosen.fill(Qt::red);
    manager->keepChosenPicture(manager->findPersonData(QStringLiteral("me")), QStringLiteral("new.png"), chosen);
    // A second list behind the first is older than both as well.
    deliver(manager, packet(816, {"0", "1", "sync-2"}, "<l><u s1=\"p5\" s2=\"Oldest\" s10=\"p5@older\"/></l>"));
    // Newer than the second list, so this name beats "Oldest". It brings no e-mail, so for that
    // field the second list remains the newest source.
    deliver(manager, packet(205, {QStringLiteral("p5")}, "<r><i s1=\"NAME\">Newest</i></r>"));

    QTRY_COMPARE_WITH_TIMEOUT(applied.count(), 2, scaledMsecs(30000));
    // The person received four things in this order: the first list, a profile with name and
    // e-mail, the second list with both, and a profile with a name. The last one to carry a field
    // wins it, so the name is "Newest", the e-mail "p5@older", and the position "Clerk" from the
    // first list.
    const PersonData *p5 = manager->findPersonData(QStringLiteral("p5"));
    QCOMPARE(p5->name(), QStringLiteral("Newest"));
    // The second list came after the first profile.
    QCOMPARE(column(QStringLiteral("p5"), "Email"), QStringLiteral("p5@older"));
    QCOMPARE(column(QStringLiteral("p5"), "Position"), QStringLiteral("Clerk"));
    QCOMPARE(column(QStringLiteral("p2999"), "Position"), QStringLiteral("Boss"));
    // The change carried just the job, so the name still has to come from the list.
    QCOMPARE(manager->getPersonData(QStringLiteral("p2999"))->name(), QStringLiteral("Person 2999"));
    QCOMPARE(column(QStringLiteral("p2000"), "Position"), QStringLiteral("Chief"));
    // Somebody no packet touched: the list's row is stored as it came.
    QCOMPARE(column(QStringLiteral("p1"), "Position"), QStringLiteral("Clerk"));
    // The path and the picture itself are checked separately, as the list could spoil either one.
    QCOMPARE(column(QStringLiteral("me"), "Head"), QStringLiteral("new.png"));
    QCOMPARE(manager->findPersonData(QStringLiteral("me"))->image().pixelColor(0, 0), QColor(Qt::red));

    // Once no list waits, nothing is applied again.
    deliver(manager, packet(816, {"0", "1", "sync-3"}, "<l><u s1=\"p5\" s2=\"Listed\"/></l>"));
    // Compared without waiting, since a short list with nothing ahead of it is applied within the
    // delivery. The name kept from the profile must not be held against this newer list.
    QCOMPARE(p5->name(), QStringLiteral("Listed"));
}

// Runs the rule over the packets that carry contact fields. The mask is a sum of bits: the rows
// show 5 for mobile and e-mail and 8 for the room, and the own user sees everything even at 0.
void TestDirectoryPackets::viewRule_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("user");
    QTest::addColumn<int>("viewMask");
    QTest::addColumn<QStringList>("stored"); // Mobile, Tel, Email, Address

    const QStringList real{"m", "t", "e", "r"};
    const QStringList hidden{Hidden, Hidden, Hidden, Hidden};
    QTest::newRow("user list, other") << int(Command::UserList) << "7" << 0 << hidden;
    QTest::newRow("user list, own") << int(Command::UserList) << "me" << 0 << real;
    QTest::newRow("user list, mobile and e-mail") << int(Command::UserList) << "7" << 5 << QStringList{"m", Hidden, "e", Hidden};
    QTest::newRow("profile, other") << int(Command::GetUserInfo) << "7" << 0 << hidden;
    QTest::newRow("profile, own") << int(Command::GetUserInfo) << "me" << 0 << real;
    QTest::newRow("profile, room only") << int(Command::GetUserInfo) << "7" << 8 << QStringList{Hidden, Hidden, Hidden, "r"};
    QTest::newRow("206, other") << int(Command::SetUserInfo) << "7" << 0 << hidden;
    QTest::newRow("206, own") << int(Command::SetUserInfo) << "me" << 0 << real;
    // The one packet here that stores another user's real values although the mask is 0.
    QTest::newRow("807 hides nothing") << int(Command::UserModified) << "7" << 0 << real;
}

// Sends the same field values by whichever packet the row names and compares what is stored, not
// what is shown.
void TestDirectoryPackets::viewRule()
{
    QFETCH(int, command);
    QFETCH(QString, user);
    QFETCH(int, viewMask);
    QFETCH(QStringList, stored);

    DirectoryFixture fixture;
    DataManager *manager = fixture.manager.get();
    manager->resetOwnNode(QStringLiteral("me"), QStringLiteral("Me"));
    // Has to come before the packet, because the rule is applied to the values on their way into
    // the row.
    manager->parseRoleaceXml(QStringLiteral("<r><g><i s1=\"profile_view\" s2=\"%1\" s3=\"0\"/></g></r>").arg(viewMask));
    // The user gets a stored row and, through the node below, a record. A 206 or 807 for somebody
    // without a record would change nothing.
    QVERIFY(DirectoryFixture::insertUser(user, QStringLiteral("U")));
    PersonNode node(user, nullptr, *manager);

    // A user list carries the fields as numbered attributes, the other three packets as named
    // items. The letters are the same in both, so one expected list serves for all.
    if (Command(command) == Command::UserList) {
        deliver(manager, packet(816, {}, QStringLiteral("<l><u s1=\"%1\" s2=\"U\" s8=\"m\" s7=\"t\" s10=\"e\" "
                                                        "s12=\"r\" s11=\"j\"/></l>").arg(user).toUtf8()));
    } else {
        const QByteArray items = "<r><i s1=\"MOBILE\">m</i><i s1=\"OPHONE\">t</i><i s1=\"EMAIL\">e</i>"
                                 "<i s1=\"ROOMNUM\">r</i><i s1=\"JOB\">j</i></r>";
        deliver(manager, packet(quint16(command), {user}, items));
    }
    QCOMPARE(contactColumns(user), stored);
    // The position is outside the rule, so it shows that the packet was taken in, even when the
    // four contact fields are hidden.
    QCOMPARE(column(user, "Position"), QStringLiteral("j"));
}

// Checks a full profile item by item: what is stored, what is announced, and which items are
// passed over. Then come a document without items, an empty body, and a user not met before.
void TestDirectoryPackets::profileDocument()
{
    DirectoryFixture fixture;
    DataManager *manager = fixture.manager.get();
    QVERIFY(DirectoryFixture::insertUser(QStringLiteral("7"), QStringLiteral("Ann")));
    PersonNode node(QStringLiteral("7"), nullptr, *manager);
    QSignalSpy changed(node.personData(), &PersonData::dataChanged);

    // The document holds traps on purpose: an element with another tag that must not set the
    // position, an e-mail given twice, texts escaped twice, and a picture, which this packet does
    // not store.
    deliver(manager, packet(205, {QStringLiteral("7")},
                            "<r><i s1=\"NAME\">Anne</i><i s1=\"EMAIL\">a@x</i><x s1=\"JOB\">no</x>"
                            "<i s1=\"EMAIL\">b@x</i><i s1=\"NOTE\">a &amp;lt; b &gt; c</i>"
                            "<i s1=\"JOB\">R&amp;amp;D</i><i s1=\"BIRTHDAY\">631152000000000</i>"
                            "<i s1=\"SEX\">1</i><i s1=\"PIC\">/x.png</i></r>"));
    // One role for each item taken, in document order: name, e-mail, e-mail again, note, job,
    // birthday, sex. The element with the other tag and the picture announce nothing.
    QCOMPARE(rolesOf(changed), (QVector<int>{0, DetailsChangedRole, DetailsChangedRole, NoteRole,
                                             DetailsChangedRole, DetailsChangedRole, DetailsChangedRole}));
    QCOMPARE(node.name(), QStringLiteral("Anne"));
    // Of two items with the same name, the later one stays.
    QCOMPARE(column(QStringLiteral("7"), "Email"), QStringLiteral("b@x"));
    // Decoded once, by the parser.
    QCOMPARE(node.note(), QStringLiteral("a &lt; b > c"));
    QCOMPARE(column(QStringLiteral("7"), "Position"), QStringLiteral("R&amp;D"));
    QCOMPARE(column(QStringLiteral("7"), "Birthday"), QStringLiteral("1990-01-01 00:00:00"));
    QCOMPARE(column(QStringLiteral("7"), "Sex"), QStringLiteral("1"));
    QCOMPARE(column(QStringLiteral("7"), "Head"), QString());
    // The name is no column of the profile.
    QCOMPARE(column(QStringLiteral("7"), "Name"), QStringLiteral("Ann"));

    // No fields: an empty announcement and no write.
    changed.clear();
    // There is a document but nothing in it to apply, so the signal comes once with an empty role
    // list; this is why the count is checked beside the roles.
    deliver(manager, packet(205, {QStringLiteral("7")}, "<r><x/></r>"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(rolesOf(changed), QVector<int>());
    // An empty body is no document.
    deliver(manager, packet(205, {QStringLiteral("7")}));
    // The count is still 1 from the document before: an empty body announces nothing.
    QCOMPARE(changed.count(), 1);

    // A user without a record gets one, kept by the manager for later lists.
    deliver(manager, packet(205, {QStringLiteral("20")}, "<r><i s1=\"NAME\">Zed</i></r>"));
    PersonData *zed = manager->findPersonData(QStringLiteral("20"));
    QVERIFY(zed);
    QCOMPARE(zed->name(), QStringLiteral("Zed"));
    QVERIFY(!zed->parent());
    // A node made afterwards has to find the record the profile created. A second record for the
    // same user would miss later changes.
    PersonNode shown(QStringLiteral("20"), nullptr, *manager);
    QCOMPARE(shown.personData(), zed);
}

// Changes, unlike full profiles, concern users the client already holds. Covers 206 and 807, which
// differ in the picture, then a path that is too long and a user without a record.
void TestDirectoryPackets::profileChanges()
{
    DirectoryFixture fixture;
    DataManager *manager = fixture.manager.get();
    QVERIFY(DirectoryFixture::insertUser(QStringLiteral("7"), QStringLiteral("Ann")));
    PersonNode node(QStringLiteral("7"), nullptr, *manager);
    QSignalSpy changed(node.personData(), &PersonData::dataChanged);

    deliver(manager, packet(206, {QStringLiteral("7")},
                            "<u><i s1=\"NOTE\">busy</i><i s1=\"ROOMNUM\">B-2</i><i s1=\"PIC\">/p.png</i></u>"));
    // Role 0 comes first although the document brings no name, then one role per item taken; the
    // picture in a 206 adds none.
    QCOMPARE(rolesOf(changed), (QVector<int>{0, NoteRole, DetailsChangedRole}));
    QCOMPARE(node.note(), QStringLiteral("busy"));
    QCOMPARE(column(QStringLiteral("7"), "Address"), QStringLiteral("B-2"));
    // Only 807 carries a picture.
    QCOMPARE(column(QStringLiteral("7"), "Head"), QString());

    changed.clear();
    deliver(manager, packet(807, {QStringLiteral("7")}, "<u><i s1=\"PIC\">/upload/head/7.png</i></u>"));
    QCOMPARE(column(QStringLiteral("7"), "Head"), QStringLiteral("/upload/head/7.png"));
    // A change with just a picture is still announced, once and without roles.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(rolesOf(changed), QVector<int>());

    // A picture path past its bound is refused whole, the field after it taken.
    deliver(manager, packet(807, {QStringLiteral("7")},
                            QStringLiteral("<u><i s1=\"PIC\">/%1.png</i><i s1=\"JOB\">Lead</i></u>")
                                .arg(QString(1 << 20, QLatin1Char('p')))
                                .toUtf8()));
    // The path is not cut as a name would be, since a shortened path would point to another file
    // or to none; the earlier one stays.
    QCOMPARE(column(QStringLiteral("7"), "Head"), QStringLiteral("/upload/head/7.png"));
    QCOMPARE(column(QStringLiteral("7"), "Position"), QStringLiteral("Lead"));

    // Nobody holds a record for the user: nothing happens, no transaction
    // is left open.
    deliver(manager, packet(807, {QStringLiteral("99")}, "<u><i s1=\"JOB\">x</i></u>"));
    deliver(manager, packet(206, {QStringLiteral("99")}, "<u><i s1=\"JOB\">x</i></u>"));
    QVERIFY(!manager->findPersonData(QStringLiteral("99")));
    // A new transaction can be opened, which shows that the two packets left none behind. The
    // commit ends it again before the fixture goes.
    QVERIFY(manager->dbtransaction());
    QVERIFY(manager->dbcommit());
}

// The value is a count of microseconds since 1970: 631152000000000 is 631152000 seconds, the first
// moment of 1990 in UTC. The text names the day at the server's zone, eight hours ahead, with the
// time set to midnight.
void TestDirectoryPackets::birthday_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<QString>("text");

    // An empty value and one that is no number both end as the 1970 date and not as an empty text.
    QTest::newRow("empty") << "" << false << "1970-01-01 00:00:00";
    QTest::newRow("not a number") << "soon" << false << "1970-01-01 00:00:00";
    QTest::newRow("1990 at midnight UTC") << "631152000000000" << false << "1990-01-01 00:00:00";
    // 20:00 UTC plus eight hours is the next day.
    QTest::newRow("late evening") << "631224000000000" << false << "1990-01-02 00:00:00";
    // The server's zone, not the reader's language, decides the day.
    QTest::newRow("late evening, Chinese") << "631224000000000" << true << "1990-01-02 00:00:00";
}

void TestDirectoryPackets::birthday()
{
    QFETCH(QString, value);
    QFETCH(bool, chinese);
    QFETCH(QString, text);

    if (chinese)
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    const QString result = DataManager::birthdayText(value);
    // Put back before the comparison, because QCOMPARE leaves the function when it fails and the
    // Chinese default would then stay for the tests after it.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(result, text);
}

// Sends the packets that change an existing group, one after another, to a single record. Later
// checks build on earlier ones: the description set first must outlast a reply without one.
void TestDirectoryPackets::groupPackets()
{
    DirectoryFixture fixture;
    DataManager *manager = fixture.manager.get();
    // The node keeps a record for g1 in the group manager, the one the packets below are meant to
    // find by its id.
    GroupNode node(0, QStringLiteral("Group"), QStringLiteral("g1"), nullptr, manager->groupManager());
    GroupData *group = node.groupData();
    QSignalSpy changed(group, &GroupData::dataChanged);

    // A short reply reads its missing fields as empty.
    deliver(manager, packet(405, {QStringLiteral("g1")}));
    QCOMPARE(group->memberCount(), 0);
    // The letters only fill places. The parameter at position 4, counted from 0, becomes the
    // second number and the one at 6 the member count, while the description travels as a
    // property.
    deliver(manager, packet(405, {"g1", "a", "b", "c", "7", "e", "12"}, QByteArray(), {{"desc", "About"}}));
    QCOMPARE(group->memberCount(), 12);
    QCOMPARE(group->secondNumber(), 7);
    QCOMPARE(group->description(), QStringLiteral("About"));
    QCOMPARE(rolesOf(changed).last(), DetailsChangedRole);
    // Without a description the old one stays.
    deliver(manager, packet(405, {"g1", "a", "b", "c", "8", "e", "13"}));
    QCOMPARE(group->description(), QStringLiteral("About"));
    QCOMPARE(group->memberCount(), 13);

    deliver(manager, packet(414, {QStringLiteral("g1")}, QByteArray(), {{"notice", "Friday"}}));
    QCOMPARE(group->notice(), QStringLiteral("Friday"));
    QCOMPARE(rolesOf(changed).last(), NoteRole);

    deliver(manager, packet(803, {"EGT", "g1", "x", "u9", "s9", "Nine"}));
    QCOMPARE(group->ownerId(), QStringLiteral("u9"));
    QCOMPARE(group->ownerSiteId(), QStringLiteral("s9"));
    QCOMPARE(group->ownerName(), QStringLiteral("Nine"));
    // The same event for another group: the owner of g1 must not change.
    deliver(manager, packet(803, {"EGT", "g2", "x", "u8", "s8", "Eight"}));
    QCOMPARE(group->ownerId(), QStringLiteral("u9"));

    changed.clear();
    deliver(manager, packet(803, {"EGM", "g1", "Renamed"}));
    QCOMPARE(group->name(), QStringLiteral("Renamed"));
    QCOMPARE(rolesOf(changed), QVector<int>{0});
    deliver(manager, packet(403, {"g1", "Again"}));
    QCOMPARE(group->name(), QStringLiteral("Again"));
    // An event that is not about the name leaves it alone.
    deliver(manager, packet(803, {"ERA", "g1"}));
    QCOMPARE(group->name(), QStringLiteral("Again"));

    QSignalSpy deleted(group, &GroupData::sgnDeleteFlag);
    deliver(manager, packet(404, {QStringLiteral("g1")}));
    QCOMPARE(deleted.count(), 1);
    // Deleting marks the record and sends a signal, but the record itself is still there, as the
    // node goes on using it.
    QVERIFY(group->deleteFlag());
}

// The kind decides which signal tells the interface: 0 and 1 count as groups, 2 as a discussion,
// and another value such as 5 sends neither.
void TestDirectoryPackets::groupCreated_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("groups");
    QTest::addColumn<int>("discussions");

    QTest::newRow("group") << 0 << 1 << 0;
    QTest::newRow("team") << 1 << 1 << 0;
    QTest::newRow("discussion") << 2 << 0 << 1;
    QTest::newRow("kind 5") << 5 << 0 << 0;
}

void TestDirectoryPackets::groupCreated()
{
    QFETCH(int, kind);
    QFETCH(int, groups);
    QFETCH(int, discussions);

    DirectoryFixture fixture;
    DataManager *manager = fixture.manager.get();
    QSignalSpy group(manager, &DataManager::sgnCreateGroupFinished);
    QSignalSpy discussion(manager, &DataManager::sgnCreateDiscussionFinished);
    // The kind comes first, followed by name, id and the time of creation.
    deliver(manager, packet(401, {QString::number(kind), "Name", "g5", "1700000000000000"}));
    QCOMPARE(group.count(), groups);
    QCOMPARE(discussion.count(), discussions);
}

// Whichever packet names a group, every view shows the name on one line
// and in the order it was written.
void TestDirectoryPackets::groupNamesShowOnOneLine_data()
{
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("shown");

    QTest::newRow("plain") << "Sales" << "Sales";
    QTest::newRow("chinese") << "研发部2组" << "研发部2组";
    QTest::newRow("line feed") << "Two\nlines" << "Two lines";
    QTest::newRow("carriage return and line feed") << "Two\r\nlines" << "Two lines";
    // A run of line breaks becomes one space. The name is not trimmed, so the break at the end
    // leaves a space there.
    QTest::newRow("blank lines") << "A\n\n\nB\n" << "A B ";
    QTest::newRow("unicode line and paragraph separators")
        << QString::fromUtf8("A\u2028B\u2029C\u0085D") << "A B C D";
    QTest::newRow("right-to-left override") << QString::fromUtf8("Team \u202Emoc.exe") << "Team moc.exe";
    QTest::newRow("every direction control")
        << QString::fromUtf8("\u200Fa\u202Ab\u202Bc\u202Cd\u202De\u2066f\u2067g\u2068h\u2069i\u200E\u061C")
        << "abcdefghi";
    QTest::newRow("tab stays") << "a\tb" << "a\tb";
    // "Team" 262,144 times is 1,048,576 characters, and the name is cut to FieldBounds::GroupName
    // wherever it comes from.
    const QString huge = QStringLiteral("Team").repeated(1 << 18);
    QTest::newRow("1 MB") << huge << huge.left(FieldBounds::GroupName);
    // The emoji takes two UTF-16 units, so behind GroupName - 1 letters it ends one past the
    // bound. A plain cut would keep its first half; the whole character is dropped instead.
    const QString pair = QString(FieldBounds::GroupName - 1, QLatin1Char('a'));
    QTest::newRow("never half a character") << pair + QString::fromUtf8("\U0001F600") << pair;
}

void TestDirectoryPackets::groupNamesShowOnOneLine()
{
    QFETCH(QString, sent);
    QFETCH(QString, shown);

    DirectoryFixture fixture;
    DataManager *manager = fixture.manager.get();
    GroupManager *groups = manager->groupManager();
    // The name is written with a numeric reference for everything but ASCII letters and digits, so
    // a line feed travels as &#10;. Written directly into the attribute, it would become a space
    // in the XML parser and the code under test would not see it.
    QString escaped;
    for (const QChar c : sent)
        escaped += c.unicode() < 128 && c.isLetterOrNumber() ? QString(c) : QStringLiteral("&#%1;").arg(c.unicode());
    deliver(manager, packet(400, {}, QStringLiteral("<l><g s1=\"g1\" s2=\"%1\" n3=\"0\"/></l>").arg(escaped).toUtf8()));
    // A long list is read on a worker thread.
    QTRY_VERIFY(!groups->isLoading());
    QVERIFY(groups->groupData("g1"));
    QCOMPARE(groups->groupData("g1")->name(), shown);
    // The list's single group is the first child of the second top-level row. This checks the text
    // a view gets and not just the record.
    QCOMPARE(groups->model()->index(0, 0, groups->model()->index(1, 0)).data().toString(), shown);

    // The name is set to "x" first, so that the next check cannot pass on the name left by the
    // packet before.
    deliver(manager, packet(403, {"g1", "x"}));
    deliver(manager, packet(403, {"g1", sent}));
    QCOMPARE(groups->groupData("g1")->name(), shown);
    deliver(manager, packet(803, {"EGM", "g1", "x"}));
    deliver(manager, packet(803, {"EGM", "g1", sent}));
    QCOMPARE(groups->groupData("g1")->name(), shown);
    // Two more ways a name arrives, both for groups not known yet: a group the user has created,
    // and one reported by an event.
    deliver(manager, packet(401, {"2", sent, "g2", "1700000000000000"}));
    QCOMPARE(groups->groupData("g2")->name(), shown);
    deliver(manager, packet(803, {"NUA", "g3", sent, "1700000000000000", "u9", "s9", "Nine"}, QByteArray(),
                            {{"type", "2"}}));
    QCOMPARE(groups->groupData("g3")->name(), shown);
}

// The commands differ in how they read a list of ids split by semicolons, so most appear both with
// a separator after the last id and without. Folder f1 starts with u1 and u2, and f2 starts empty.
void TestDirectoryPackets::contactPackets_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("line");
    QTest::addColumn<Properties>("properties");
    QTest::addColumn<QString>("requestFolder"); // "-": no request
    QTest::addColumn<QStringList>("first");      // members of f1 afterwards
    QTest::addColumn<QStringList>("second");     // members of f2 afterwards

    const QStringList start{"u1", "u2"};
    const Properties f1{{"groupid", "f1"}};
    const Properties none;
    // Four pieces, each ended by a semicolon: the first half are the ids, the second half their
    // names in the same order.
    QTest::newRow("501 ids and names, each ended") << 501 << "u3;u4;Three;Four;" << f1 << "-"
                                                   << QStringList{"u1", "u2", "u3", "u4"} << QStringList();
    // Without the final semicolon the two ids do not pass as ids with names, and nobody is added.
    QTest::newRow("501 two ids, one separator") << int(Command::ContactAdd) << "u3;u4" << f1 << "-" << start << QStringList();
    QTest::newRow("502 each ended") << int(Command::ContactRemove) << "u1;u2;" << f1 << "-" << QStringList() << QStringList();
    // Only what stands before a semicolon counts, so u1 goes and u2 stays.
    QTest::newRow("502 one separator") << int(Command::ContactRemove) << "u1;u2" << f1 << "-" << QStringList{"u2"} << QStringList();
    // This command splits the text differently: the last id counts without a semicolon behind it,
    // so both contacts move.
    QTest::newRow("506 one separator") << int(Command::ContactMove) << "u1;u2" << Properties{{"oldgroupid", "f1"}, {"newgroupid", "f2"}}
                                       << "-" << QStringList() << start;
    QTest::newRow("506 each ended") << int(Command::ContactMove) << "u1;u2;" << Properties{{"oldgroupid", "f1"}, {"newgroupid", "f2"}}
                                    << "-" << QStringList() << QStringList{"u1", "u2", ""};
    // The packet names f2, but the contact leaves f1: the folder is taken from the request this
    // reply answers.
    QTest::newRow("510 folder of the request") << int(Command::ContactRemoveNamed) << "u2" << Properties{{"groupid", "f2"}} << "f1"
                                               << QStringList{"u1"} << QStringList();
    // The packet's own folder property does not stand in for the request, so without one nothing
    // is removed.
    QTest::newRow("510 without request") << int(Command::ContactRemoveNamed) << "u2" << f1 << "-" << start << QStringList();
    // The contact is added only when the result is 0 and the answer's status is 0. The two rows
    // below change one of these each, and f2 stays empty.
    QTest::newRow("508 accepted") << int(Command::FriendAnswer) << "0 u5 Five" << Properties{{"replystatus", "0"}, {"invitedgroupid", "f2"}}
                                  << "-" << start << QStringList{"u5"};
    QTest::newRow("508 refused") << int(Command::FriendAnswer) << "0 u5 Five" << Properties{{"replystatus", "1"}, {"invitedgroupid", "f2"}}
                                 << "-" << start << QStringList();
    QTest::newRow("508 resend") << int(Command::FriendAnswer) << "220 u5 Five" << Properties{{"replystatus", "0"}, {"invitedgroupid", "f2"}}
                                << "-" << start << QStringList();
    QTest::newRow("819 accepted") << int(Command::Verification) << "NIVR x u6 Six" << Properties{{"replystatus", "0"}, {"groupid", "f2"}}
                                  << "-" << start << QStringList{"u6"};
    // The event names no folder, so the contact is looked for wherever it is filed.
    QTest::newRow("819 removed") << int(Command::Verification) << "NREM u2" << none << "-" << QStringList{"u1"} << QStringList();
    QTest::newRow("819 other event") << int(Command::Verification) << "XYZ u2" << none << "-" << start << QStringList();
    QTest::newRow("504 renames only") << int(Command::CategoryRename) << "f2 Renamed" << none << "-" << start << QStringList();
}

void TestDirectoryPackets::contactPackets()
{
    QFETCH(int, command);
    QFETCH(QString, line);
    QFETCH(Properties, properties);
    QFETCH(QString, requestFolder);
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);

    DirectoryFixture fixture;
    DataManager *manager = fixture.manager.get();
    ContactsManager *contacts = manager->contactsManager();
    // The folders are made by packets too: the name comes first and the id second.
    deliver(manager, packet(503, {"Work", "f1"}));
    deliver(manager, packet(503, {"Friends", "f2"}));
    contacts->addUser(QStringLiteral("f1"), QStringLiteral("u1"), QString());
    contacts->addUser(QStringLiteral("f1"), QStringLiteral("u2"), QString());

    Packet p{quint16(command)};
    // The line is split at spaces into parameters, so the semicolon lists above stay whole as a
    // single one.
    p.setParameters(line.split(QLatin1Char(' ')));
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        p.addProperty(it.key(), it.value());
    Packet request{quint16(command)};
    request.addProperty(QStringLiteral("groupid"), requestFolder);
    // The request is passed only for rows that name a folder for it. An empty name would still be
    // a request, hence the "-".
    manager->getPacket(&p, requestFolder == QLatin1String("-") ? nullptr : &request);

    // Both folders are compared in full and in order, so a contact that lands in the wrong folder
    // is noticed as well.
    QCOMPARE(contacts->members(QStringLiteral("f1")), first);
    QCOMPARE(contacts->members(QStringLiteral("f2")), second);
    if (Command(command) == Command::CategoryRename)
        QCOMPARE(contacts->folderName(QStringLiteral("f2")), QStringLiteral("Renamed"));
}

// The user's groups and contacts as the server lists them: one entry with a
// character XML cannot carry (a control character, a zero byte, a reference
// to one, a byte that is no UTF-8) costs only its own text, or the entry
// when its id is touched, a list longer than anyone keeps is cut, each with
// one line in the log, and the rows come a few per turn.
void TestDirectoryPackets::ownListsKeepWhatTheyCan_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("listed");
    QTest::addColumn<QString>("hostile"); // where the entry amid the list is touched; empty: none is
    QTest::addColumn<int>("kept");
    QTest::addColumn<QString>("warning");

    // Three full turns and one entry over, so the list cannot be finished in fewer than four
    // turns. The damaged entry is kept and counts as one more. Its three unusable characters stand
    // in the name and again in the description, which makes six.
    QTest::newRow("groups, hostile name") << 400 << 3 * GroupManager::RowsPerTurn + 1 << "name"
                                          << 3 * GroupManager::RowsPerTurn + 2
                                          << "6 characters XML cannot carry replaced, 1 entries cleaned (the first: GBAD), 0 left out";
    // The same three characters, now in the id: the entry is left out, so the count kept is the
    // count listed.
    QTest::newRow("groups, hostile id") << 400 << 3 * GroupManager::RowsPerTurn + 1 << "id"
                                        << 3 * GroupManager::RowsPerTurn + 1
                                        << "3 characters XML cannot carry replaced, 0 entries cleaned (the first: ), 1 left out";
    QTest::newRow("groups, id no UTF-8") << 400 << 3 * GroupManager::RowsPerTurn + 1 << "byte"
                                         << 3 * GroupManager::RowsPerTurn + 1
                                         << "1 characters XML cannot carry replaced, 0 entries cleaned (the first: ), 1 left out";
    // Longer than a piece the reader takes at a time, with no tag end in it.
    QTest::newRow("groups, long name of wide characters") << 400 << 3 * GroupManager::RowsPerTurn + 1 << "wide"
                                                          << 3 * GroupManager::RowsPerTurn + 2 << "";
    // Four groups more than are kept. What lies past the bound is cut, and the log says so once.
    QTest::newRow("groups, past the bound") << 400 << GroupManager::MaxGroups + 4 << "" << GroupManager::MaxGroups
                                            << "group list cut";
    // The folder is an entry of the list too.
    QTest::newRow("contacts, hostile id") << 500 << 3 * ContactsManager::RowsPerTurn + 1 << "id"
                                          << 3 * ContactsManager::RowsPerTurn + 1
                                          << "3 characters XML cannot carry replaced, 0 entries cleaned (the first: ), 1 left out";
    QTest::newRow("contacts, past the bound") << 500 << ContactsManager::MaxEntries + 4 << "" << ContactsManager::MaxEntries - 1
                                              << "contacts list cut";
}

void TestDirectoryPackets::ownListsKeepWhatTheyCan()
{
    QFETCH(int, command);
    QFETCH(int, listed);
    QFETCH(QString, hostile);
    QFETCH(int, kept);
    QFETCH(QString, warning);
    const bool groups = command == 400;
    DirectoryFixture fixture;
    DataManager *manager = fixture.manager.get();
    GroupManager *groupManager = manager->groupManager();
    ContactsManager *contacts = manager->contactsManager();

    // A zero byte, a control character and a reference to one, or a byte
    // that is no UTF-8.
    const QByteArray bad = hostile == QLatin1String("byte") ? QByteArray("Bad\xE9name")
                                                            : QByteArray("Bad\x01na", 6) + '\0' + QByteArray("me&#1;");
    // Each unusable character is replaced by U+FFFD here, and the text around it stays. The user
    // list differs: it drops such characters.
    const QString badText = QStringLiteral("Bad\uFFFDna\uFFFDme\uFFFD");
    QByteArray hostileEntry;
    // 100,000 characters of three bytes each, so 300,000 bytes within one attribute.
    const QString wide(100000, QChar(0x4E2D));
    if (hostile == QLatin1String("name"))
        hostileEntry = "<g s1=\"GBAD\" s2=\"" + bad + "\" n3=\"0\"><s15>" + bad + "</s15></g>";
    else if (hostile == QLatin1String("wide"))
        hostileEntry = "<g s1=\"GBAD\" s2=\"" + wide.toUtf8() + "\" n3=\"0\"/>";
    else if (!hostile.isEmpty())
        hostileEntry = groups ? "<g s1=\"" + bad + "\" s2=\"Bad\" n3=\"0\"/>" : "<u s1=\"" + bad + "\" s2=\"\" s3=\"F\"/>";
    QByteArray body = groups ? "<l>" : "<l><g s1=\"F\" s2=\"Friends\"/>";
    for (int i = 0; i < listed; ++i) {
        // The damaged entry goes between the first and the second ordinary one, so entries on both
        // sides of it must be kept.
        if (i == 1)
            body += hostileEntry;
        const QByteArray n = QByteArray::number(i);
        body += groups ? "<g s1=\"G" + n + "\" s2=\"Group " + n + "\" n3=\"0\"><s15>About</s15></g>"
                       : "<u s1=\"C" + n + "\" s2=\"\" s3=\"F\"/>";
    }
    body += "</l>";

    // Counts what a view would find at this moment. The contact folder does not exist until the
    // list has made it, which counts as no rows.
    const auto rows = [&] {
        if (groups)
            return groupManager->groupsFolder()->personCount();
        const DepNode *folder = contacts->categoryMap().value(QStringLiteral("F"), nullptr);
        return folder ? folder->personCount() : 0;
    };
    const int perTurn = groups ? GroupManager::RowsPerTurn : ContactsManager::RowsPerTurn;
    // Made before the delivery, so that it sees the rows grow from nothing.
    RowsPerTurn madePerTurn(rows);
    LoggedWarnings warnings;
    deliver(manager, packet(quint16(command), {}, body));
    // Records what the delivery itself put in, before the event loop takes its first turn.
    madePerTurn.take();
    QTRY_VERIFY_WITH_TIMEOUT(groups ? !groupManager->isLoading() : !contacts->isLoading(), 30000);
    const int most = madePerTurn.most();

    QCOMPARE(rows(), kept);
    // The largest growth within one turn stays within the manager's own limit, which keeps the
    // interface responding during a long list.
    QVERIFY2(most <= perTurn, qPrintable(QString::number(most)));
    // With no warning expected, any line that mentions a list would be one too many; otherwise the
    // exact text must appear once.
    QCOMPARE(warnings.containing(warning.isEmpty() ? QStringLiteral("list") : warning).size(), warning.isEmpty() ? 0 : 1);
    // Counts and an id, never a name.
    for (const QString &line : warnings.containing(QStringLiteral("list")))
        QVERIFY2(!line.contains(QStringLiteral("Bad")), qPrintable(line));
    if (groups) {
        // The table must agree with the records, including the groups that were cut or left out.
        QCOMPARE(queryValue(QStringLiteral("SELECT COUNT(*) FROM vel_Group")).toInt(), kept);
        if (hostile == QLatin1String("name")) {
            const GroupData *group = groupManager->groupData(QStringLiteral("GBAD"));
            QVERIFY(group);
            QCOMPARE(group->name(), badText);
            // Name and description were sent with the same bytes, so after cleaning they have to
            // be equal.
            QCOMPARE(group->description(), group->name());
        } else if (hostile == QLatin1String("wide")) {
            const GroupData *group = groupManager->groupData(QStringLiteral("GBAD"));
            QVERIFY(group);
            QCOMPARE(group->name(), wide.left(FieldBounds::GroupName));
        }
    }
    // An entry whose id is touched names nobody: no row, no record.
    if (hostile == QLatin1String("id") || hostile == QLatin1String("byte")) {
        // The id that the entry would have had if it had been cleaned like a name; nothing may be
        // stored under it.
        const QString id = hostile == QLatin1String("byte") ? QStringLiteral("Bad\uFFFDname") : badText;
        QVERIFY(!(groups ? groupManager->groupData(id) != nullptr : contacts->userMap().contains(id)));
        if (groups)
            QCOMPARE(queryValue(QStringLiteral("SELECT COUNT(*) FROM vel_Group WHERE Group_ID LIKE 'Bad%'")).toInt(), 0);
    }
    // The last listed is in unless the list was cut before it.
    const QString last = (groups ? QStringLiteral("G%1") : QStringLiteral("C%1")).arg(listed - 1);
    // The rows without a damaged entry are exactly those that go past the bound. There the last
    // one listed was cut, and in the others it must be present.
    QCOMPARE(groups ? groupManager->groupData(last) != nullptr : contacts->userMap().contains(last), !hostile.isEmpty());
}

// Pushes that touch an entry of a list still on its way. The ids ending in 2999 are the last of
// their list, so they are still to come when the push arrives.
void TestDirectoryPackets::pushesWhileOwnListsLoad_data()
{
    QTest::addColumn<int>("command");     // of the list
    QTest::addColumn<int>("push");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("laterTurn");  // else while the list is read apart
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("kept");

    QTest::newRow("contact added while read apart") << 500 << int(Command::ContactAdd) << "N1;New;" << false << "N1" << true;
    QTest::newRow("contact removed in a later turn") << 500 << int(Command::ContactRemove) << "C2999;" << true << "C2999"
                                                     << false;
    QTest::newRow("group deleted while read apart") << 400 << int(Command::GroupDelete) << "G2999" << false << "G2999"
                                                    << false;
    QTest::newRow("group deleted in a later turn") << 400 << int(Command::GroupDelete) << "G2999" << true << "G2999"
                                                   << false;
    QTest::newRow("group made while read apart") << 400 << int(Command::GroupEvent) << "EGC N1 New 1577836800000000 u9 s9 Nine"
                                                 << false << "N1" << true;
}

// What the server pushes while a long list of the user's own is still being
// applied is newer than the list: neither the list's reset nor its later
// turns undo it.
void TestDirectoryPackets::pushesWhileOwnListsLoad()
{
    QFETCH(int, command);
    QFETCH(int, push);
    QFETCH(QString, line);
    QFETCH(bool, laterTurn);
    QFETCH(QString, id);
    QFETCH(bool, kept);
    const bool groups = command == 400;
    DirectoryFixture fixture;
    DataManager *manager = fixture.manager.get();
    GroupManager *groupManager = manager->groupManager();
    ContactsManager *contacts = manager->contactsManager();
    // Whether the manager knows the entry now, asked before the push and again at the end.
    const auto listed = [&](const QString &entry) {
        return groups ? groupManager->groupData(entry) != nullptr : contacts->userMap().contains(entry);
    };
    const auto loading = [&] { return groups ? groupManager->isLoading() : contacts->isLoading(); };

    // The list before: the folder the push files into is there.
    deliver(manager, packet(500, {}, "<l><g s1=\"F\" s2=\"Friends\"/><u s1=\"OLD\" s2=\"\" s3=\"F\"/></l>"));
    QByteArray body = groups ? "<l>" : "<l><g s1=\"F\" s2=\"Friends\"/>";
    for (int i = 0; i < 3000; ++i) {
        const QByteArray n = QByteArray::number(i);
        body += groups ? "<g s1=\"G" + n + "\" s2=\"Group " + n + "\" n3=\"0\"/>" : "<u s1=\"C" + n + "\" s2=\"\" s3=\"F\"/>";
    }
    body += "</l>";
    // A list up to this size is read within the delivery. A larger one is read on another thread,
    // so the call returns with the list still loading, which the pushes below depend on.
    QVERIFY(body.size() > SlicedLoader::inlineParseBytes);

    // A check that fails inside the lambda below leaves only the lambda. The flag stays false
    // then, and the test itself notices after the wait.
    bool pushed = false;
    const auto pushNow = [&] {
        // Both must hold for the push to come at the right moment: the list is still loading, and
        // the entry has not been reached.
        QVERIFY(loading());
        QVERIFY(!listed(id));
        // A group event is split at spaces into its parameters; for the other pushes the whole
        // line is one parameter.
        const QStringList parameters = push == int(Command::GroupEvent) ? line.split(QLatin1Char(' ')) : QStringList{line};
    deliver(manager, packet(quint16(push), parameters, QByteArray(), {{"groupid", "F"}, {"type", "0"}}));
        pushed = true;
    };
    // Right after the first turn, which ends with the model's reset.
    QAbstractItemModel *model = groups ? static_cast<QAbstractItemModel *>(groupManager->model())
                                       : static_cast<QAbstractItemModel *>(contacts->model());
    QMetaObject::Connection afterReset;
    if (laterTurn) {
        // Connected only after the short list above has been applied, so the reset it caused does
        // not count. The connection ends itself at the first reset, so there is a single push.
        afterReset = connect(model, &QAbstractItemModel::modelReset, this, [&] {
            QObject::disconnect(afterReset);
            // The push waits for the next turn of the event loop and does not run inside the reset
            // signal, where the model is still telling its views.
            QTimer::singleShot(0, this, pushNow);
        });
    }
    deliver(manager, packet(quint16(command), {}, body));
    // No event loop has run since the delivery, so nothing the other thread has read can have been
    // applied yet.
    if (!laterTurn)
        pushNow();
    QTRY_VERIFY_WITH_TIMEOUT(!loading(), 30000);
    QVERIFY(pushed);

    QCOMPARE(listed(id), kept);
    if (groups) {
        // 3000 listed, plus the one made meanwhile or minus the one deleted.
        QCOMPARE(groupManager->groupsFolder()->personCount(), kept ? 3001 : 2999);
        QCOMPARE(queryValue(QStringLiteral("SELECT COUNT(*) FROM vel_Group WHERE Group_ID = '%1'").arg(id)).toInt(),
                 kept ? 1 : 0);
    } else {
        // The folder is checked besides the map of contacts, since a removal undone by a later
        // turn would show there too. The totals also show that the contact of the earlier list is
        // gone.
        QCOMPARE(contacts->members(QStringLiteral("F")).contains(id), kept);
        QCOMPARE(contacts->getContactDepPersonNum(QStringLiteral("F")), kept ? 3001 : 2999);
    }
}

// The login packet has to open the database and create the node of the own user; the fixture is
// made with false so that this is left to the packet.
void TestDirectoryPackets::loginAndSync()
{
    DirectoryFixture fixture(false);
    DataManager *manager = fixture.manager.get();
    fixture.login.displayName = QStringLiteral("Mia");
    deliver(manager, packet(8, {"me", "site", "acct", "Mia"}));
    QVERIFY(manager->isDatabaseOpen());
    QVERIFY(manager->ownNode());
    QCOMPARE(manager->ownNode()->id(), QStringLiteral("me"));
    QCOMPARE(manager->ownNode()->name(), QStringLiteral("Mia"));

    deliver(manager, packet(815, {"1", "42"}));
    QCOMPARE(fixture.settings->orgSyncId(), QStringLiteral("42"));
    // A result of 0 brings no id, so the one stored before stays and is not replaced by an empty
    // text.
    deliver(manager, packet(815, {"0"}));
    QCOMPARE(fixture.settings->orgSyncId(), QStringLiteral("42"));
}

// Supplies main() and runs the class. The moc file has to be included below because the Q_OBJECT
// class is declared in a source file and not in a header.
QTEST_MAIN(TestDirectoryPackets)
#include "tst_directorypackets.moc"
