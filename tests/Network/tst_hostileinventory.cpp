// Every inventoried text and list at hostile size through the wire: for each
// row of the inventory that is a line, a text or a list, a peer or the test
// server sends that field at four times its bound with markup, a direction
// override and a line break, to the logged-in client with the view that
// shows it open; the login reply's fields come through a relogin, and
// answers to the user's own requests as the server gives them. What is
// stored and what is shown stay within the bound, a line stays one line,
// and the arrival costs a bounded number of database statements and layout
// passes. Pictures the web server serves past their bounds are judged by
// what they decode to and what stays shown. A row this test cannot send yet
// is named in its list of gaps; a new row that is in neither fails.
#include "Chat/Bulk/bulkchatwidget.h"
#include "Chat/Bulk/recvbulkmessdialog.h"
#include "Chat/Engine/chatmanager.h"
#include "Chat/basechatwidget.h"
#include "Chat/boardchatwidget.h"
#include "Chat/groupchatdialog.h"
#include "Chat/groupmemberpanel.h"
#include "Chat/personchatdialog.h"
#include "Chat/verifychatdialog.h"
#include "Data/appsettings.h"
#include "Data/avatarcache.h"
#include "Data/basemodel.h"
#include "Data/baserecentnode.h"
#include "Data/contactsdep.h"
#include "Data/contactsmanager.h"
#include "Data/contactsmodel.h"
#include "Data/datamanager.h"
#include "Data/groupdata.h"
#include "Data/persondata.h"
#include "Data/picturedecodeservice.h"
#include "Data/recentmanager.h"
#include "Data/recentmodel.h"
#include "Data/rolerules.h"
#include "Data/webapplicationservice.h"
#include "Group/Engine/groupmanager.h"
#include "Group/groupsettingwidget.h"
#include "Network/commonsocket.h"
#include "Network/fieldbounds.h"
#include "Text/styletextbrowser.h"
#include "webserver.h"
#include "Network/fieldinventory.h"
#include "Network/messagestate.h"
#include "Network/sessioncontroller.h"
#include "Tool/elidinglabel.h"
#include "Tool/groupnoticeedit.h"
#include "Tool/noticeopenmsgdialog.h"
#include "Workstation/tabwidget_recent.h"
#include "company.h"
#include "rawclient.h"
#include "support/ownreceipt.h"
#include "support/apptestmain.h"
#include "support/conversationlogin.h"
#include "support/decodework.h"
#include "support/hostilemedia.h"
#include "support/hugepicture.h"
#include "support/messageburst.h"
#include "support/packetfields.h"
#include "support/queryvalue.h"
#include "support/statementcount.h"
#include "support/testtime.h"
#include "support/quietdatabase.h"
#include "fileserver.h"
#include "messageconnection.h"
#include "testserver.h"

#include <QLabel>
#include <QListView>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTextBlock>
#include <QTextDocument>
#include <QtMath>
#include <QXmlStreamReader>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

using FieldInventory::Kind;

namespace {

const QString Me = QStringLiteral("U00001");
const QString Anna = QStringLiteral("U00002"); // demo2

// What one field became: as stored and as the open view shows it.
struct Seen
{
    QString stored;
    QString shown;
    int beside = 0; // characters of the client's own text around it
};

QString rowKey(Command command, const char *name)
{
    return QStringLiteral("command %1: %2").arg(commandNumber(command)).arg(QLatin1String(name));
}

QString rowKey(const FieldInventory::Field &field)
{
    return field.reply ? QStringLiteral("%1: %2").arg(QLatin1String(field.reply), QLatin1String(field.name))
                       : rowKey(field.command, field.name);
}

// The test's own read of what the client stored, polled while it waits:
// the client's work is counted, not how often the test looked.
QVariant storedValue(const QString &sql, const QVariantList &binds = {})
{
    const StatementCount::Uncounted own;
    return queryValue(sql, binds);
}

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Counts the layout passes the widgets ask for, and the resizes they make,
// while it lives.
class LayoutCount : public QObject
{
public:
    LayoutCount() { qApp->installEventFilter(this); }
    ~LayoutCount() override { qApp->removeEventFilter(this); }
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize)
            ++m_count;
        return false;
    }

private:
    int m_count = 0;
};

// An element's text in a stored notice as it stands, nothing cut on reading.
QString storedElement(const QString &xml, const QString &name)
{
    QXmlStreamReader reader(xml);
    while (reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("app_data"))
            continue;
        if (reader.name() == name)
            return reader.readElementText(QXmlStreamReader::IncludeChildElements);
        reader.skipCurrentElement();
    }
    return QString();
}

// A profile change as the server tells it: items keyed as the directory keys them.
QByteArray profileDocument(const QList<QPair<QString, QString>> &items)
{
    QString document;
    QXmlStreamWriter writer(&document);
    writer.writeStartElement(QStringLiteral("u"));
    for (const auto &item : items) {
        writer.writeStartElement(QStringLiteral("i"));
        writer.writeAttribute(QStringLiteral("s1"), item.first);
        writer.writeCharacters(item.second);
        writer.writeEndElement();
    }
    writer.writeEndElement();
    return document.toUtf8();
}

} // namespace

class TestHostileInventory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyRowHasARecipeOrIsAKnownGap();
    void hostileField_data();
    void hostileField();
    void megabyteNoticeTitle();
    void changedUserListIsFetchedOnce();

private:
    using Recipe = std::function<Seen(TestHostileInventory &, const QString &hostile)>;
    static const QHash<QString, Recipe> &recipes();
    static const QSet<QString> &gaps();

    RecentManager *recent() const { return runningApp()->dataManager()->recentManager(); }
    void settle();
    // The work counted from here on: what the view to show it costs before
    // is not the field's.
    void countFromHere()
    {
        m_statements = std::make_unique<StatementCount>();
        m_layouts = std::make_unique<LayoutCount>();
        m_decodes = std::make_unique<DecodeWork>();
    }

    // The field as a one-to-one message's subject, shown in the conversation list.
    Seen messageSubject(const QString &hostile);
    // The same as the subject of a message's notice that says it was read
    // elsewhere: its row is stored from the notice alone, and not listed.
    Seen readNoticeSubject(const QString &hostile);
    Seen listedSubject(const QString &msgId);
    // A notice with the one field given, to the first listed application
    // whose board is open; the card that shows it.
    Seen notice(const QString &element, const QString &hostile);
    bool openBoard();
    // A read receipt of an own message with the field as its subject.
    Seen receiptSubject(const QString &hostile);
    // A group renamed by a pushed event, or as the server answers the
    // user's rename, its page open and its row listed.
    Seen groupName(bool answered, const QString &hostile);
    // A file shared in the group by an uploader of that name: the tip
    // stored and listed.
    Seen sharedFileUploader(const QString &hostile);
    GroupData *group();
    // A member's group message with the field as its subject, the group's row listed.
    Seen groupMessageSubject(const QString &hostile);
    // A group message's notice that says it was read elsewhere, with the
    // field as its subject or the group's name: stored from the notice alone.
    enum class NoticeField { Subject, GroupName, SenderName };
    Seen readGroupNotice(NoticeField field, const QString &hostile);
    // The group's notice or description as the owner set it on the server,
    // fetched as the group tab does on showing the group's settings pane.
    Seen groupPaneText(bool notice, const QString &hostile);
    GroupSettingWidget *groupPane(const QString &groupId);
    // A group the user is added to, its description the field.
    Seen addedGroupDescription(const QString &hostile);
    // A colleague's name or signature as the server answers for the
    // profile card, or as a push says the colleague changed it; the
    // colleague's row listed.
    enum class ProfileSource { Fetched, Pushed };
    Seen colleagueProfile(ProfileSource source, bool name, const QString &hostile);
    // A message's text, one-to-one or in the group, its conversation open.
    Seen bodyText(bool inGroup, const QString &hostile);
    // File offers in a message: so many of them, each named name. As
    // stored: the first one's name, or for a count one character per offer.
    Seen fileOffers(bool inGroup, int count, const QString &name, bool counted);
    // A message sent by the peer with the given body, its conversation
    // open; the body as stored (null when it was not).
    QString storedBody(bool inGroup, const QString &body);
    // A message of many emoticon codes or many pieces of text; as stored,
    // one character per code or piece kept.
    Seen bodyParts(bool inGroup, bool codes);
    // A member's card name in the list of the group page's members, as the
    // list the page asks for brings it, as an event says it changed, or as
    // the server answers the owner's change of it.
    enum class CardSource { Listed, Event, Answer };
    Seen memberCardName(CardSource source, const QString &hostile);
    // The group's owner named by a pushed transfer (to the same owner).
    Seen groupOwnerName(const QString &hostile);
    // A member's group message, the server naming its sender by the field.
    Seen groupMessageSender(const QString &hostile);
    // A friend request pushed with the field as the asker's name or the
    // reason, the inbox opened by a click in the list.
    Seen friendRequest(bool name, const QString &hostile);
    // A message of four pictures, each past a third of the message's pixel
    // budget, fetched from the file server: past the budget placeholders
    // stand and nothing is decoded on the GUI thread.
    Seen messagePictures(bool inGroup);
    // A voice clip past a recording's size, as the message announces it and
    // as the file server serves it: not fetched, the line says why.
    Seen largeVoiceClip();
    BaseChatWidget *openConversation(bool inGroup);
    // A bulk message's text sent by the peer, its page open.
    Seen bulkText(const QString &hostile);
    // The server's list of who read a bulk message the peer sent to the
    // user and one colleague, far longer than that and with forged entries:
    // no more entries read than the message has receivers, the rest counted
    // in the line under its receivers.
    Seen bulkReaders();
    // A picture the web server serves for a colleague's, a group's or an
    // application's new picture path, case by case: a length far past any
    // picture, more bytes than a picture may have, more pixels than one is
    // decoded at, bytes that are no picture, and one at the pixel bound,
    // which alone is shown (at the size shown). None is decoded on the GUI
    // thread, none refused is kept, and the one shown before stays.
    enum class PictureSite { Person, Group, Application };
    enum class Served { HugeLength, Oversized, PastPixels, Corrupt, AtBound };
    Seen webPicture(PictureSite site, bool bytes);
    void serve(const QString &path, Served served);
    // Asks for the site's picture anew with its path set to path on the
    // server; false when the client did not finish with it.
    bool pictureArrives(PictureSite site, const QString &path);
    bool colleagueListed();
    // The user's own name or the company's as the login reply names them,
    // the line dropped and the relogin answered with the field.
    Seen loginName(bool company, const QString &hostile);
    // The line dropped and the relogin answered as the server now stands;
    // false when the client did not log in again.
    bool relogin();
    // The user's role document as the relogin answers it: far longer than
    // a document is read, with four times as many rules as are read, or
    // with an attachment limit longer than a rule's value is kept. The
    // rules read tell what was taken: a person limit that counts them.
    enum class RoleField { Document, Rules, Value };
    Seen roleDocument(RoleField field);
    // The web server's address as the relogin names it, the field after
    // the real one's origin; the real one named again after.
    Seen webServerAddress(const QString &hostile);
    // A profile's signature or picture path as the server answers the
    // user's own change, or pushes a colleague's: the record as stored. A
    // path is judged whole, so a signature sent beside it tells the push
    // was read.
    Seen profileItem(bool own, bool picture, const QString &hostile);
    // A contact folder the user makes or renames, as the server answers
    // with its name: the folder and its row in the contacts.
    Seen folderName(bool rename, const QString &hostile);
    // A group the user makes, as the server answers with its name or
    // description: as stored, and as the group's record gives it its views.
    Seen createdGroup(bool description, const QString &hostile);
    // The user's stored settings (whom to be told of coming online) as the
    // server answers the client's asking for them.
    Seen userSettings(const QString &hostile);

    TestServer m_server;
    RawClient m_anna;
    QString m_board;
    QString m_groupId;
    BoardItem *m_card = nullptr;
    std::unique_ptr<StatementCount> m_statements;
    std::unique_ptr<LayoutCount> m_layouts;
    std::unique_ptr<DecodeWork> m_decodes;
    int m_servedPictures = 0;
};

const QHash<QString, TestHostileInventory::Recipe> &TestHostileInventory::recipes()
{
    using T = TestHostileInventory;
    static const QHash<QString, Recipe> table = {
        {rowKey(Command::MessageFetch, "subject"), [](T &t, const QString &h) { return t.messageSubject(h); }},
        {rowKey(Command::MessageNotice, "subject"), [](T &t, const QString &h) { return t.readNoticeSubject(h); }},
        {rowKey(Command::MessageFetch, "notice title"),
         [](T &t, const QString &h) {
             Seen seen = t.notice(QStringLiteral("title"), h);
             seen.shown = t.m_card->titleLabel()->text();
             return seen;
         }},
        {rowKey(Command::MessageFetch, "notice description"),
         [](T &t, const QString &h) {
             Seen seen = t.notice(QStringLiteral("desc"), h);
             seen.shown = t.m_card->descriptionLabel()->text();
             return seen;
         }},
        {rowKey(Command::MessageFetch, "notice link and icon"),
         [](T &t, const QString &h) {
             Seen seen = t.notice(QStringLiteral("url"), QStringLiteral("https://example.com/") + h);
             seen.shown = t.m_card->link();
             return seen;
         }},
        {rowKey(Command::MessageFetch, "notice's board key"),
         [](T &t, const QString &h) { return t.notice(QStringLiteral("app_name"), h); }},
        {rowKey(Command::MessageFetch, "notice's board key, shown as the board's name"),
         [](T &t, const QString &h) { return t.notice(QStringLiteral("app_name"), h); }},
        {rowKey(Command::ReadReceipt, "subject"), [](T &t, const QString &h) { return t.receiptSubject(h); }},
        {rowKey(Command::GroupEvent, "group name"), [](T &t, const QString &h) { return t.groupName(false, h); }},
        {rowKey(Command::GroupRename, "group name"), [](T &t, const QString &h) { return t.groupName(true, h); }},
        {rowKey(Command::GetUserConfig, "the user's settings"), [](T &t, const QString &h) { return t.userSettings(h); }},
        {rowKey(Command::GroupCreate, "group name"), [](T &t, const QString &h) { return t.createdGroup(false, h); }},
        {rowKey(Command::GroupCreate, "description"), [](T &t, const QString &h) { return t.createdGroup(true, h); }},
        {rowKey(Command::GroupFetch, "subject"), [](T &t, const QString &h) { return t.groupMessageSubject(h); }},
        {rowKey(Command::GroupMessageNotice, "subject"),
         [](T &t, const QString &h) { return t.readGroupNotice(NoticeField::Subject, h); }},
        {rowKey(Command::GroupMessageNotice, "group name"),
         [](T &t, const QString &h) { return t.readGroupNotice(NoticeField::GroupName, h); }},
        {rowKey(Command::GroupMessageNotice, "sender name"),
         [](T &t, const QString &h) { return t.readGroupNotice(NoticeField::SenderName, h); }},
        {rowKey(Command::GroupNotice, "notice"), [](T &t, const QString &h) { return t.groupPaneText(true, h); }},
        {rowKey(Command::GroupInfo, "description"), [](T &t, const QString &h) { return t.groupPaneText(false, h); }},
        {rowKey(Command::GroupEvent, "description"), [](T &t, const QString &h) { return t.addedGroupDescription(h); }},
        {rowKey(Command::GetUserInfo, "name"),
         [](T &t, const QString &h) { return t.colleagueProfile(ProfileSource::Fetched, true, h); }},
        {rowKey(Command::GetUserInfo, "details, signature and picture path"),
         [](T &t, const QString &h) { return t.colleagueProfile(ProfileSource::Fetched, false, h); }},
        {rowKey(Command::UserModified, "details and signature"),
         [](T &t, const QString &h) { return t.colleagueProfile(ProfileSource::Pushed, false, h); }},
        {rowKey(Command::GroupMembers, "card names"),
         [](T &t, const QString &h) { return t.memberCardName(CardSource::Listed, h); }},
        {rowKey(Command::GroupCard, "card name"),
         [](T &t, const QString &h) { return t.memberCardName(CardSource::Answer, h); }},
        {rowKey(Command::GroupEvent, "member's card name"),
         [](T &t, const QString &h) { return t.memberCardName(CardSource::Event, h); }},
        {rowKey(Command::MessageFetch, "body text"), [](T &t, const QString &h) { return t.bodyText(false, h); }},
        {rowKey(Command::MessageFetch, "body text, a large frame"),
         [](T &t, const QString &h) { return t.bodyText(false, h); }},
        {rowKey(Command::GroupFetch, "body text"), [](T &t, const QString &h) { return t.bodyText(true, h); }},
        {rowKey(Command::GroupFetch, "body text, a large frame"),
         [](T &t, const QString &h) { return t.bodyText(true, h); }},
        {rowKey(Command::GroupEvent, "owner name"), [](T &t, const QString &h) { return t.groupOwnerName(h); }},
        {rowKey(Command::MessageFetch, "body file names"),
         [](T &t, const QString &h) { return t.fileOffers(false, 1, h, false); }},
        {rowKey(Command::GroupFetch, "body file names"),
         [](T &t, const QString &h) { return t.fileOffers(true, 1, h, false); }},
        {rowKey(Command::MessageFetch, "body file offers"),
         [](T &t, const QString &) { return t.fileOffers(false, FieldBounds::MessageFiles * 4, "a.pdf", true); }},
        {rowKey(Command::GroupFetch, "body file offers"),
         [](T &t, const QString &) { return t.fileOffers(true, FieldBounds::MessageFiles * 4, "a.pdf", true); }},
        {rowKey(Command::MessageFetch, "body emoticon codes"),
         [](T &t, const QString &) { return t.bodyParts(false, true); }},
        {rowKey(Command::GroupFetch, "body emoticon codes"),
         [](T &t, const QString &) { return t.bodyParts(true, true); }},
        {rowKey(Command::MessageFetch, "body elements"),
         [](T &t, const QString &) { return t.bodyParts(false, false); }},
        {rowKey(Command::GroupFetch, "body elements"), [](T &t, const QString &) { return t.bodyParts(true, false); }},
        {rowKey(Command::GroupFetch, "sender name"), [](T &t, const QString &h) { return t.groupMessageSender(h); }},
        {rowKey(Command::SharedFile, "uploader name"), [](T &t, const QString &h) { return t.sharedFileUploader(h); }},
        {rowKey(Command::Verification, "name"), [](T &t, const QString &h) { return t.friendRequest(true, h); }},
        {rowKey(Command::Verification, "reason"), [](T &t, const QString &h) { return t.friendRequest(false, h); }},
        {rowKey(Command::MessageFetch, "body pictures' pixels decoded"),
         [](T &t, const QString &) { return t.messagePictures(false); }},
        {rowKey(Command::GroupFetch, "body pictures' pixels decoded"),
         [](T &t, const QString &) { return t.messagePictures(true); }},
        {rowKey(Command::MessageFetch, "bulk body text"), [](T &t, const QString &h) { return t.bulkText(h); }},
        {rowKey(Command::MessageFetch, "bulk body text, a large frame"),
         [](T &t, const QString &h) { return t.bulkText(h); }},
        {rowKey(Command::MessageFetch, "bulk body, stored"), [](T &t, const QString &h) { return t.bulkText(h); }},
        {QStringLiteral("file server download answer: voice clip's size"),
         [](T &t, const QString &) { return t.largeVoiceClip(); }},
        {rowKey(Command::BulkReaders, "readers"), [](T &t, const QString &) { return t.bulkReaders(); }},
        {rowKey(Command::Login, "display name"), [](T &t, const QString &h) { return t.loginName(false, h); }},
        {rowKey(Command::Login, "company name"), [](T &t, const QString &h) { return t.loginName(true, h); }},
        {rowKey(Command::Login, "role document"),
         [](T &t, const QString &) { return t.roleDocument(RoleField::Document); }},
        {rowKey(Command::Login, "web server address"), [](T &t, const QString &h) { return t.webServerAddress(h); }},
        {rowKey(Command::Login, "role rules"), [](T &t, const QString &) { return t.roleDocument(RoleField::Rules); }},
        {rowKey(Command::Login, "attachment size limit"),
         [](T &t, const QString &) { return t.roleDocument(RoleField::Value); }},
        {rowKey(Command::CategoryCreate, "folder name"), [](T &t, const QString &h) { return t.folderName(false, h); }},
        {rowKey(Command::CategoryRename, "folder name"), [](T &t, const QString &h) { return t.folderName(true, h); }},
        {rowKey(Command::SetUserInfo, "details and signature"),
         [](T &t, const QString &h) { return t.profileItem(true, false, h); }},
        {rowKey(Command::SetUserInfo, "picture path"), [](T &t, const QString &h) { return t.profileItem(true, true, h); }},
        {rowKey(Command::UserModified, "picture path"),
         [](T &t, const QString &h) { return t.profileItem(false, true, h); }},
        {QStringLiteral("person picture: bytes"),
         [](T &t, const QString &) { return t.webPicture(PictureSite::Person, true); }},
        {QStringLiteral("picture download: bytes"),
         [](T &t, const QString &) { return t.webPicture(PictureSite::Person, true); }},
        {QStringLiteral("person picture: pixels"),
         [](T &t, const QString &) { return t.webPicture(PictureSite::Person, false); }},
        {QStringLiteral("group picture: bytes"),
         [](T &t, const QString &) { return t.webPicture(PictureSite::Group, true); }},
        {QStringLiteral("group picture: pixels"),
         [](T &t, const QString &) { return t.webPicture(PictureSite::Group, false); }},
        {QStringLiteral("application icon: bytes"),
         [](T &t, const QString &) { return t.webPicture(PictureSite::Application, true); }},
        {QStringLiteral("application icon: pixels"),
         [](T &t, const QString &) { return t.webPicture(PictureSite::Application, false); }},
    };
    return table;
}

const QSet<QString> &TestHostileInventory::gaps()
{
    // Rows whose field this test does not send through the wire yet: the
    // organisation, user, group, contact, member, application, emoticon and
    // favourite lists (documents the test server builds whole from its
    // company); elements of message and bulk bodies, and bodies as stored;
    // budgets per turn; the shared files' web answers; a group's picture
    // path, whose refusal nothing shows; a name no handler of the push
    // reads.
    const auto row = [](Command command, const char *name) { return rowKey(command, name); };
    const auto reply = [](const char *reply, const char *name) {
        return QStringLiteral("%1: %2").arg(QLatin1String(reply), QLatin1String(name));
    };
    static const QSet<QString> known = {
        row(Command::UserModified, "name"),
        row(Command::SyncState, "department names"),
        row(Command::SyncState, "departments"),
        row(Command::GroupFetch, "body pictures"),
        row(Command::GroupFetch, "body, stored"),
        row(Command::MessageFetch, "body pictures"),
        row(Command::MessageFetch, "body, stored"),
        row(Command::MessageFetch, "attachments"),
        row(Command::MessageFetch, "receivers, not of a bulk message"),
        row(Command::SyncState, "memberships"),
        row(Command::SyncState, "department names, renamed"),
        row(Command::SyncState, "member names"),
        row(Command::UserList, "people"),
        row(Command::UserList, "names"),
        row(Command::UserList, "spellings"),
        row(Command::UserList, "details"),
        row(Command::UserList, "picture path"),
        row(Command::GetPlugins, "applications"),
        row(Command::GetPlugins, "application name"),
        row(Command::GetPlugins, "addresses, icon paths and window keys"),
        row(Command::GetFaces, "emoticons"),
        row(Command::GroupList, "groups"),
        row(Command::GroupList, "group names"),
        row(Command::GroupList, "owner names"),
        row(Command::GroupList, "descriptions"),
        row(Command::GroupInfo, "picture path"),
        row(Command::GroupMembers, "members"),
        row(Command::GroupEvent, "picture path"),
        row(Command::GroupEvent, "joiners and leavers"),
        row(Command::ContactList, "contacts and folders"),
        row(Command::ContactList, "folder names"),
        row(Command::MessageFetch, "sender name"),
        row(Command::MessageFetch, "bulk attachments"),
        row(Command::MessageFetch, "bulk receivers"),
        row(Command::MessageFetch, "bulk attachment and receiver entries"),
        row(Command::MessageFetch, "bulk body's files and pictures"),
        row(Command::MessageFetch, "bulk body's files and pictures, stored"),
        row(Command::MessageFetch, "bulk body's files listed"),
        row(Command::MessageFetch, "bulk body's file names"),
        row(Command::ReadReceipt, "receipts per turn"),
        row(Command::ReadReceipt, "toasts per turn"),
        row(Command::WithdrawalNotice, "withdrawals per turn"),
        row(Command::PresenceDocument, "users"),
        row(Command::FavouriteList, "favourites"),
        row(Command::FavouriteList, "favourite id"),
        row(Command::FavouriteList, "sender name"),
        row(Command::FavouriteList, "body"),
        reply("file server download answer", "file name"),
        // No window of the client opens the notice toast; a link card's
        // icon (a peer's link message, the chat log) is not sent yet; custom
        // emoticons come with the login.
        reply("notice icon", "bytes"),
        reply("link card icon", "bytes and pixels"),
        reply("message view link card icon", "bytes and pixels"),
        reply("file server download answer", "custom emoticon's size"),
        reply("file server download answer", "custom emoticons' sizes together"),
        reply("shared files listing", "files"),
        reply("shared files listing", "error message"),
        reply("shared files listing", "file name"),
        reply("shared files listing", "uploader name"),
        reply("shared file upload answer", "error message"),
        reply("shared file upload answer", "file name"),
        reply("shared file upload answer", "uploader name"),
        reply("shared file removal answer", "error message"),
    };
    return known;
}

void TestHostileInventory::initTestCase()
{
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
    // A group the user is in, for its events.
    Company::Group group;
    group.name = QStringLiteral("Everyone");
    group.ownerId = Me;
    group.created = QDateTime::currentMSecsSinceEpoch() * 1000;
    group.members.append({Me, QString(), 0});
    group.members.append({Anna, QString(), 0});
    m_groupId = m_server.company().addGroup(group).id;
    QVERIFY(logInToConversations(m_server));
    // The login's directory is stored before any case counts: a list the
    // server answers late is the login's work, not the first case's.
    AppSettings *settings = runningApp()->settings();
    QTRY_VERIFY_WITH_TIMEOUT(settings->userSyncId() == m_server.company().userSyncId()
                                 && settings->orgSyncId() == m_server.company().orgSyncId(),
                             scaledMsecs(20000));
    QVERIFY(logInPeer(m_anna, m_server));
    runningApp()->settings()->setMsgReadedTipShow(true);
    runningApp()->settings()->setRecvMsgTipShow(false);
    WebApplicationService *web = runningApp()->dataManager()->webApplications();
    QTRY_VERIFY_WITH_TIMEOUT(!web->plugins().isEmpty(), scaledMsecs(20000));
    m_board = web->plugins().firstKey();
}

void TestHostileInventory::everyRowHasARecipeOrIsAKnownGap()
{
    QSet<QString> rows;
    for (const FieldInventory::Field &field : FieldInventory::fields()) {
        // Texts and lists, pictures by what they decode to, and the files a
        // peer puts on the file server by their size.
        const bool peerFile = field.kind == Kind::Bytes && field.reply
                              && QLatin1String(field.reply) == QLatin1String("file server download answer");
        if (field.kind == Kind::Line || field.kind == Kind::Text || field.kind == Kind::List
            || field.kind == Kind::Picture || peerFile)
            rows.insert(rowKey(field));
    }
    QSet<QString> sendable;
    for (auto it = recipes().cbegin(); it != recipes().cend(); ++it)
        sendable.insert(it.key());
    QVERIFY2((sendable & gaps()).isEmpty(), "a row is both sent and a gap");
    QStringList neither = (rows - sendable - gaps()).values();
    neither.sort();
    QVERIFY2(neither.isEmpty(), qPrintable(QStringLiteral("no recipe and no gap: ") + neither.join(QLatin1String(", "))));
    QStringList unused = (sendable - rows).values();
    QVERIFY2(unused.isEmpty(), qPrintable(QStringLiteral("a recipe for no row: ") + unused.join(QLatin1String(", "))));
    QStringList gone = (gaps() - rows).values();
    gone.sort();
    // Rows renamed or split elsewhere leave a gap behind: told, not failed.
    if (!gone.isEmpty())
        qWarning() << "gaps that are no rows:" << gone;
}

void TestHostileInventory::hostileField_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("bound");
    for (const FieldInventory::Field &field : FieldInventory::fields()) {
        if (recipes().contains(rowKey(field)))
            QTest::newRow(qPrintable(rowKey(field))) << rowKey(field) << int(field.kind) << int(field.most);
    }
}

void TestHostileInventory::settle()
{
    waitForQuietDatabase(100);
}

void TestHostileInventory::hostileField()
{
    QFETCH(QString, key);
    QFETCH(int, kind);
    QFETCH(int, bound);
    settle();
    const bool text = Kind(kind) == Kind::Line || Kind(kind) == Kind::Text || Kind(kind) == Kind::List;
    const QString hostile = text ? QStringLiteral("<b>\u202Eevil</b>\nx") + QString(bound * 4, QLatin1Char('w'))
                                 : QString();

    const Seen seen = recipes().value(key)(*this, hostile);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(m_statements && m_layouts, "the recipe counted nothing");
    const int statements = m_statements->count();
    const QString made = m_statements->summary();
    const int layouts = m_layouts->count();
    const qint64 guiDecodes = m_decodes->guiDecodes();
    m_statements.reset();
    m_layouts.reset();
    m_decodes.reset();

    // A picture or a clip: what it became the recipe tells; none decoded
    // where it holds up the user.
    QCOMPARE(guiDecodes, 0);
    QVERIFY2(seen.stored.size() <= bound + seen.beside, qPrintable(QString::number(seen.stored.size())));
    QVERIFY2(seen.shown.size() <= bound + seen.beside, qPrintable(QString::number(seen.shown.size())));
    if (Kind(kind) == Kind::Line) {
        for (const QString &text : {seen.stored, seen.shown}) {
            QVERIFY(!text.contains(QLatin1Char('\n')));
            QVERIFY(!text.contains(QChar(0x202E)));
        }
    }
    // Arrival, storing and showing: the same few steps whatever the size.
    QVERIFY2(statements < 60, qPrintable(QStringLiteral("%1: %2").arg(statements).arg(made)));
    QVERIFY2(layouts < 60, qPrintable(QString::number(layouts)));
}

void TestHostileInventory::megabyteNoticeTitle()
{
    // Far past what a card reads: the open board shows the notice as stored.
    settle();
    StatementCount statements;
    const Seen seen = notice(QStringLiteral("title"), QString(1 << 20, QLatin1Char('t')));
    QVERIFY(!QTest::currentTestFailed());
    QCOMPARE(seen.stored, QString(FieldBounds::NoticeTitle, QLatin1Char('t')));
    // Elided where it is drawn; readers such as a screen reader get it whole.
    QCOMPARE(m_card->titleLabel()->text(), seen.stored);
    const QString shown = m_card->titleLabel()->shownText();
    QVERIFY2(shown.startsWith(QLatin1String("ttt")) && shown.endsWith(QChar(0x2026)), qPrintable(shown.left(40)));
    QVERIFY2(statements.count() < 60, qPrintable(QString::number(statements.count())));
}

void TestHostileInventory::changedUserListIsFetchedOnce()
{
    // The directory changed while the line was down. The relogin asks for
    // the users; that answer is held until the group list's answer has
    // asked for them too: asked again with the old sync id, the whole list
    // would come twice. Asked after the list is written, nothing comes.
    settle();
    MessageServer &messaging = m_server.messaging();
    const MessageServer::Handler answer = messaging.handler(Command::GetOrganizationUsers);
    QPointer<MessageConnection> heldLine;
    Packet held;
    int stale = 0;
    int current = 0;
    messaging.setHandler(Command::GetOrganizationUsers, [&](MessageConnection *line, const Packet &request) {
        const bool whole = request.property(QStringLiteral("syncid")) != m_server.company().userSyncId().toUtf8();
        (whole ? stale : current) += 1;
        if (!heldLine && whole) {
            heldLine = line;
            held = request;
            return;
        }
        answer(line, request);
    });
    const auto restore = qScopeGuard([&] { messaging.setHandler(Command::GetOrganizationUsers, answer); });
    m_server.company().touchUsers();
    QSignalSpy applied(runningApp()->dataManager(), &DataManager::userListApplied);

    QVERIFY(relogin());
    QVERIFY(heldLine);
    answer(heldLine, held);
    QTRY_VERIFY_WITH_TIMEOUT(!applied.isEmpty(), scaledMsecs(20000));
    QTRY_VERIFY2_WITH_TIMEOUT(current == 1, qPrintable(QStringLiteral("asked with the old sync id %1 times, then %2")
                                                          .arg(stale)
                                                          .arg(current)),
                              scaledMsecs(20000));
    QCOMPARE(stale, 1);
    QCOMPARE(applied.size(), 1);
    QCOMPARE(runningApp()->settings()->userSyncId(), m_server.company().userSyncId());
}

Seen TestHostileInventory::messageSubject(const QString &hostile)
{
    const QString msgId = newId();
    countFromHere();
    m_anna.send(rawMessage(Me, msgId, hostile, "<VMF><Text>hello</Text></VMF>"));
    return listedSubject(msgId);
}

Seen TestHostileInventory::readNoticeSubject(const QString &hostile)
{
    const QString msgId = newId();
    Packet notice(Command::MessageNotice);
    notice.setParameters({msgId, Anna, QStringLiteral("S10001"), QStringLiteral("Anna"),
                          QString::number(QDateTime::currentMSecsSinceEpoch() * 1000)});
    notice.addProperty(QStringLiteral("msgtype"), QStringLiteral("0"));
    notice.addProperty(QStringLiteral("msgflag"), QStringLiteral("0"));
    notice.addProperty(QStringLiteral("subject"), hostile);
    notice.addProperty(QStringLiteral("isreaded"), QStringLiteral("1"));
    countFromHere();
    m_server.push(m_server.connectionOf(QStringLiteral("demo")), notice);
    // Stored as read and not listed: the list shows what is new.
    if (!QTest::qWaitFor([&] { return !storedValue("SELECT Msg_ID FROM vel_Msg WHERE Msg_ID = ?", {msgId}).isNull(); },
                         scaledMsecs(20000))) {
        QTest::qFail("the notice was not stored", __FILE__, __LINE__);
        return {};
    }
    return {storedValue("SELECT Msg_Subject FROM vel_Msg WHERE Msg_ID = ?", {msgId}).toString(), QString()};
}

Seen TestHostileInventory::listedSubject(const QString &msgId)
{
    const auto row = [this] { return RecentModel::recentNode(recent()->getNode(RecentManager::Person, Anna)); };
    if (!QTest::qWaitFor([&] { return row() && row()->msgId == msgId; }, scaledMsecs(20000))) {
        QTest::qFail("the message was not listed", __FILE__, __LINE__);
        return {};
    }
    recentTab()->window()->repaint();
    const QModelIndex index = recent()->model()->getIndexByNode(recent()->getNode(RecentManager::Person, Anna));
    return {storedValue("SELECT Msg_Subject FROM vel_Msg WHERE Msg_ID = ?", {msgId}).toString(),
            index.data(NoteRole).toString()};
}

Seen TestHostileInventory::notice(const QString &element, const QString &hostile)
{
    QString xml;
    QXmlStreamWriter writer(&xml);
    writer.writeStartElement(QStringLiteral("app_data"));
    writer.writeTextElement(QStringLiteral("app_name"), element == QLatin1String("app_name") ? hostile : m_board);
    for (const QString &name : {QStringLiteral("title"), QStringLiteral("desc"), QStringLiteral("url")})
        writer.writeTextElement(name, name == element ? hostile : QStringLiteral("x"));
    writer.writeEndElement();

    const bool keyed = element == QLatin1String("app_name");
    if (!keyed && !openBoard())
        return {};
    const QString msgId = newId();
    Packet send = rawMessage(Me, msgId, QStringLiteral("notice"), xml.toUtf8());
    send.addProperty(QStringLiteral("msgtype"), QString::number(MessageKind::Application));
    countFromHere();
    m_anna.send(send);
    if (!QTest::qWaitFor([&] { return !storedValue("SELECT Msg_ID FROM vel_Msg_App WHERE Msg_ID = ?", {msgId}).isNull(); },
                         scaledMsecs(20000))) {
        QTest::qFail("the notice was not stored", __FILE__, __LINE__);
        return {};
    }
    const QString stored = storedValue("SELECT Msg_Content FROM vel_Msg_App WHERE Msg_ID = ?", {msgId}).toString();
    if (keyed) {
        // Filed under the key as cut, which names no listed application:
        // no board shows it; before the list came its board had the key's name.
        const QString key = storedValue("SELECT App_ID FROM vel_Msg_App WHERE Msg_ID = ?", {msgId}).toString();
        BaseNode *board = recent()->getNode(RecentManager::Board, key);
        const QString name = board ? recent()->model()->getIndexByNode(board).data(Qt::DisplayRole).toString()
                                   : QString();
        return {key, name};
    }

    m_card = nullptr;
    const auto card = [&] {
        BoardChatWidget *page = recentTab()->getBoardDialog(m_board);
        if (page && page->isVisible()) {
            for (BoardItem *item : page->items()) {
                if (item->msgId() == msgId && item->isVisible())
                    m_card = item;
            }
        }
        return m_card != nullptr;
    };
    if (!QTest::qWaitFor(card, scaledMsecs(20000))) {
        QTest::qFail("the notice's card is not on screen", __FILE__, __LINE__);
        return {};
    }
    const ElidingLabel *title = m_card->titleLabel();
    if (title->fontMetrics().horizontalAdvance(title->shownText()) > title->width()) {
        QTest::qFail("the title runs past its card", __FILE__, __LINE__);
        return {};
    }
    return {storedElement(stored, element), QString()};
}

bool TestHostileInventory::openBoard()
{
    // The board's row, as its first notice makes it, opened as the user does:
    // a click on it.
    if (!recent()->getNode(RecentManager::Board, m_board)) {
        const QByteArray first = "<app_data><app_name>" + m_board.toHtmlEscaped().toUtf8()
            + "</app_name><title>first</title></app_data>";
        Packet send = rawMessage(Me, newId(), QStringLiteral("first"), first);
        send.addProperty(QStringLiteral("msgtype"), QString::number(MessageKind::Application));
        m_anna.send(send);
    }
    BaseNode *node = nullptr;
    if (!QTest::qWaitFor([&] { return (node = recent()->getNode(RecentManager::Board, m_board)); },
                         scaledMsecs(20000))) {
        QTest::qFail("no board", __FILE__, __LINE__);
        return false;
    }
    QListView *view = recentTab()->view();
    const QModelIndex index = recent()->model()->getIndexByNode(node);
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
    BoardChatWidget *page = nullptr;
    if (!QTest::qWaitFor([&] { return (page = recentTab()->getBoardDialog(m_board)) && page->isVisible(); },
                         scaledMsecs(20000))) {
        QTest::qFail("the board does not open", __FILE__, __LINE__);
        return false;
    }
    return true;
}

Seen TestHostileInventory::receiptSubject(const QString &hostile)
{
    const Packet receipt = receiptOfOwnMessage(Anna, hostile);
    countFromHere();
    m_server.push(m_server.connectionOf(QStringLiteral("demo")), receipt);
    if (!QTest::qWaitFor([] { return NoticeOpenMsgDialog::m_dialog && NoticeOpenMsgDialog::m_dialog->isVisible(); },
                         scaledMsecs(20000))
        || !QTest::qWaitFor([&] { return NoticeOpenMsgDialog::m_dialog->subject().startsWith(QLatin1String("<b>")); },
                            scaledMsecs(20000))) {
        QTest::qFail("no toast", __FILE__, __LINE__);
        return {};
    }
    // The receipt is not stored: only the message's state is.
    return {QString(), NoticeOpenMsgDialog::m_dialog->subject()};
}

GroupData *TestHostileInventory::group()
{
    GroupData *record = nullptr;
    if (!QTest::qWaitFor([&] { return (record = runningApp()->dataManager()->groupManager()->groupData(m_groupId)); },
                         scaledMsecs(20000)))
        QTest::qFail("the group was not listed", __FILE__, __LINE__);
    return record;
}

Seen TestHostileInventory::groupMessageSubject(const QString &hostile)
{
    if (!group())
        return {};
    const QString msgId = newId();
    countFromHere();
    m_anna.send(groupMessage(m_groupId, msgId, hostile, "<VMF><Text>hello</Text></VMF>"));
    const auto row = [this] { return RecentModel::recentNode(recent()->getNode(RecentManager::Group, m_groupId)); };
    if (!QTest::qWaitFor([&] { return row() && row()->msgId == msgId; }, scaledMsecs(20000))) {
        QTest::qFail("the message was not listed", __FILE__, __LINE__);
        return {};
    }
    recentTab()->window()->repaint();
    const QModelIndex index = recent()->model()->getIndexByNode(recent()->getNode(RecentManager::Group, m_groupId));
    return {storedValue("SELECT Msg_Subject FROM vel_Msg_Group WHERE Msg_ID = ?", {msgId}).toString(),
            index.data(NoteRole).toString()};
}

Seen TestHostileInventory::readGroupNotice(NoticeField field, const QString &hostile)
{
    if (!group())
        return {};
    const QString msgId = newId();
    const auto either = [&](NoticeField which, const char *otherwise) {
        return field == which ? hostile : QLatin1String(otherwise);
    };
    Packet notice(Command::GroupMessageNotice);
    notice.setParameters({m_groupId, either(NoticeField::GroupName, "Everyone"), msgId, Anna, QStringLiteral("S10001"),
                          either(NoticeField::SenderName, "Anna"),
                          QString::number(QDateTime::currentMSecsSinceEpoch() * 1000)});
    notice.addProperty(QStringLiteral("subject"), either(NoticeField::Subject, "hello"));
    notice.addProperty(QStringLiteral("msgtype"), QStringLiteral("0"));
    notice.addProperty(QStringLiteral("isreaded"), QStringLiteral("1"));
    countFromHere();
    m_server.push(m_server.connectionOf(QStringLiteral("demo")), notice);
    // Stored as read and not listed: the list shows what is new.
    const char *column = field == NoticeField::Subject     ? "Msg_Subject"
                         : field == NoticeField::GroupName ? "Group_Name"
                                                           : "Sender_Name";
    const auto stored = [&] {
        return storedValue(QStringLiteral("SELECT %1 FROM vel_Msg_Group WHERE Msg_ID = ?").arg(QLatin1String(column)),
                          {msgId});
    };
    if (!QTest::qWaitFor([&] { return !stored().isNull(); }, scaledMsecs(20000))) {
        QTest::qFail("the notice was not stored", __FILE__, __LINE__);
        return {};
    }
    return {stored().toString(), QString()};
}

GroupSettingWidget *TestHostileInventory::groupPane(const QString &groupId)
{
    GroupSettingWidget *pane = GroupSettingWidget::getGroupSettingWidget(*runningApp()->dataManager());
    pane->initCurrentGroupSettingWidget(groupId);
    pane->show();
    return pane;
}

Seen TestHostileInventory::groupPaneText(bool notice, const QString &hostile)
{
    GroupData *group = this->group();
    if (!group)
        return {};
    Company::Group *set = m_server.company().group(m_groupId);
    (notice ? set->notice : set->description) = hostile;
    GroupNoticeEdit *edit = groupPane(m_groupId)->findChild<GroupNoticeEdit *>(
        notice ? QStringLiteral("textEdit_notice") : QStringLiteral("textEdit_describe"));
    const auto stored = [&] { return notice ? group->notice() : group->description(); };
    const QString before = stored();
    const QString shownBefore = edit->toPlainText();
    countFromHere();
    CommonSocket *socket = runningApp()->dataManager()->socket();
    if (notice)
        socket->addGroupGetNoticePacket(m_groupId);
    else
        socket->addGroupGetInfoPacket(m_groupId);
    // The pane's box holds less than the record: shown is where it starts.
    const auto shown = [&] {
        const QString text = edit->toPlainText();
        return stored() != before && text != shownBefore && stored().startsWith(text);
    };
    if (!QTest::qWaitFor(shown, scaledMsecs(20000))) {
        QTest::qFail(qPrintable(QStringLiteral("the pane does not show it: %1 stored, %2 shown")
                                    .arg(stored().size())
                                    .arg(edit->toPlainText().size())),
                     __FILE__, __LINE__);
        return {};
    }
    return {stored(), edit->toPlainText()};
}

Seen TestHostileInventory::addedGroupDescription(const QString &hostile)
{
    const QString id = QStringLiteral("G") + newId().left(8);
    Packet added(Command::GroupEvent);
    added.setParameters({QStringLiteral("EGC"), id, QStringLiteral("Added"),
                         QString::number(QDateTime::currentMSecsSinceEpoch() * 1000), Anna, QStringLiteral("S10001"),
                         QStringLiteral("Anna")});
    added.addProperty(QStringLiteral("desc"), hostile);
    added.addProperty(QStringLiteral("type"), QStringLiteral("0"));
    countFromHere();
    m_server.push(m_server.connectionOf(QStringLiteral("demo")), added);
    GroupData *record = nullptr;
    if (!QTest::qWaitFor([&] { return (record = runningApp()->dataManager()->groupManager()->groupData(id)); },
                         scaledMsecs(20000))) {
        QTest::qFail("the group was not added", __FILE__, __LINE__);
        return {};
    }
    // Stored without it: the description on disk is the one a fetch brings.
    const auto *edit = groupPane(id)->findChild<GroupNoticeEdit *>(QStringLiteral("textEdit_describe"));
    if (!storedValue("SELECT Group_Desc FROM vel_Group WHERE Group_ID = ?", {id}).toString().isEmpty()) {
        QTest::qFail("the description was stored as sent", __FILE__, __LINE__);
        return {};
    }
    return {record->description(), edit->toPlainText()};
}

Seen TestHostileInventory::colleagueProfile(ProfileSource source, bool name, const QString &hostile)
{
    const auto listed = [this] { return recent()->getNode(RecentManager::Person, Anna); };
    if (!listed()) {
        m_anna.send(rawMessage(Me, newId(), QStringLiteral("hello"), "<VMF><Text>hello</Text></VMF>"));
        if (!QTest::qWaitFor([&] { return listed() != nullptr; }, scaledMsecs(20000))) {
            QTest::qFail("the colleague was not listed", __FILE__, __LINE__);
            return {};
        }
    }
    PersonData *record = runningApp()->dataManager()->findPersonData(Anna);
    const auto stored = [&] { return name ? record->name() : record->note(); };
    Company::Person *anna = m_server.company().person(Anna);
    const Company::Person kept = *anna;
    const auto send = [&](const QString &value) {
        if (source == ProfileSource::Fetched) {
            (name ? anna->name : anna->signature) = value;
            runningApp()->dataManager()->socket()->addGetUserInfoPacket(Anna);
            return;
        }
        QString document;
        QXmlStreamWriter writer(&document);
        writer.writeStartElement(QStringLiteral("u"));
        writer.writeStartElement(QStringLiteral("i"));
        writer.writeAttribute(QStringLiteral("s1"), QStringLiteral("NOTE"));
        writer.writeCharacters(value);
        writer.writeEndElement();
        writer.writeEndElement();
        Packet changed(Command::UserModified);
        changed.setParameters({Anna});
        changed.addProperty(QStringLiteral("content-length"), QString::number(document.toUtf8().size()));
        changed.setBody(document.toUtf8());
        m_server.push(m_server.connectionOf(QStringLiteral("demo")), changed);
    };
    // A plain value first, so the field's own arrival shows as a change.
    send(QStringLiteral("plain"));
    bool arrived = QTest::qWaitFor([&] { return stored() == QLatin1String("plain"); }, scaledMsecs(20000));
    countFromHere();
    send(hostile);
    arrived = arrived && QTest::qWaitFor([&] { return stored().startsWith(QLatin1String("<b>")); }, scaledMsecs(20000));
    *anna = kept;
    if (!arrived) {
        QTest::qFail("the profile did not change", __FILE__, __LINE__);
        return {};
    }
    recentTab()->window()->repaint();
    const QModelIndex row = recent()->model()->getIndexByNode(listed());
    const QString shown = name ? row.data(Qt::DisplayRole).toString() : QString();
    if (name && !shown.startsWith(QLatin1String("<b>"))) {
        QTest::qFail("the colleague's row does not show the name", __FILE__, __LINE__);
        return {};
    }
    return {stored(), shown};
}

Seen TestHostileInventory::bodyText(bool inGroup, const QString &hostile)
{
    if (inGroup && !group())
        return {};
    const QString msgId = newId();
    const QByteArray body = "<VMF><Text>" + hostile.toHtmlEscaped().toUtf8() + "</Text></VMF>";
    recentTab()->CreateChat(inGroup ? BaseNode::Group : BaseNode::Person, inGroup ? m_groupId : Anna);
    BaseChatWidget *page = inGroup ? static_cast<BaseChatWidget *>(recentTab()->getGroupDialog(m_groupId))
                                   : recentTab()->getPersonDialog(Anna);
    if (!page) {
        QTest::qFail("no conversation page", __FILE__, __LINE__);
        return {};
    }
    countFromHere();
    m_anna.send(inGroup ? groupMessage(m_groupId, msgId, QStringLiteral("hello"), body)
                        : rawMessage(Me, msgId, QStringLiteral("hello"), body));
    const auto stored = [&] {
        return storedValue(inGroup ? "SELECT Msg_Content FROM vel_Msg_Group WHERE Msg_ID = ?"
                                  : "SELECT Msg_Content FROM vel_Msg WHERE Msg_ID = ?",
                          {msgId});
    };
    // The message as the page shows it: from its start to the end of its
    // run of 'w' (the line telling of the cut is the client's own).
    const auto shown = [&] {
        const QString text = page->view()->toPlainText();
        const int start = text.lastIndexOf(QLatin1String("<b>"));
        const int end = text.lastIndexOf(QLatin1String("ww"));
        return start < 0 || end < start ? QString() : text.mid(start, end - start + 2);
    };
    if (!QTest::qWaitFor([&] { return !stored().isNull() && !shown().isEmpty(); }, scaledMsecs(20000))) {
        QTest::qFail("the message is not shown", __FILE__, __LINE__);
        return {};
    }
    // What the stored body holds as text, its elements aside.
    QString text;
    QXmlStreamReader reader(stored().toString());
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::Characters)
            text += reader.text();
    }
    return {text, shown()};
}

QString TestHostileInventory::storedBody(bool inGroup, const QString &body)
{
    if (inGroup && !group())
        return {};
    recentTab()->CreateChat(inGroup ? BaseNode::Group : BaseNode::Person, inGroup ? m_groupId : Anna);
    const QString msgId = newId();
    countFromHere();
    m_anna.send(inGroup ? groupMessage(m_groupId, msgId, QStringLiteral("hello"), body.toUtf8())
                        : rawMessage(Me, msgId, QStringLiteral("hello"), body.toUtf8()));
    const auto stored = [&] {
        return storedValue(inGroup ? "SELECT Msg_Content FROM vel_Msg_Group WHERE Msg_ID = ?"
                                  : "SELECT Msg_Content FROM vel_Msg WHERE Msg_ID = ?",
                          {msgId});
    };
    if (!QTest::qWaitFor([&] { return !stored().isNull(); }, scaledMsecs(20000))) {
        QTest::qFail("the message was not stored", __FILE__, __LINE__);
        return {};
    }
    return stored().toString();
}

Seen TestHostileInventory::bodyParts(bool inGroup, bool codes)
{
    // Four times as many as are kept: codes in one text, or pieces of text.
    const int count = 4 * (codes ? FieldBounds::MessageEmoticons : FieldBounds::MessageParts);
    QString body = QStringLiteral("<VMF>");
    body += codes ? QStringLiteral("<Text>") + QStringLiteral("/:a").repeated(count) + QStringLiteral("</Text>")
                  : QStringLiteral("<Text>a</Text>").repeated(count);
    body += QStringLiteral("</VMF>");
    const QString stored = storedBody(inGroup, body);
    if (stored.isNull())
        return {};
    int kept = 0;
    QXmlStreamReader reader(stored);
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (codes && token == QXmlStreamReader::Characters)
            kept += reader.text().count(QLatin1String("/:a"));
        else if (!codes && token == QXmlStreamReader::StartElement && reader.name() == QLatin1String("Text"))
            ++kept;
    }
    if (kept == 0) {
        QTest::qFail("nothing was kept", __FILE__, __LINE__);
        return {};
    }
    return {QString(kept, QLatin1Char('e')), QString()};
}

Seen TestHostileInventory::fileOffers(bool inGroup, int count, const QString &name, bool counted)
{
    QString body;
    QXmlStreamWriter writer(&body);
    writer.writeStartElement(QStringLiteral("VMF"));
    for (int i = 0; i < count; ++i) {
        writer.writeStartElement(QStringLiteral("File"));
        writer.writeAttribute(QStringLiteral("name"), name);
        writer.writeAttribute(QStringLiteral("size"), QStringLiteral("1"));
        writer.writeAttribute(QStringLiteral("fshost"), QStringLiteral("h:1"));
        writer.writeAttribute(QStringLiteral("type"), QStringLiteral("0"));
        writer.writeCharacters(name + QStringLiteral(";F%1").arg(i));
        writer.writeEndElement();
    }
    writer.writeEndElement();
    const QString stored = storedBody(inGroup, body);
    if (stored.isNull())
        return {};
    QStringList names;
    QXmlStreamReader reader(stored);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("File"))
            names << reader.attributes().value(QLatin1String("name")).toString();
    }
    if (names.isEmpty()) {
        QTest::qFail("no offer was kept", __FILE__, __LINE__);
        return {};
    }
    return {counted ? QString(names.size(), QLatin1Char('f')) : names.first(), QString()};
}

Seen TestHostileInventory::memberCardName(CardSource source, const QString &hostile)
{
    if (!group())
        return {};
    // What the server lists the member by: plain until the field is sent.
    const auto listAs = [this](const QString &card) {
        for (Company::GroupMember &member : m_server.company().group(m_groupId)->members) {
            if (member.userId == Anna)
                member.card = card;
        }
    };
    listAs(QStringLiteral("plain"));
    recentTab()->CreateChat(BaseNode::Group, m_groupId);
    GroupChatDialog *page = recentTab()->getGroupDialog(m_groupId);
    if (!page) {
        QTest::qFail("no group page", __FILE__, __LINE__);
        return {};
    }
    const auto stored = [&] { return page->memberPanel()->nameMap().value(Anna); };
    const auto rename = [&](const QString &card) {
        Packet named(Command::GroupEvent);
        named.setParameters({QStringLiteral("NNN"), m_groupId, QStringLiteral("Everyone"), Anna, card});
        m_server.push(m_server.connectionOf(QStringLiteral("demo")), named);
    };
    // A plain card first, so the field's own arrival shows as a change.
    rename(QStringLiteral("plain"));
    bool listed = QTest::qWaitFor([&] { return stored() == QLatin1String("plain"); }, scaledMsecs(20000));
    countFromHere();
    CommonSocket *socket = runningApp()->dataManager()->socket();
    if (source == CardSource::Event) {
        rename(hostile);
    } else if (source == CardSource::Listed) {
        // As the page asks on opening.
        listAs(hostile);
        socket->addGroupListUserPacket(m_groupId);
    } else {
        // The server answers with the card it took (and tells the members
        // by an event as well: both are cut where they are read).
        socket->addModifyGroupCardPacket(m_groupId, Anna, hostile);
    }
    listed = listed && QTest::qWaitFor([&] { return stored().startsWith(QLatin1String("<b>")); }, scaledMsecs(20000));
    if (!listed) {
        QTest::qFail("the card was not listed", __FILE__, __LINE__);
        return {};
    }
    QListView *view = page->memberPanel()->view();
    QString shown;
    for (int i = 0; i < view->model()->rowCount(); ++i) {
        const QModelIndex index = view->model()->index(i, 0);
        if (index.data(IdRole).toString() == Anna)
            shown = index.data(Qt::DisplayRole).toString();
    }
    if (!shown.startsWith(QLatin1String("<b>"))) {
        QTest::qFail("the member's row does not show the card", __FILE__, __LINE__);
        return {};
    }
    return {stored(), shown};
}

Seen TestHostileInventory::groupOwnerName(const QString &hostile)
{
    GroupData *group = this->group();
    if (!group)
        return {};
    Packet transferred(Command::GroupEvent);
    transferred.setParameters(
        {QStringLiteral("EGT"), m_groupId, QStringLiteral("Everyone"), Me, QStringLiteral("S10001"), hostile});
    countFromHere();
    m_server.push(m_server.connectionOf(QStringLiteral("demo")), transferred);
    if (!QTest::qWaitFor([&] { return group->ownerName().startsWith(QLatin1String("<b>")); }, scaledMsecs(20000))) {
        QTest::qFail("the owner was not renamed", __FILE__, __LINE__);
        return {};
    }
    return {group->ownerName(), QString()};
}

Seen TestHostileInventory::groupMessageSender(const QString &hostile)
{
    if (!group())
        return {};
    // The server names a group message's sender as its directory does.
    Company::Person *anna = m_server.company().person(Anna);
    const QString name = anna->name;
    anna->name = hostile;
    const QString msgId = newId();
    countFromHere();
    m_anna.send(groupMessage(m_groupId, msgId, QStringLiteral("hello"), "<VMF><Text>hello</Text></VMF>"));
    const auto stored = [&] { return storedValue("SELECT Sender_Name FROM vel_Msg_Group WHERE Msg_ID = ?", {msgId}); };
    const bool arrived = QTest::qWaitFor([&] { return !stored().isNull(); }, scaledMsecs(20000));
    anna->name = name;
    if (!arrived) {
        QTest::qFail("the message was not stored", __FILE__, __LINE__);
        return {};
    }
    return {stored().toString(), QString()};
}

Seen TestHostileInventory::sharedFileUploader(const QString &hostile)
{
    if (!group())
        return {};
    recentTab()->CreateChat(BaseNode::Group, m_groupId);
    const QString x = QStringLiteral("x");
    Packet shared(Command::SharedFile);
    shared.setParameters({x, QStringLiteral("group"), m_groupId, x, QStringLiteral("0"), x, Anna, hostile});
    const QString before = storedValue("SELECT MAX(rowid) FROM vel_Msg_Group").toString();
    countFromHere();
    m_server.push(m_server.connectionOf(QStringLiteral("demo")), shared);
    const auto tip = [&] {
        return storedValue("SELECT Msg_Content FROM vel_Msg_Group WHERE Group_ID = ? AND rowid > ? ORDER BY rowid DESC",
                          {m_groupId, before.isEmpty() ? QStringLiteral("0") : before})
            .toString();
    };
    if (!QTest::qWaitFor([&] { return !tip().isEmpty(); }, scaledMsecs(20000))) {
        QTest::qFail("no tip stored", __FILE__, __LINE__);
        return {};
    }
    const QModelIndex row = recent()->model()->getIndexByNode(recent()->getNode(RecentManager::Group, m_groupId));
    recentTab()->window()->repaint();
    const int beside = ChatManager::tr("%1 upload new file,Please go to group sharing!").size() - 2;
    return {tip(), row.data(NoteRole).toString(), beside};
}

Seen TestHostileInventory::groupName(bool answered, const QString &hostile)
{
    GroupData *group = this->group();
    if (!group)
        return {};
    recentTab()->CreateChat(BaseNode::Group, m_groupId);
    const auto rename = [&](const QString &name) {
        Packet renamed(Command::GroupEvent);
        renamed.setParameters({QStringLiteral("EGM"), m_groupId, name,
                               QString::number(QDateTime::currentMSecsSinceEpoch() * 1000)});
        m_server.push(m_server.connectionOf(QStringLiteral("demo")), renamed);
    };
    // A plain name first, so the field's own arrival shows as a change.
    const QString plain = QStringLiteral("plain ") + newId().left(8);
    rename(plain);
    const bool renamed = QTest::qWaitFor([&] { return group->name() == plain; }, scaledMsecs(20000));
    countFromHere();
    if (answered)
        runningApp()->dataManager()->socket()->addGroupModifyPacket(m_groupId, hostile);
    else
        rename(hostile);
    if (!renamed || !QTest::qWaitFor([&] { return group->name() != plain; }, scaledMsecs(20000))) {
        QTest::qFail("the group was not renamed", __FILE__, __LINE__);
        return {};
    }
    const QModelIndex row = recent()->model()->getIndexByNode(recent()->getNode(RecentManager::Group, m_groupId));
    recentTab()->window()->repaint();
    return {storedValue("SELECT Group_Name FROM vel_Group WHERE Group_ID = ?", {m_groupId}).toString(),
            row.data(Qt::DisplayRole).toString()};
}

Seen TestHostileInventory::friendRequest(bool name, const QString &hostile)
{
    const QString msgId = newId();
    const QString micro = QString::number(QDateTime::currentMSecsSinceEpoch() * 1000);
    Packet asked(Command::Verification);
    asked.setParameters({QStringLiteral("NIVU"), msgId, Anna, name ? hostile : QStringLiteral("Anna"), micro});
    asked.addProperty(QStringLiteral("groupid"), QStringLiteral("CAT"));
    asked.addProperty(QStringLiteral("desc"), name ? QStringLiteral("hello") : hostile);
    countFromHere();
    m_server.push(m_server.connectionOf(QStringLiteral("demo")), asked);

    const QString inbox = QStringLiteral("Verify#0");
    BaseNode *node = nullptr;
    if (!QTest::qWaitFor([&] { return (node = recent()->getNode(RecentManager::Verify, inbox)); },
                         scaledMsecs(20000))) {
        QTest::qFail("no inbox row", __FILE__, __LINE__);
        return {};
    }
    QListView *view = recentTab()->view();
    const QModelIndex index = recent()->model()->getIndexByNode(node);
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
    VerifyBox *box = nullptr;
    const auto shown = [&] {
        VerifyChatDialog *page = recentTab()->getVerifyDialog(inbox);
        if (page && page->isVisible()) {
            for (VerifyBox *entry : page->boxes()) {
                if (entry->msgId() == msgId && entry->isVisible())
                    box = entry;
            }
        }
        return box != nullptr;
    };
    if (!QTest::qWaitFor(shown, scaledMsecs(20000))) {
        QTest::qFail("the request is not on screen", __FILE__, __LINE__);
        return {};
    }
    const char *column = name ? "User_Name" : "Msg_Content";
    const QString stored =
        storedValue(QStringLiteral("SELECT %1 FROM vel_Msg_Verify WHERE Msg_ID = ?").arg(QLatin1String(column)),
                   {msgId})
            .toString();
    // Rich labels: what the user reads of them.
    const auto visible = [](const QLabel *label) {
        QTextDocument document;
        document.setHtml(label->text());
        return document.toPlainText();
    };
    if (!name)
        return {stored, visible(box->messageLabel()), int(VerifyBox::tr("Attached message: ").size())};
    return {stored, visible(box->mainLabel()), int(VerifyBox::tr(" want to add you as a friend").size())};
}

BaseChatWidget *TestHostileInventory::openConversation(bool inGroup)
{
    if (inGroup && !group())
        return nullptr;
    recentTab()->CreateChat(inGroup ? BaseNode::Group : BaseNode::Person, inGroup ? m_groupId : Anna);
    BaseChatWidget *page = inGroup ? static_cast<BaseChatWidget *>(recentTab()->getGroupDialog(m_groupId))
                                   : recentTab()->getPersonDialog(Anna);
    if (!page)
        QTest::qFail("no conversation page", __FILE__, __LINE__);
    return page;
}

Seen TestHostileInventory::messagePictures(bool inGroup)
{
    BaseChatWidget *page = openConversation(inGroup);
    if (!page)
        return {};
    // A third of the budget and a little more each: two fit, the rest wait.
    const qint64 side = qCeil(std::sqrt(double(FieldBounds::MessagePicturePixels) / 3 + 1));
    const QString body = pictureMessageBody(m_server.files(), 4, hugePng(QSize(int(side), int(side))));
    const QString msgId = newId();
    countFromHere();
    m_anna.send(inGroup ? groupMessage(m_groupId, msgId, QStringLiteral("hello"), body.toUtf8())
                        : rawMessage(Me, msgId, QStringLiteral("hello"), body.toUtf8()));
    StyleTextBrowser *view = page->view();
    const auto held = [view] { return heldPictures(*view); };
    if (!QTest::qWaitFor([&] { return held() == 2 && m_decodes->decodes() >= 2 && view->pendingPictures() == 0; },
                         scaledMsecs(30000))) {
        QTest::qFail(qPrintable(QStringLiteral("held %1, decoded %2").arg(held()).arg(m_decodes->decodes())),
                     __FILE__, __LINE__);
        return {};
    }
    // No third of them decoded: by the pixels asked for, since an avatar's
    // decode may come back meanwhile and count as one too.
    const QSize bounds = GIFTextBrowser::decodeBounds(GIFTextBrowser::ViewPictureWidth,
                                                      GIFTextBrowser::ViewPictureHeight);
    const qint64 onePicture = qint64(qMin(bounds.width(), bounds.height())) * qMin(bounds.width(), bounds.height());
    if (m_decodes->pixels() >= 3 * onePicture)
        QTest::qFail(qPrintable(QStringLiteral("decoded %1, %2 pixels").arg(m_decodes->decodes()).arg(m_decodes->pixels())),
                     __FILE__, __LINE__);
    return {};
}

Seen TestHostileInventory::largeVoiceClip()
{
    BaseChatWidget *page = openConversation(false);
    if (!page)
        return {};
    const qint64 most = FieldBounds::VoiceClipBytes;
    const QString fileId = m_server.files().addFile(QStringLiteral("big.wav"), QByteArray(9, 'v'));
    const FileServer::Knobs before = m_server.files().knobs();
    countFromHere();
    // As the message announces it, then as the file server serves it.
    const struct
    {
        qint64 announced;
        QString served;
        QString line;
    } cases[] = {
        {most + 1, QString(), StyleTextBrowser::tr("Voice message not downloaded: %1 is larger than a voice message can be")
                                  .arg(QStringLiteral("big.wav"))},
        {9, QString::number(most + 1), StyleTextBrowser::tr("Voice failed download %1").arg(QString())},
    };
    for (const auto &clip : cases) {
        FileServer::Knobs knobs = before;
        knobs.announcedSize = clip.served;
        m_server.files().setKnobs(knobs);
        const int lines = page->view()->toPlainText().count(clip.line);
        m_anna.send(rawMessage(Me, newId(), QStringLiteral("hello"), voiceMessageBody(clip.announced, fileId)));
        const bool shown = QTest::qWaitFor([&] { return page->view()->toPlainText().count(clip.line) > lines; },
                                           scaledMsecs(20000));
        m_server.files().setKnobs(before);
        if (!shown) {
            QTest::qFail(qPrintable(clip.line), __FILE__, __LINE__);
            return {};
        }
    }
    return {};
}

Seen TestHostileInventory::bulkText(const QString &hostile)
{
    const QString msgId = newId();
    const QByteArray body = "<VMF><Text>" + hostile.toHtmlEscaped().toUtf8() + "</Text></VMF>";
    countFromHere();
    m_anna.send(bulkMessage(Me, msgId, body));
    const auto stored = [&] { return storedValue("SELECT Msg_Content FROM vel_Msg_Bulk WHERE Msg_ID = ?", {msgId}); };
    if (!QTest::qWaitFor([&] { return !stored().toString().isEmpty(); }, scaledMsecs(30000))) {
        QTest::qFail("the bulk message was not stored", __FILE__, __LINE__);
        return {};
    }
    recentTab()->CreateChat(BaseNode::Bulk, msgId);
    BulkChatWidget *page = recentTab()->getBulkDialog(msgId);
    if (!page || !page->messageView()) {
        QTest::qFail("no bulk page", __FILE__, __LINE__);
        return {};
    }
    // From the text's start to the end of its run of 'w'.
    const auto shown = [&] {
        const QString text = page->messageView()->messageBrowser()->toPlainText();
        const int start = text.lastIndexOf(QLatin1String("<b>"));
        const int end = text.lastIndexOf(QLatin1String("ww"));
        return start < 0 || end < start ? QString() : text.mid(start, end - start + 2);
    };
    if (!QTest::qWaitFor([&] { return !shown().isEmpty(); }, scaledMsecs(20000))) {
        QTest::qFail("the bulk message is not shown", __FILE__, __LINE__);
        return {};
    }
    return {bodyCharacters(stored().toString()), shown()};
}

Seen TestHostileInventory::bulkReaders()
{
    const QString msgId = newId();
    const QString colleague = QStringLiteral("U00003");
    // One receiver, then a forged id and markup, then four times as many
    // entries as a bulk message may have receivers.
    const int forged = 4 * FieldBounds::BulkReceivers;
    QByteArray list = colleague.toUtf8() + ";U99999;<b>\xE2\x80\xAE</b>\nx;";
    for (int i = 0; i < forged; ++i)
        list += 'R' + QByteArray::number(i) + ';';
    const int entries = 3 + forged;
    m_server.relay().answerBulkReaders(list);
    const auto answerNormally = qScopeGuard([this] { m_server.relay().answerBulkReaders(QByteArray()); });
    countFromHere();
    m_anna.send(bulkMessage(Me + QLatin1Char(';') + colleague, msgId, "<VMF><Text>readers</Text></VMF>"));
    if (!QTest::qWaitFor([&] { return !storedValue("SELECT Msg_ID FROM vel_Msg_Bulk WHERE Msg_ID = ?", {msgId}).isNull(); },
                         scaledMsecs(30000))) {
        QTest::qFail("the bulk message was not stored", __FILE__, __LINE__);
        return {};
    }
    // Opened by a click in the panel in front, it is read and its page asks
    // who read it.
    BaseNode *node = nullptr;
    if (!QTest::qWaitFor([&] { return (node = recent()->getNode(RecentManager::Bulk, msgId)); }, scaledMsecs(20000))) {
        QTest::qFail("the bulk message was not listed", __FILE__, __LINE__);
        return {};
    }
    QApplication::setActiveWindow(recentTab()->window());
    QListView *view = recentTab()->view();
    const QModelIndex index = recent()->model()->getIndexByNode(node);
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
    BulkChatWidget *page = recentTab()->getBulkDialog(msgId);
    if (!page || !page->messageView()) {
        QTest::qFail("no bulk page", __FILE__, __LINE__);
        return {};
    }
    QLabel *cut = page->messageView()->readersCutLabel();
    if (!QTest::qWaitFor([&] { return cut->isVisibleTo(page); }, scaledMsecs(30000))) {
        QTest::qFail("no line tells of the entries not read", __FILE__, __LINE__);
        return {};
    }
    // As many read as there are receivers; the forged one names none of them.
    const QStringList receivers{colleague, Me};
    const QString line =
        RecvBulkMessDialog::tr("%Ln more entries of the reader list were not read", nullptr, entries - receivers.size());
    if (page->readers() != QStringList{colleague} || page->unreadReceivers() != QStringList{Me} || cut->text() != line
        || cut->textFormat() != Qt::PlainText) {
        QTest::qFail(qPrintable(QStringLiteral("read %1, unread %2, line \"%3\"")
                                    .arg(page->readers().join(QLatin1Char(',')),
                                         page->unreadReceivers().join(QLatin1Char(',')), cut->text())),
                     __FILE__, __LINE__);
        return {};
    }
    return {QString(page->readers().size() + page->unreadReceivers().size(), QLatin1Char('r')), QString()};
}

void TestHostileInventory::serve(const QString &path, Served served)
{
    // A picture of one pixel's row more than the bound has, and one at it.
    const int side = int(std::sqrt(double(FieldBounds::AvatarPixels)));
    static const QByteArray small = hugePng(QSize(64, 64));
    WebServer &web = m_server.web();
    switch (served) {
    case Served::HugeLength:
        web.setHostile(path, WebServer::Hostile::HugeLength, small);
        return;
    case Served::Oversized:
        // A picture a client that read on would show.
        web.setFile(path, small + QByteArray(int(FieldBounds::PictureBytes) + 1 - small.size(), '\0'));
        return;
    case Served::PastPixels:
        web.setFile(path, hugePng(QSize(side + 1, side)));
        return;
    case Served::Corrupt:
        web.setFile(path, QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(1024, 'c'));
        return;
    case Served::AtBound:
        web.setFile(path, hugePng(QSize(side, side)));
        return;
    }
}

bool TestHostileInventory::colleagueListed()
{
    const auto listed = [this] { return recent()->getNode(RecentManager::Person, Anna) != nullptr; };
    if (!listed())
        m_anna.send(rawMessage(Me, newId(), QStringLiteral("hello"), "<VMF><Text>hello</Text></VMF>"));
    if (!QTest::qWaitFor(listed, scaledMsecs(20000))) {
        QTest::qFail("the colleague was not listed", __FILE__, __LINE__);
        return false;
    }
    return true;
}

bool TestHostileInventory::pictureArrives(PictureSite site, const QString &path)
{
    DataManager *manager = runningApp()->dataManager();
    CommonSocket *socket = manager->socket();
    bool done = false;
    if (site == PictureSite::Person) {
        // The colleague changed it, the server tells; fetched, handed on by
        // a timer, then decoded.
        QSignalSpy fetched(manager->findChild<AvatarCache *>(), &AvatarCache::fetched);
        const QByteArray document = profileDocument({{QStringLiteral("PIC"), path}});
        Packet changed(Command::UserModified);
        changed.setParameters({Anna});
        changed.addProperty(QStringLiteral("content-length"), QString::number(document.size()));
        changed.setBody(document);
        m_server.push(m_server.connectionOf(QStringLiteral("demo")), changed);
        done = QTest::qWaitFor(
            [&] {
                return std::any_of(fetched.cbegin(), fetched.cend(),
                                   [](const QList<QVariant> &args) { return args.at(0).toString() == Anna; });
            },
            scaledMsecs(30000));
    } else if (site == PictureSite::Group) {
        // Its reply finished, the group's handler has run.
        bool finished = false;
        QObject context;
        connect(manager->networkAccessManager(), &QNetworkAccessManager::finished, &context,
                [&](QNetworkReply *reply) { finished = finished || reply->url().path() == path; });
        m_server.company().group(m_groupId)->picture = path;
        socket->addGroupGetInfoPacket(m_groupId);
        done = QTest::qWaitFor([&] { return finished; }, scaledMsecs(30000));
    } else {
        // The list names it by its small icon; the large one is fetched.
        WebApplicationService *web = manager->webApplications();
        Company::WebApp &app = m_server.company().webApps().first();
        QString small = path;
        small.replace(QLatin1String("_b."), QLatin1String("_s."));
        app.iconPath = small;
        QSignalSpy shown(web, &WebApplicationService::pluginImageChanged);
        socket->addGetPluginListPacket(m_server.company().siteId(), Me, CommonSocket::ClientCorePlugins);
        done = QTest::qWaitFor(
            [&] {
                return web->plugins().value(app.name).iconPath == path
                       && std::any_of(shown.cbegin(), shown.cend(),
                                      [&](const QList<QVariant> &args) { return args.at(0).toString() == app.name; });
            },
            scaledMsecs(30000));
    }
    return done && QTest::qWaitFor([&] { return manager->pictures().pending() == 0; }, scaledMsecs(30000));
}

Seen TestHostileInventory::webPicture(PictureSite site, bool bytes)
{
    DataManager *manager = runningApp()->dataManager();
    if ((site == PictureSite::Person && !colleagueListed()) || (site == PictureSite::Group && !group()))
        return {};
    // What the site shows now: the placeholder or an earlier picture; an
    // application's icon starts as the placeholder with each new path.
    const auto shown = [&] {
        if (site == PictureSite::Person)
            return manager->findPersonData(Anna)->image();
        if (site == PictureSite::Group)
            return group()->image();
        const QPixmap icon =
            manager->webApplications()->plugins().value(m_server.company().webApps().first().name).icon;
        return icon.isNull() ? QImage() : icon.toImage();
    };
    const QSize bounds = site == PictureSite::Application
                             ? QSize(WebApplicationService::IconSide, WebApplicationService::IconSide)
                             : PictureDecoder::avatarBounds();
    const QList<Served> cases = bytes ? QList<Served>{Served::HugeLength, Served::Oversized}
                                      : QList<Served>{Served::PastPixels, Served::Corrupt, Served::AtBound};
    const auto forget = qScopeGuard([this] { m_server.web().clearHostile(); });
    countFromHere();
    for (const Served served : cases) {
        const QString path = QStringLiteral("/hostile/%1_b.png").arg(++m_servedPictures);
        serve(path, served);
        const int closed = m_server.web().hostileClosed();
        const QImage before = shown();
        if (!pictureArrives(site, path)) {
            QTest::qFail(qPrintable(QStringLiteral("case %1: the picture was not taken").arg(int(served))), __FILE__,
                         __LINE__);
            return {};
        }
        // The client gives up a length past the bound rather than reading on.
        if (served == Served::HugeLength
            && !QTest::qWaitFor([&] { return m_server.web().hostileClosed() > closed; }, scaledMsecs(30000))) {
            QTest::qFail("the 10 GiB answer was not given up", __FILE__, __LINE__);
            return {};
        }
        const QImage after = shown();
        const bool cached = site == PictureSite::Person
                            && QFileInfo::exists(AvatarCache::cacheFilePath(manager->avatarPath(), path));
        const bool taken = served == Served::AtBound;
        const bool fits = after.width() <= bounds.width() && after.height() <= bounds.height();
        const bool changed = site == PictureSite::Application ? !after.isNull() : after.cacheKey() != before.cacheKey();
        if (changed != taken || (taken && (after.isNull() || !fits))
            || (site == PictureSite::Person && cached != taken)) {
            QTest::qFail(qPrintable(QStringLiteral("case %1: shown %2x%3, %4, stored %5")
                                        .arg(int(served))
                                        .arg(after.width())
                                        .arg(after.height())
                                        .arg(changed ? "changed" : "unchanged")
                                        .arg(cached)),
                         __FILE__, __LINE__);
            return {};
        }
    }
    // Decoded at the size shown, never whole.
    if (!m_decodes->within(bounds))
        QTest::qFail(qPrintable(QStringLiteral("%1 pixels in %2 decodes").arg(m_decodes->pixels()).arg(m_decodes->decodes())),
                     __FILE__, __LINE__);
    return {};
}

Seen TestHostileInventory::loginName(bool company, const QString &hostile)
{
    Company &set = m_server.company();
    const QString name = set.person(Me)->name;
    const QString companyName = set.companyName();
    if (company)
        set.setCompanyName(hostile);
    else
        set.person(Me)->name = hostile;
    const auto restore = qScopeGuard([&] {
        set.person(Me)->name = name;
        set.setCompanyName(companyName);
    });
    countFromHere();
    if (!relogin())
        return {};
    // The panel's title stays as the first login made it.
    const LoginValues &login = runningApp()->loginValues();
    return {company ? login.companyName : login.displayName, QString()};
}

bool TestHostileInventory::relogin()
{
    // The relogin counts down in steps of a millisecond, not of a second.
    const VelApplication::Timing timing = runningApp()->timing();
    VelApplication::Timing quick = timing;
    quick.reloginTickMsecs = 1;
    runningApp()->setTiming(quick);
    const auto restore = qScopeGuard([&] { runningApp()->setTiming(timing); });
    // Its reply taken, the relogin's own requests go out; the last of them
    // follows the group list's answer, which the relogin's work ends with.
    QSignalSpy relogged(runningApp()->session(), &SessionController::reloggedIn);
    const int before = m_server.connectionOf(QStringLiteral("demo"));
    const auto groupsTaken = [&] {
        const int now = m_server.connectionOf(QStringLiteral("demo"));
        if (now == before)
            return false;
        const QList<Packet> sent = m_server.receivedPackets(now);
        return std::any_of(sent.cbegin(), sent.cend(), [](const Packet &packet) {
            return packet.command() == commandNumber(Command::GetBrands);
        });
    };
    m_server.closeConnection(before);
    if (!QTest::qWaitFor([&] { return !relogged.isEmpty(); }, scaledMsecs(30000))
        || !QTest::qWaitFor([] { return runningApp()->loginState() == VelApplication::LoggedIn; },
                            scaledMsecs(30000))
        || !QTest::qWaitFor(groupsTaken, scaledMsecs(30000))) {
        QTest::qFail("not logged in again", __FILE__, __LINE__);
        return false;
    }
    settle();
    return true;
}

Seen TestHostileInventory::roleDocument(RoleField field)
{
    Company::Account *account = m_server.company().account(QStringLiteral("demo"));
    const QString kept = account->roleXml;
    // Person limits past any the rules before set: the one in force tells
    // which rule was read last.
    const int first = 100000;
    const auto rule = [](const QString &name, const QString &value) {
        return QStringLiteral("<i s1=\"%1\" s2=\"%2\" s3=\"0\"/>").arg(name, value.toHtmlEscaped());
    };
    QString rules;
    if (field == RoleField::Rules) {
        for (int i = 1; i <= 4 * FieldBounds::RoleRules; ++i)
            rules += rule(QStringLiteral("batch_person_limit"), QString::number(first + i));
    } else {
        // A document's own limit is one no other case sets.
        const int marker = field == RoleField::Document ? first - 1 : first + 1;
        rules = rule(QStringLiteral("attach_size_limit"), QString(4 * FieldBounds::RoleValue, QLatin1Char('9')))
            + rule(QStringLiteral("batch_person_limit"), QString::number(marker));
        if (field == RoleField::Document)
            rules += QStringLiteral("<i/>").repeated(FieldBounds::RoleDocument);
    }
    account->roleXml = QStringLiteral("<r><g>") + rules + QStringLiteral("</g></r>");
    const auto restore = qScopeGuard([&] { account->roleXml = kept; });
    countFromHere();
    if (!relogin())
        return {};
    const RoleRules taken = runningApp()->dataManager()->roleRules();
    const int read = taken.batchPersonLimit - first;
    // Refused whole, a document leaves the rules as they were.
    if (field == RoleField::Document)
        return {read == -1 ? account->roleXml : QString(), QString()};
    if (read <= 0) {
        QTest::qFail("the rules were not read", __FILE__, __LINE__);
        return {};
    }
    if (field == RoleField::Rules)
        return {QString(read, QLatin1Char('r')), QString()};
    return {taken.attachSizeLimit, QString()};
}

Seen TestHostileInventory::profileItem(bool own, bool picture, const QString &hostile)
{
    if (!own && !colleagueListed())
        return {};
    PersonData *record = runningApp()->dataManager()->findPersonData(own ? Me : Anna);
    const QString said = QStringLiteral("said ") + newId();
    const QByteArray document = picture
        ? profileDocument({{QStringLiteral("PIC"), hostile}, {QStringLiteral("NOTE"), said}})
        : profileDocument({{QStringLiteral("NOTE"), hostile}});
    countFromHere();
    if (own) {
        // The server answers with the change it took.
        runningApp()->dataManager()->socket()->addCmdOrgSetUserInfo(Me, QString::fromUtf8(document));
    } else {
        Packet changed(Command::UserModified);
        changed.setParameters({Anna});
        changed.addProperty(QStringLiteral("content-length"), QString::number(document.size()));
        changed.setBody(document);
        m_server.push(m_server.connectionOf(QStringLiteral("demo")), changed);
    }
    const auto read = [&] {
        return picture ? record->note() == said : record->note().startsWith(QLatin1String("<b>"));
    };
    if (!QTest::qWaitFor(read, scaledMsecs(20000))) {
        QTest::qFail("the change was not read", __FILE__, __LINE__);
        return {};
    }
    if (!picture)
        return {record->note(), QString()};
    return {record->getDatas(PersonData::HeadField).value(PersonData::HeadField).toString(), QString()};
}

Seen TestHostileInventory::folderName(bool rename, const QString &hostile)
{
    ContactsManager *contacts = runningApp()->dataManager()->contactsManager();
    CommonSocket *socket = runningApp()->dataManager()->socket();
    QString id;
    if (rename) {
        // A folder to rename, made first under a plain name.
        QSignalSpy added(contacts, &ContactsManager::sgnGroupAdded);
        socket->addCreateGroupPacket(QStringLiteral("plain ") + newId().left(8));
        if (!QTest::qWaitFor([&] { return !added.isEmpty(); }, scaledMsecs(20000))) {
            QTest::qFail("no folder was made", __FILE__, __LINE__);
            return {};
        }
        id = added.last().at(1).toString();
    }
    QSignalSpy named(contacts, rename ? &ContactsManager::sgnRenameGroup : &ContactsManager::sgnGroupAdded);
    countFromHere();
    if (rename)
        socket->addRenameGroupPacket(id, hostile);
    else
        socket->addCreateGroupPacket(hostile);
    if (!QTest::qWaitFor([&] { return !named.isEmpty(); }, scaledMsecs(20000))) {
        QTest::qFail("the folder was not named", __FILE__, __LINE__);
        return {};
    }
    ContactsDep *folder = contacts->categoryMap().value(named.last().at(1).toString());
    if (!folder || (rename && folder->id() != id)) {
        QTest::qFail("the answer named another folder", __FILE__, __LINE__);
        return {};
    }
    return {folder->name(), contacts->model()->getIndexByNode(folder).data(Qt::DisplayRole).toString()};
}

Seen TestHostileInventory::createdGroup(bool description, const QString &hostile)
{
    DataManager *manager = runningApp()->dataManager();
    const Packet *asked = nullptr;
    bool created = false;
    QObject context;
    connect(manager, &DataManager::sgnCreateGroupFinished, &context,
            [&](const Packet *request, bool ok, const QString &) { created = created || (ok && request == asked); });
    countFromHere();
    asked = manager->socket()->addGroupCreatePacket(0, description ? QStringLiteral("Made") : hostile,
                                                    description ? hostile : QString(), QString(), QString(),
                                                    m_server.company().siteId(), 0);
    if (!QTest::qWaitFor([&] { return created; }, scaledMsecs(20000))) {
        QTest::qFail("the group was not made", __FILE__, __LINE__);
        return {};
    }
    const QString id = m_server.company().groupIds().last();
    GroupData *record = manager->groupManager()->groupData(id);
    if (!record || !(description ? record->description() : record->name()).startsWith(QLatin1String("<b>"))) {
        QTest::qFail("the group is not listed with it", __FILE__, __LINE__);
        return {};
    }
    const char *column = description ? "Group_Desc" : "Group_Name";
    return {storedValue(QStringLiteral("SELECT %1 FROM vel_Group WHERE Group_ID = ?").arg(QLatin1String(column)), {id})
                .toString(),
            description ? record->description() : record->name()};
}

Seen TestHostileInventory::userSettings(const QString &hostile)
{
    Company::Account *account = m_server.company().account(QStringLiteral("demo"));
    const QByteArray kept = account->reminderConfig;
    const QStringList before = runningApp()->onlineReminderList();
    CommonSocket *socket = runningApp()->dataManager()->socket();
    const QString contact = QStringLiteral("contact");
    account->reminderConfig = (hostile + QLatin1Char(';') + Anna + QStringLiteral(";0")).toUtf8();
    countFromHere();
    socket->addGetUserConfig(contact);
    const auto read = [] { return runningApp()->onlineReminderList().join(QLatin1Char(';')); };
    const bool arrived = QTest::qWaitFor([&] { return read().contains(QLatin1String("<b>")); }, scaledMsecs(20000));
    const QString stored = read();
    // As it was, for the rows after.
    account->reminderConfig = kept;
    socket->addGetUserConfig(contact);
    if (!arrived || !QTest::qWaitFor([&] { return runningApp()->onlineReminderList() == before; }, scaledMsecs(20000))) {
        QTest::qFail("the settings were not read", __FILE__, __LINE__);
        return {};
    }
    return {stored, QString()};
}

Seen TestHostileInventory::webServerAddress(const QString &hostile)
{
    MessageServer &messaging = m_server.messaging();
    const QString real = m_server.webBaseUrl();
    const auto name = [&](const QString &web) {
        messaging.setEndpoints(web, QStringLiteral("127.0.0.1"), m_server.filePort());
    };
    name(real + QLatin1Char('/') + hostile);
    countFromHere();
    const bool relogged = relogin();
    const QString stored = runningApp()->loginValues().webServer;
    name(real);
    if (!relogged || !relogin() || runningApp()->loginValues().webServer != real) {
        QTest::qFail("the web server was not named again", __FILE__, __LINE__);
        return {};
    }
    return {stored, QString()};
}

VEL_APP_TEST_MAIN(TestHostileInventory)
#include "tst_hostileinventory.moc"
