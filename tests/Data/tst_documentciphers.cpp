// Every document the directory reads, sent as the server sends it under each
// packet cipher: SM4 leaves the zero bytes that filled the last block behind
// the document, which must not keep it from being read, whether the packet
// gives the document's length or not.
#include "support/directoryfixture.h"

#include "Data/contactsmanager.h"
#include "Data/organizationmanager.h"
#include "Data/orgdepnode.h"
#include "Data/persondata.h"
#include "Data/webapplicationservice.h"
#include "Group/Engine/groupmanager.h"
#include "Network/cdataencrypt.h"
#include "Network/packet.h"

#include <QtTest>

#include <functional>

namespace {

// Encoding and decoding in received() use this one value, so both ends of the simulated connection
// hold the same token.
const QByteArray Token = "token-of-the-session";

// One case of the table: what to send, how to tell that it was applied, and what must be in place
// beforehand. A new kind of document is covered by adding an entry to documents(), with no change
// to the test itself.
struct Document
{
    quint16 command;
    // An empty list means that received() sets no parameters on the packet at all.
    QStringList parameters;
    QByteArray body;
    // True once the document has been applied.
    std::function<bool(DataManager *, WebApplicationService *)> applied;
    // What the directory holds before the document comes.
    std::function<void(DataManager *)> before = {};
};

// The key serves both as row label and as lookup key: everyDocument_data() hands out only the
// names, and everyDocument() builds the map again to fetch the entry. Keys must therefore stay
// distinct, since inserting a second entry under the same key would replace the first.
QMap<QString, Document> documents()
{
    QMap<QString, Document> out;
    out.insert(QStringLiteral("815 organisation"),
               {commandNumber(Command::SyncState), {"1", "7"},
                "<r><ao><o s1=\"\" s2=\"10\" s3=\"Sales\"><u s1=\"u1\" s2=\"Ann\"/></o></ao></r>",
                [](DataManager *m, WebApplicationService *) {
                    // Both halves of the packet are checked: the department and its one member
                    // come from the body, while the sync id "7" is the second parameter.
                    const OrgDepNode *d = m->organizationManager()->departmentNode(QStringLiteral("10"));
                    return d && d->memberCount() == 1 && m->appSettings()->orgSyncId() == QLatin1String("7");
                }});
    out.insert(QStringLiteral("816 user list"),
               {commandNumber(Command::UserList), {"1", "1", "3"}, "<l><u s1=\"u2\" s2=\"Bob\" s11=\"Chef\"/></l>",
                [](DataManager *, WebApplicationService *) {
                    return DirectoryFixture::column(QStringLiteral("u2"), QStringLiteral("Position")).toString()
                        == QLatin1String("Chef");
                }});
    out.insert(QStringLiteral("817 presence"),
               {commandNumber(Command::PresenceDocument), {}, "<l><u s1=\"u3\" s2=\"1\" s3=\"3\"/></l>",
                [](DataManager *m, WebApplicationService *) {
                    // The attributes s2 of 1 and s3 of 3 are expected to come back as the single
                    // code 30.
                    int code = 0;
                    return m->presenceCode(QStringLiteral("u3"), &code) && code == 30;
                },
                // Presence is kept only for people the organisation lists.
                [](DataManager *m) {
                    OrganizationManager *org = m->organizationManager();
                    // The department is put in the model and in the department map under the same
                    // id "d" before getOnlineInfo() names u3 in it.
                    auto *node = new OrgDepNode(QStringLiteral("Dep"), QStringLiteral("d"), org->model());
                    org->model()->addDepartment(node);
                    org->departmentMap().insert(QStringLiteral("d"), node);
                    m->getOnlineInfo(QStringLiteral("d"), {QStringLiteral("u3")});
                }});
    out.insert(QStringLiteral("500 contacts"),
               {commandNumber(Command::ContactList), {"0"}, "<l><g s1=\"c1\" s2=\"Friends\"/><u s1=\"u4\" s2=\"\" s3=\"c1\"/></l>",
                [](DataManager *m, WebApplicationService *) {
                    return m->contactsManager()->getContactDepPersonNum(QStringLiteral("c1")) == 1;
                }});
    out.insert(QStringLiteral("400 groups"),
               {400, {"0"}, "<l><g s1=\"g1\" s2=\"Team\" s4=\"u1\" n3=\"0\"><s15>About</s15></g></l>",
                [](DataManager *m, WebApplicationService *) {
                    return m->groupManager()->groupData(QStringLiteral("g1")) != nullptr;
                }});
    // The body does not say whose profile it is, so the record can be found under u5 only if the
    // parameter reached the handler along with the document.
    out.insert(QStringLiteral("205 profile"),
               {205, {"u5"}, "<u><i s1=\"NAME\">Eve</i></u>",
                [](DataManager *m, WebApplicationService *) {
                    const PersonData *record = m->findPersonData(QStringLiteral("u5"));
                    return record && record->name() == QLatin1String("Eve");
                }});
    // The result lands in the web application service and not in the manager, which is why applied
    // is given both.
    out.insert(QStringLiteral("259 web applications"),
               {259, {"0"}, "<l><a s4=\"Mail\" s5=\"http://example.test\" s7=\"\" s8=\"{}\" s13=\"\"/></l>",
                [](DataManager *, WebApplicationService *web) {
                    return web->plugins().contains(QStringLiteral("Mail"));
                }});
    return out;
}

// The packet as the client reads it off the wire.
Packet received(const Document &document, int cipher, bool withLength)
{
    Packet sent(document.command);
    sent.setCipherType(qint8(cipher));
    sent.setFlags(1, 1);
    if (!document.parameters.isEmpty())
        sent.setParameters(document.parameters);
    // The length is that of the plain body, before encryption: 27 for the profile document,
    // however long the encrypted packet becomes.
    if (withLength)
        sent.addProperty(QStringLiteral("content-length"), QString::number(document.body.size()));
    // Body and content-length have to be in place before the size is taken below, as both count
    // towards the text that is split into blocks of 16.
    sent.setBody(document.body);
    // A text of whole blocks would leave SM4 nothing to fill.
    if (sent.toByteArray().size() % 16 == 0)
        sent.addProperty(QStringLiteral("pad"), QStringLiteral("x"));
    // Nothing here checks that the packet was read back; everyDocument() does so by comparing the
    // command first.
    QByteArray wire = sent.encode(Token);
    Packet packet;
    Packet::take(wire, packet, Token);
    return packet;
}

} // namespace

class TestDocumentCiphers : public QObject
{
    Q_OBJECT

private slots:
    void documentContent_data();
    void documentContent();
    void everyDocument_data();
    void everyDocument();
};

void TestDocumentCiphers::documentContent_data()
{
    QTest::addColumn<QByteArray>("content");
    // A null string stands for a packet without the content-length property, which differs from a
    // property that holds unusable text.
    QTest::addColumn<QString>("length");
    QTest::addColumn<QByteArray>("document");

    // Four bytes of document and twelve zeros make 16, exactly one block.
    const QByteArray filled = QByteArray("<l/>") + QByteArray(12, '\0');
    QTest::newRow("length cuts the fill") << filled << "4" << QByteArray("<l/>");
    QTest::newRow("no length: fill dropped") << filled << QString() << QByteArray("<l/>");
    // The size is passed because a plain C string would end at the first zero. Cutting the content
    // at its first zero would leave only "a", whereas the expected three bytes include the zero in
    // the middle.
    QTest::newRow("length keeps inner zeros") << QByteArray("a\0b\0\0", 5) << "3" << QByteArray("a\0b", 3);
    // A length of 40 exceeds the 16 bytes present, so it is of no use and the result is the same
    // as with no length: the four bytes before the fill.
    QTest::newRow("length past the end") << filled << "40" << QByteArray("<l/>");
    QTest::newRow("length not a number") << filled << "x" << QByteArray("<l/>");
    QTest::newRow("only zeros") << QByteArray(16, '\0') << QString() << QByteArray();
}

void TestDocumentCiphers::documentContent()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, length);
    QFETCH(QByteArray, document);
    Packet packet(Command::SyncState);
    if (!length.isNull())
        packet.addProperty(QStringLiteral("content-length"), length);
    packet.setBody(content);
    QCOMPARE(packet.document(), document);
    // document() works out its result without altering the stored body. The SM4 check in
    // everyDocument() depends on this, as it looks for the trailing zeros in body().
    QCOMPARE(packet.body(), content);
}

// Crosses the seven documents with three ciphers and with the length given or left out, 42 rows in
// all. Only the name, the cipher and the flag travel as columns; the functions of a Document are
// looked up again by name.
void TestDocumentCiphers::everyDocument_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("cipher");
    QTest::addColumn<bool>("withLength");
    const QStringList names = documents().keys();
    for (const QString &name : names) {
        for (int cipher : {int(CDataEncrypt::Clear), int(CDataEncrypt::Aes256), int(CDataEncrypt::Sm4)}) {
            for (bool withLength : {true, false}) {
                const QByteArray row = QStringLiteral("%1, cipher %2%3").arg(name).arg(cipher)
                                           .arg(withLength ? ", content-length" : "").toUtf8();
                QTest::newRow(row.constData()) << name << cipher << withLength;
            }
        }
    }
}

void TestDocumentCiphers::everyDocument()
{
    QFETCH(QString, name);
    QFETCH(int, cipher);
    QFETCH(bool, withLength);
    const Document document = documents().value(name);

    DirectoryFixture fixture;
    WebApplicationService &web = *fixture.web;
    // An empty std::function throws when called, and most entries leave this one unset. It has to
    // run ahead of the packet, because the document is applied to what the directory then holds.
    if (document.before)
        document.before(fixture.manager.get());
    Packet packet = received(document, cipher, withLength);
    QCOMPARE(packet.command(), document.command);
    // Shows that the row really carries fill. Without this, an SM4 row whose text happened to end
    // on a block boundary would pass without testing anything.
    if (cipher == CDataEncrypt::Sm4)
        QVERIFY(packet.body().endsWith('\0'));
    // The plugin list is handed straight to the service that keeps it, while the other commands go
    // through the manager's own dispatch.
    if (document.command == commandNumber(Command::GetPlugins))
        web.handleCmdGetPlugins(&packet);
    else
        fixture.manager->getPacket(&packet, nullptr);
    QVERIFY(document.applied(fixture.manager.get(), &web));
}

QTEST_MAIN(TestDocumentCiphers)
#include "tst_documentciphers.moc"
