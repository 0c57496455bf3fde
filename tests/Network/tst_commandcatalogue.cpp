// Every request builder, checked on the bytes it writes.

#include "Network/commonsocket.h"
#include "Network/messagestate.h"
#include "Network/packet.h"

#include <QBuffer>
#include <QtTest>

#include <functional>

using Builder = std::function<void(CommonSocket &)>;
using Properties = QMap<QString, QByteArray>;
// QFETCH and addColumn carry values in QVariant, which needs this declaration for a std::function.
// The Properties map needs none, because Qt registers a QMap of known types by itself.
Q_DECLARE_METATYPE(Builder)

class TestCommandCatalogue : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once to fill the table and then runs builders() for each row, with a new
    // socket and buffer each time.
    void builders_data();
    void builders();
};

namespace {

// A row that leaves out the properties or the content still checks them: builders() compares the
// whole map and the whole body, so the defaults state that the packet carries none.
void row(const char *name, const Builder &builder, int command, const QString &line,
         const Properties &properties = {}, const QByteArray &content = {})
{
    // The values must be streamed in the order in which builders_data() adds its columns and with
    // exactly those types; Qt Test stops the run on a mismatch.
    QTest::newRow(name) << builder << command << line << properties << content;
}

// Takes the literal's bytes as they stand, so lengths count bytes and not characters: "你好" is two
// characters but 6 bytes.
QByteArray utf8(const char *text)
{
    return QByteArray(text);
}

} // namespace

void TestCommandCatalogue::builders_data()
{
    QTest::addColumn<Builder>("builder");
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("line"); // as it travels, escaped
    QTest::addColumn<Properties>("properties"); // un-escaped values
    QTest::addColumn<QByteArray>("content");

    // The comparison is on the exact line, so the order of these names is part of what the 205 row
    // checks.
    const QString fields = QStringLiteral("JOB,OPHONE,MOBILE,BIRTHDAY,ROOMNUM,SEX,EMAIL,NOTE,NAME");

    // Login, profile, configuration and directory
    row("205 profile", [](CommonSocket &s) { s.addGetUserInfoPacket("u1"); },
        205, "u1 " + fields + " 0");
    // The length counts encoded bytes: 3 for the opening tag, 3 for the one Chinese character and
    // 4 for the closing tag make 10, where a count of characters would give 8.
    row("206 set profile, UTF-8 length", [](CommonSocket &s) { s.addCmdOrgSetUserInfo("u1", "<u>名</u>"); },
        206, "u1", {{"content-length", "10"}}, utf8("<u>名</u>"));
    // The call takes the new password first. Its space shows here unescaped because properties are
    // compared after decoding, unlike the parameter line.
    row("209 new then old password", [](CommonSocket &s) { s.addModifyUserPwdPacket("new pw", "old"); },
        209, "0", {{"newpwd", "new pw"}, {"oldpwd", "old"}});
    row("769 status", [](CommonSocket &s) { s.addCmdChgChangeStatus(3); }, 769, "3");
    row("200 with sync id", [](CommonSocket &s) { s.addGetAllOrgPacket("s1", "o1;o2"); },
        200, "0", {{"syncid", "s1"}, {"content-length", "5"}}, "o1;o2");
    // With an empty sync id the line turns from 0 to 1 and the packet has neither properties nor
    // body, even though the call was given "o1;o2".
    row("200 empty sync id", [](CommonSocket &s) { s.addGetAllOrgPacket("", "o1;o2"); }, 200, "1");
    row("203 empty sync id", [](CommonSocket &s) { s.addGetOrgUserInfo(""); }, 203, "0 1");
    // For 203 the second parameter tells the two cases apart: 0 with a syncid property, 1 without
    // one.
    row("203 with sync id", [](CommonSocket &s) { s.addGetOrgUserInfo("s9"); },
        203, "0 0", {{"syncid", "s9"}});
    row("500 user list", [](CommonSocket &s) { s.addGetUserListPacket(); }, 500, "0");
    // The order on the line differs from that of the arguments: user, number, site.
    row("259 plugins", [](CommonSocket &s) { s.addGetPluginListPacket("site", "u1", 2); },
        259, "u1 2 site");
    row("260 brands", [](CommonSocket &s) { s.addGetBrandListPacket(); }, 260, "");
    row("261 emoticons, empty line", [](CommonSocket &s) { s.addGetCustomExpressionListPacket(); },
        261, "");
    row("815 sync state", [](CommonSocket &s) { s.add0x032FPacket(); }, 815, "");
    row("600 offline files", [](CommonSocket &s) { s.addMsgOffLineFilePacket(); }, 600, "");
    // The "me" in this row and the next is the id that builders() gives the socket; the caller
    // passes just the name of the setting.
    row("225 get config with own id", [](CommonSocket &s) { s.addGetUserConfig("contact"); },
        225, "contact me");
    // Every entry is followed by a semicolon, the last one too, and the number comes after a line
    // break: 4 + 2 + 1 bytes make the 7 of content-length.
    row("226 set config", [](CommonSocket &s) { s.addSetUserConfig("contact", {"a", "b"}, 1); },
        226, "contact me", {{"content-type", "Text/Vmf"}, {"content-length", "7"}}, "a;b;\r\n1");
    row("768 presence query", [](CommonSocket &s) { s.add0x0300Packet("u1;u2"); },
        768, "", {{"content-length", "5"}}, "u1;u2");

    // Contacts
    row("503 create category", [](CommonSocket &s) { s.addCreateGroupPacket("My friends"); },
        503, "My%20friends");
    row("504 rename category", [](CommonSocket &s) { s.addRenameGroupPacket("c1", "New"); },
        504, "c1 New");
    row("505 delete category", [](CommonSocket &s) { s.addDeleteGroupPacket("c1"); }, 505, "c1");
    row("501 add contact", [](CommonSocket &s) { s.addAddUserPacket("u1", "c1"); },
        501, "u1", {{"groupid", "c1"}});
    row("502 remove contact", [](CommonSocket &s) { s.addRemoveUserPacket("u1", "c1"); },
        502, "u1", {{"groupid", "c1"}});
    // Spaces separate the parameters, so one inside a name must travel as %20 or the name would be
    // read as two parameters.
    row("510 remove contact by name", [](CommonSocket &s) { s.addRemoveUser2Packet("u1", "Li Lei", "c1"); },
        510, "u1 Li%20Lei", {{"groupid", "c1"}});
    // Each user becomes a parameter of its own. The call names the new category before the old
    // one, so swapped properties would show here.
    row("506 move three users", [](CommonSocket &s) { s.addMoveUserPacket({"u1", "u2", "u3"}, "new", "old"); },
        506, "u1 u2 u3", {{"oldgroupid", "old"}, {"newgroupid", "new"}});
    row("507 invite", [](CommonSocket &s) { s.addInviteUserPacket("r1", "u1", "Li", "c1", "hi there"); },
        507, "r1 u1 Li", {{"groupid", "c1"}, {"desc", "hi there"}});
    // Accepting writes status 0 and the inviter's category and leaves the reason out, although
    // "no" was passed.
    row("508 accept", [](CommonSocket &s) { s.addAcceptFirendPacket("m1", "u1", "Li", "inv", "g1", "no", true); },
        508, "m1 u1 Li", {{"groupid", "g1"}, {"invitedgroupid", "inv"}, {"replystatus", "0"}});
    // Refusing is the reverse: status 1 and the reason, but no invitedgroupid.
    row("508 refuse", [](CommonSocket &s) { s.addAcceptFirendPacket("m1", "u1", "Li", "inv", "g1", "no", false); },
        508, "m1 u1 Li", {{"groupid", "g1"}, {"reason", "no"}, {"replystatus", "1"}});

    // Groups and discussion groups
    row("400 group list", [](CommonSocket &s) { s.addGroupListPacket(); }, 400, "");
    row("405 group info", [](CommonSocket &s) { s.addGroupGetInfoPacket("g1"); }, 405, "g1");
    row("416 members", [](CommonSocket &s) { s.addGroupListUserPacket("g1"); }, 416, "g1");
    row("414 get notice", [](CommonSocket &s) { s.addGroupGetNoticePacket("g1"); }, 414, "g1");
    row("413 set notice", [](CommonSocket &s) { s.addGroupSetNoticePacket("g1", "Read me"); },
        413, "g1", {{"aenflag", "0"}, {"notice", "Read me"}});
    // The description is the fourth argument but travels as a property, so the two numbers stand
    // side by side on the line. Keys are compared with their case, hence "Desc" here and "desc"
    // for 401.
    row("406 set info", [](CommonSocket &s) { s.addSetGroupInfoPacket("g1", "Team", 10, "About", 3); },
        406, "g1 Team 10 3", {{"Desc", "About"}});
    // The empty tag has to be present: a missing key and an empty value are different maps to the
    // comparison.
    row("401 create", [](CommonSocket &s) { s.addGroupCreatePacket(2, "Chat", "d", "p.png", "u1;A|u2;B", "site", 3); },
        401, "2 Chat",
        {{"desc", "d"}, {"tag", ""}, {"vistace", "0"}, {"ssids", "site"},
         {"ssid1_userinfos", "u1;A|u2;B"}, {"usercount", "1000"}, {"pic", "p.png"}});
    row("402 exit", [](CommonSocket &s) { s.addGroupExitPacket("g1", "Team"); }, 402, "g1 Team");
    row("403 rename", [](CommonSocket &s) { s.addGroupModifyPacket("g1", "Team"); }, 403, "g1 Team");
    row("404 disband", [](CommonSocket &s) { s.addGroupDeletePacket("g1", "Team"); }, 404, "g1 Team");
    row("407 owner", [](CommonSocket &s) { s.addGroupUpdateOwnerPacket("g1", "u2", "s2", "Bo"); },
        407, "g1", {{"owid", "u2"}, {"owssid", "s2"}, {"owname", "Bo"}});
    row("409 managers", [](CommonSocket &s) { s.addGroupSetManagerPacket("g1", 1, "u2"); },
        409, "g1 1", {{"users", "u2"}});
    row("410 picture", [](CommonSocket &s) { s.addUpdateGroupPicPacket("g1", "pic"); },
        410, "g1", {{"pic", "pic"}});
    row("412 shielded groups", [](CommonSocket &s) { s.addGetShieldMsgGroupListPacket("g1;g2"); },
        412, "0", {{"data", "g1;g2"}});
    // The fourth argument must land in ssid1_userinfos and the fifth in ssid2_userinfos; different
    // texts make a swap visible.
    row("417 invite, fourth and fifth", [](CommonSocket &s) { s.addGroupInviteUserPacket("g1", "Team", "site", "first", "second"); },
        417, "g1 Team", {{"ssids", "site"}, {"ssid1_userinfos", "first"}, {"ssid2_userinfos", "second"}});
    row("418 remove member", [](CommonSocket &s) { s.addGroupRemoveUserPacket("g1", "Team", "site", "u2"); },
        418, "g1 Team", {{"ssids", "site"}, {"ssid1_userinfos", "u2"}});
    row("456 card", [](CommonSocket &s) { s.addModifyGroupCardPacket("g1", "u1", "Card"); },
        456, "g1 u1 Card");

    // Messages, favourites and custom emoticons
    row("601 Chinese body", [](CommonSocket &s) { s.addMsgSendMsgPacket("u2@s1", "Li Lei", "m1", "Hi", "你好", "", MessageFlag::AutoReply); },
        601, "u2@s1 Li%20Lei",
        {{"msgid", "m1"}, {"subject", "Hi"}, {"msgflag", "1048576"}, {"msgtype", "0"},
         {"attachments", ""}, {"content-length", "6"}},
        utf8("你好"));
    row("602 fetch", [](CommonSocket &s) { s.addMsgReceiveMsgPacket("m1", "path", "2024"); },
        602, "m1 0 2024", {{"datapath", "path"}});
    row("603 read receipt", [](CommonSocket &s) { s.addMsgSetMsgReadedPacket("m1", "u2", "Hi", "17000"); },
        603, "m1 0 17000", {{"senderid", "u2"}, {"subject", "Hi"}, {"msgtype", "0"}});
    row("604 ack", [](CommonSocket &s) { s.add0x025CPacket("ack", "p"); }, 604, "ack p");
    // Unlike 419 this packet has no content-type, and its msgtype is 1 where 601 and 603 write 0.
    row("605 bulk", [](CommonSocket &s) { s.addMsgSendMassMsgPacket("u2;u3", "m1", "S", "body", "att", 1); },
        605, "u2;u3",
        {{"msgid", "m1"}, {"subject", "S"}, {"msgflag", "0"}, {"msgtype", "1"},
         {"attachments", "att"}, {"content-length", "4"}},
        "body");
    row("606 bulk readers", [](CommonSocket &s) { s.addGetMassListPacket("b1", 1, "17", "dp"); },
        606, "b1 1 17", {{"datapath", "dp"}});
    // The markup goes out as it is and counts in full: 3 + 1 + 4 bytes give the length 8.
    row("419 group message", [](CommonSocket &s) { s.addGroupSendMsgPacket("g1", "m1", "S", "<b>x</b>", 2); },
        419, "g1",
        {{"msgid", "m1"}, {"subject", "S"}, {"msgflag", "2"}, {"content-type", "Text/Vmf"},
         {"content-length", "8"}},
        "<b>x</b>");
    row("420 group read", [](CommonSocket &s) { s.addGroupReadMsgPacket("g1", "m1", "t"); },
        420, "g1 m1 t");
    // The empty third parameter leaves a trailing space, which the writer drops.
    row("448 group read receipt", [](CommonSocket &s) { s.addSetGroupMsgReadedPacket("g1", "m1", "u2", "S"); },
        448, "g1 m1", {{"senderid", "u2"}, {"subject", "S"}});
    row("449 group ack", [](CommonSocket &s) { s.add0x01c1Packet("g1", "ack", "p"); },
        449, "g1 ack p");
    row("128 typing, empty line", [](CommonSocket &s) { s.addIsInPutPacket("u2@s1"); },
        128, "", {{"chater", "u2@s1"}});
    // The time is written in microseconds: 1700000000123 ms becomes 1700000000123000. File ids are
    // joined with commas, not with the semicolons used for users.
    row("640 withdraw", [](CommonSocket &s) {
            s.addCmdMsgWithdraw("u2", "m1", {"f1", "f2"}, "g1", QDateTime::fromMSecsSinceEpoch(1700000000123));
        },
        640, "",
        {{"fguid", "f1,f2"}, {"msgid", "m1"}, {"groupid", "g1"},
         {"senddate", "1700000000123000"}, {"chatid", "u2"}});
    // Without files or a group both keys are still written, with empty values. The time of 5 ms
    // shows the factor of 1000 plainly.
    row("640 withdraw without files", [](CommonSocket &s) {
            s.addCmdMsgWithdraw("u2", "m1", {}, "", QDateTime::fromMSecsSinceEpoch(5));
        },
        640, "",
        {{"fguid", ""}, {"msgid", "m1"}, {"groupid", ""}, {"senddate", "5000"}, {"chatid", "u2"}});
    row("262 add emoticon", [](CommonSocket &s) { s.addCreateCustomExpressionPacket("face"); },
        262, "face");
    row("263 delete emoticon", [](CommonSocket &s) { s.addDeleteCustomExpressionPacket("1", "guid"); },
        263, "1 guid");
    row("610 favourite", [](CommonSocket &s) { s.addCollectMsgPacket("u2", "Li", "Li", "x"); },
        610, "u2 Li Li", {{"content-type", "Text/Vmf"}, {"content-length", "1"}}, "x");
    row("611 favourites", [](CommonSocket &s) { s.addGetCollectionMsgListPacket(); }, 611, "");
    row("612 delete favourite", [](CommonSocket &s) { s.addDeleteCollectionMsgPacket("f1"); },
        612, "f1");

    // Never sent by the client, kept for completeness
    row("11 offline", [](CommonSocket &s) { s.addOfflinePacket(); }, 11, "");
    row("12 mobile out", [](CommonSocket &s) { s.addLayMobOutPacket(); }, 12, "0");
    row("411 shield", [](CommonSocket &s) { s.addShieldMsgGroupPacket("g1"); },
        411, "0", {{"data", "g1"}});
    row("405 old group info", [](CommonSocket &s) { s.addGetGroupInfoPacket("g1"); }, 405, "g1");
    // The body and msgexttype are the fixed text "::Shake", 7 bytes long; the second argument goes
    // on the line.
    row("601 shake", [](CommonSocket &s) { s.addShake("u2", "x"); },
        601, "u2 x",
        {{"content-type", "Text/Text"}, {"msgflag", "0"}, {"subject", ""}, {"msgtype", "2"},
         {"msgexttype", "::Shake"}, {"attachments", ""}, {"content-length", "7"}},
        "::Shake");
    // Here the third argument is the body, and unlike the shake the packet has no subject or
    // attachments property.
    row("601 finished download", [](CommonSocket &s) { s.addFinishDownload("u2", "x", "done"); },
        601, "u2 x",
        {{"content-type", "Text/Text"}, {"msgflag", "0"}, {"msgtype", "2"},
         {"msgexttype", "P2PFILE"}, {"_platform_", "P2PFILE"}, {"content-length", "4"}},
        "done");
    row("772 presence once", [](CommonSocket &s) { s.addUserStateOncePacket("u1", "a;b"); },
        772, "u1", {{"DataZip", "0"}, {"content-length", "3"}}, "a;b");
}

// Runs one builder on a socket that is never connected, parses what it wrote with the program's
// own reader and compares all the parts.
void TestCommandCatalogue::builders()
{
    QFETCH(Builder, builder);
    QFETCH(int, command);
    QFETCH(QString, line);
    QFETCH(Properties, properties);
    QFETCH(QByteArray, content);

    CommonSocket socket;
    // The rows for 225 and 226 expect this id on their line.
    socket.setUserId(QStringLiteral("me"));
    QBuffer wire;
    QVERIFY(wire.open(QIODevice::WriteOnly));
    // From here the socket writes into the buffer, so no connection or login is needed to see the
    // bytes.
    socket.setWriteDevice(&wire);

    builder(socket);

    // A copy, because take() cuts the packet it reads off the front of the array. Whatever is left
    // over afterwards was written in excess.
    QByteArray bytes = wire.data();
    Packet packet;
    QCOMPARE(Packet::take(bytes, packet), Packet::Complete);
    QVERIFY2(bytes.isEmpty(), "a builder writes exactly one packet");

    // The cast gives both sides the same type, which QCOMPARE demands.
    QCOMPARE(int(packet.command()), command);
    QCOMPARE(packet.parameterLine(), line);
    Properties received;
    // Goes through property() to get the decoded value for each key. Building the whole map first
    // lets one comparison find missing, extra and wrong entries alike.
    for (auto it = packet.properties().cbegin(); it != packet.properties().cend(); ++it)
        received.insert(it.key(), packet.property(it.key()));
    QCOMPARE(received, properties);
    QCOMPARE(packet.body(), content);
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc file has to be
// included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCommandCatalogue)
#include "tst_commandcatalogue.moc"
