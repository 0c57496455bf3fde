// Bulk messages through real pages on the loopback test server: the compose
// view sending to people and a department with files, the view of a sent
// message splitting its receivers by the reader list, and a received bulk
// read from a second client.
#include "Chat/Bulk/bulkchatwidget.h"
#include "Chat/Bulk/bulklists.h"
#include "Chat/Bulk/partialdownloads.h"
#include "Chat/Bulk/recvbulkmessdialog.h"
#include "Chat/Bulk/sendbulkmessdialog.h"
#include "Chat/Engine/chatmanager.h"
#include "Data/basemodel.h"
#include "Data/datamanager.h"
#include "Data/depnode.h"
#include "Data/organizationmanager.h"
#include "Data/recentmanager.h"
#include "Data/recentmodel.h"
#include "Network/fieldbounds.h"
#include "Network/packet.h"
#include "Text/inputtextbrowser.h"
#include "Data/picturedecodeservice.h"
#include "Text/styletextbrowser.h"
#include "View/orgtreeview.h"
#include "Workstation/tabwidget_recent.h"
#include "messageserver.h"
#include "support/heldworker.h"
#include "support/apptestmain.h"
#include "support/childclient.h"
#include "support/packetfields.h"
#include "support/paintsettled.h"
#include "support/queryvalue.h"
#include "support/runningapp.h"
#include "support/testfiles.h"
#include "support/testtime.h"
#include "support/recenttab.h"
#include "support/screenshots.h"
#include "support/statementcount.h"
#include "rawclient.h"
#include "testserver.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDomDocument>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>

#include <algorithm>

namespace {

// The tests play this account in the process itself, so a message stored with it as sender counts
// as own, while Anna's messages reach it as received ones. The child and raw clients log in under
// the demo2 name instead, which keeps the two sides of a conversation apart.
const QString Me = QStringLiteral("U00001");
const QString Anna = QStringLiteral("U00002"); // demo2

// The id decides which page is asked for again after CreateChat. The result can be null, so
// callers check it before they touch the compose or message view.
BulkChatWidget *openBulk(const QString &id)
{
    // As the user opens it: in the panel in front, where it is read.
    QApplication::setActiveWindow(recentTab()->window());
    recentTab()->CreateChat(BaseNode::Bulk, id);
    return recentTab()->getBulkDialog(id);
}

// Opens a bulk conversation as a user does: a click on its row in the list.
BulkChatWidget *clickBulk(const QString &id)
{
    RecentManager *recent = runningApp()->dataManager()->recentManager();
    QModelIndex row;
    // The row is looked up anew at each poll, because the list may gain the message some time
    // after it was stored. The lambda writes through the captured row, so once the wait succeeds
    // row holds the index from the last poll. A message that never gets a row gives null after ten
    // scaled seconds.
    const bool listed = QTest::qWaitFor(
        [&] {
            BaseNode *node = recent->getNode(RecentManager::Bulk, id);
            row = node ? recent->model()->getIndexByNode(node) : QModelIndex();
            return row.isValid();
        },
        scaledMsecs(10000));
    if (!listed)
        return nullptr;
    QListView *list = recentTab()->view();
    // The row has to be scrolled into the viewport first. visualRect of a row outside it gives a
    // point that the viewport does not show, and the click would miss.
    list->scrollTo(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
    return recentTab()->getBulkDialog(id);
}

// A body naming count files, the first with a reversed suffix, and its
// attachment list.
QString listingBody(int count, QList<BulkLists::Attachment> *attachments = nullptr)
{
    // The body and the optional list are built in the same pass, so they name the same files in
    // the same order. For i = 2 the entry is f2.pdf with the text "f2.pdf;F2", and the list gets
    // f2.pdf, size 1, type 0, guid F2. The list is appended to, not cleared.
    QString body = QStringLiteral("<VMF><Text>many files</Text>");
    for (int i = 0; i < count; ++i) {
        // The character in the first name is the right-to-left override: what follows it is drawn
        // backwards, so "fdp.exe" reads as "exe.pdf". The page has to show the name without that
        // character, as "invoicefdp.exe", which receivedListingWithinBounds checks.
        const QString name = i == 0 ? QStringLiteral("invoice\u202Efdp.exe") : QStringLiteral("f%1.pdf").arg(i);
        body += QStringLiteral("<File name=\"%1\" size=\"1\" fshost=\"FileServer_Default\" "
                               "type=\"0\">%1;F%2</File>").arg(name).arg(i);
        if (attachments)
            attachments->append({name, 1, 0, QStringLiteral("F%1").arg(i)});
    }
    return body + QStringLiteral("</VMF>");
}

// The child client: sends bulk messages and reports who read them.
int runClient(int argc, char **argv, quint16 port, const QString &account, const QString &password)
{
    // The argument count passed in by main is 1, so the application sees just the program name and
    // none of the client's own arguments. Replies go out as lines through say, and the parent
    // waits for the first word of them, such as "ready" or "sent".
    VelApplication application(argc, argv);
    ChildClient::logIn(application, argc, port, account, password);
    if (!QTest::qWaitFor([&] { return application.loginState() == VelApplication::LoggedIn; }, 15000))
        return ChildClient::say(QStringLiteral("failed")), 1;
    ChildClient::say(QStringLiteral("ready"));
    // serve hands over one command at a time, already split into words. A command whose name or
    // word count fits no branch gets no answer, so the parent's ask would run into its timeout.
    return ChildClient::serve(application, [&application](const QStringList &words) {
        // bulk <receivers> <file or -> <text...>
        if (words.value(0) == QLatin1String("bulk") && words.size() >= 4) {
            // createBulk makes the message id itself, so the page is found by asking the tab for
            // the current bulk id right after. Another page opened in between would change that
            // answer.
            application.chatManager()->createBulk(words.at(1));
            BulkChatWidget *page = recentTab()->getBulkDialog(
                recentTab()->getCurrentBulkId());
            if (!page || !page->composeView())
                return ChildClient::say(QStringLiteral("failed"));
            if (words.at(2) != QLatin1String("-"))
                page->composeView()->attachFiles({words.at(2)});
            // The text was split along with the rest of the command, so it is put together again
            // from the fourth word on with single spaces. "bulk U00001 - hello from anna" thus
            // sends "hello from anna" with no file, because "-" stands for none.
            page->composeView()->getInput()->setPlainText(words.mid(3).join(QLatin1Char(' ')));
            page->composeView()->sendButton()->click();
            // The page stops composing when the server's reply turns it into the message view.
            // "sent" therefore tells the parent that the server has taken the message, and the id
            // after it can be looked up there.
            const bool sent = QTest::qWaitFor([page] { return !page->isComposing(); }, 15000);
            ChildClient::say(sent ? QStringLiteral("sent ") + page->chatId() : QStringLiteral("failed"));
        } else if (words.value(0) == QLatin1String("download") && words.size() == 4) {
            // download <file id> <size> <folder>: an own bulk message with that
            // file, fetched into the folder; says so once the file is coming.
            const QString own = application.loginValues().userId;
            const QString id = VelApplication::createUuid();
            const QDateTime now = QDateTime::currentDateTime();
            const QString body = QStringLiteral("<VMF><Text>files</Text><File name=\"big.bin\" size=\"%1\" "
                                                "fshost=\"FileServer_Default\" type=\"0\">big.bin;%2</File></VMF>")
                                     .arg(words.at(2), words.at(1));
            ChatManager *chat = application.chatManager();
            // The message is stored through both calls under one id before the page is opened. The
            // page then comes up with a message view that has a file to download, and not with a
            // compose view.
            chat->addLog({own, id, now, body, "files", true, ChatManager::Read, 1, "U00003", "", 0, "", 0});
            chat->addBulkLog(own, id, now, body, "files", true, ChatManager::Read, "U00003", "", 0, "");
            BulkChatWidget *page = openBulk(id);
            if (!page || !page->messageView())
                return ChildClient::say(QStringLiteral("failed"));
            const QString folder = words.at(3);
            // The chooser stands in for the folder dialog, which nobody could answer in this
            // process. It holds its own copy of the folder, since it stays installed after this
            // command's variables are gone.
            RecvBulkMessDialog::setFolderChooser([folder](QWidget *) { return folder; });
            // The timer must run before the click, because the click does not come back while the
            // progress dialog is open. The dialog's event loop is what lets the timer fire. It
            // belongs to the application, so it outlives this block.
            auto *watch = new QTimer(&application);
            // Said once the partial file is listed, not merely made: killed
            // between the two, nothing would know to remove it.
            QObject::connect(watch, &QTimer::timeout, [watch, folder] {
                // The comparison is by string, so the path is made absolute in the form the list
                // is expected to hold. The download goes under the file's name with ".tmp" added
                // until it is whole.
                const QString partial = QFileInfo(folder + QStringLiteral("/big.bin.tmp")).absoluteFilePath();
                if (PartialDownloads::listed().contains(partial)) {
                    watch->stop();
                    ChildClient::say(QStringLiteral("downloading"));
                }
            });
            watch->start(20);
            // Runs the progress dialog until the parent ends this client.
            QTest::mouseClick(page->messageView()->downloadButton(), Qt::LeftButton);
        } else if (words.value(0) == QLatin1String("listing") && words.size() == 3) {
            // listing <receivers> <count>: a bulk message naming count files,
            // sent as any peer may send it, past the compose view.
            QList<BulkLists::Attachment> attachments;
            // The body has to be built in a statement of its own, because it also fills the
            // attachments that the next call writes out. Within one call the order of evaluating
            // arguments is not fixed.
            const QString body = listingBody(words.at(2).toInt(), &attachments);
            const QString id = VelApplication::createUuid();
            application.chatManager()->addMsgSendMultiMsgPacket(words.at(1), BulkLists::writeAttachments(attachments),
                                                                id, QStringLiteral("many files"), body);
            // This is said as soon as the packet is handed over, without waiting for the server.
            // The parent therefore polls its own database for the message before it checks
            // anything.
            ChildClient::say(QStringLiteral("sent ") + id);
        } else if (words.value(0) == QLatin1String("readers") && words.size() == 2) {
            // When the page could not be opened the condition stays false, the wait runs its full
            // fifteen seconds, and the answer is "readers " with nothing after it. The same answer
            // comes when nobody is listed as a reader in time.
            BulkChatWidget *page = openBulk(words.at(1));
            (void)QTest::qWaitFor([page] { return page && !page->readers().isEmpty(); }, 15000);
            ChildClient::say(QStringLiteral("readers ") + (page ? page->readers().join(QLatin1Char(',')) : QString()));
        }
    });
}

} // namespace

// The tests share one server, one logged-in client and one database, and they run in the order of
// the slots below. What a test leaves there stays for the later ones, so a test looks its message
// up by an id of its own. The recorded packets and box texts are the exception: init empties them
// before each test, and counts such as "one BulkSend" rely on it.
class TestBulkPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void sendsToPeopleAndDepartmentWithFiles();
    void ownDepartmentCountsWhomItReached();
    void killedDownloadLeavesNoPartialFile();
    void secondSendKeepsOneRowEach();
    void pastedPictureWaitsForItsBytes();
    void dropAttachesWithinLimits_data();
    void dropAttachesWithinLimits();
    void readerListSplitsReceivers_data();
    void readerListSplitsReceivers();
    void readNoticesMoveReceivers();
    void receivedBulkIsReadOnceAcrossClients();
    void receivedListingWithinBounds_data();
    void receivedListingWithinBounds();
    void sentViewScreenshot();
    void receivedAndComposeViewsShowTheirPictures();
    void bottomButtonsStayInTheWindow_data();
    void bottomButtonsStayInTheWindow();
    void cutLineAndButtonsShowWhole();
    void peerTextCutOnArrivalAndAtRestart();
    void readerListReadApartToItsReceivers();

private:
    // A department of a few people, neither of the two accounts among them.
    QString smallDepartment(QStringList *members);
    // The smallest department without sub-departments that has the user.
    QString ownDepartment();
    // Gives the recorded packets of one command in the order they arrived. They are copies, so a
    // result already held does not change when more packets come in. Call it again inside a
    // waiting macro to see new ones.
    QList<Packet> sentPackets(Command command) const;
    // An own bulk message stored as sent to these receivers.
    QString storeOwnBulk(const QString &receivers);

    TestServer m_server;
    // Files to attach are written here and not in the test's own scope, so they last while an
    // upload may still read them.
    QTemporaryDir m_files;
    // The home of the demo2 child client, used again by each test that starts one except the
    // killed download. That test needs a home in which no other client has run.
    QTemporaryDir m_peerHome;
    // Packets from the child and raw clients land here beside those of the client under test,
    // since they use the same server. A count that could mix them has to be narrowed by message
    // id.
    QList<Packet> m_received;
    QStringList m_boxes;
};

void TestBulkPages::initTestCase()
{
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
    // Connected before the log-in below, so no packet of the session is missed. The slot drops the
    // first argument and keeps just the packet, which is why the list cannot tell one client from
    // another.
    connect(&m_server.messaging(), &MessageServer::packetReceived, this,
            [this](int, const Packet &packet) { m_received.append(packet); });
    collectBoxTexts(&m_boxes);
    QVERIFY(logInToConversations(m_server));
}

void TestBulkPages::cleanupTestCase()
{
    // collectBoxTexts was given the address of m_boxes. The handler is taken away here, while this
    // object still exists, so no box shown later can be answered through a dangling pointer.
    QBaseMessageBox::setAnswerHandler({});
}

void TestBulkPages::init()
{
    // Data functions are not preceded by this, but each data row is, so a row starts with both
    // lists empty. dropAttachesWithinLimits compares the whole of m_boxes and depends on that.
    m_received.clear();
    m_boxes.clear();
}

QList<Packet> TestBulkPages::sentPackets(Command command) const
{
    QList<Packet> found;
    for (const Packet &packet : m_received) {
        if (packet.command() == commandNumber(command))
            found.append(packet);
    }
    return found;
}

QString TestBulkPages::smallDepartment(QStringList *members)
{
    Company &company = m_server.company();
    QStringList ids = company.topDepartments();
    // A breadth-first walk over the departments: children are added to the list being walked, and
    // size() is read again each round. An index is used because adding to the list may move its
    // elements.
    for (int i = 0; i < ids.size(); ++i) {
        const Company::Department *department = company.department(ids.at(i));
        ids += department->children;
        // The children were queued before this test, so a department that is too large or has
        // sub-departments is skipped itself but its branch is still searched. Two to eight members
        // keeps the expected receivers few enough to compare by name.
        if (department->members.size() < 2 || department->members.size() > 8 || !department->children.isEmpty())
            continue;
        members->clear();
        for (const auto &member : department->members)
            members->append(member.first);
        // Neither account may be a member. The caller expects the members plus Anna as receivers:
        // Anna would be listed twice in that expectation, and the sender is not sent the message.
        // With no match the result is null, and members may hold the last candidate looked at.
        if (!members->contains(Me) && !members->contains(Anna))
            return department->id;
    }
    return QString();
}

QString TestBulkPages::ownDepartment()
{
    Company &company = m_server.company();
    QStringList ids = company.topDepartments();
    QString found;
    int size = 0;
    for (int i = 0; i < ids.size(); ++i) {
        const Company::Department *department = company.department(ids.at(i));
        ids += department->children;
        bool mine = false;
        for (const auto &member : department->members)
            mine = mine || member.first == Me;
        // The size is compared only once something has been found, so its start value of 0 never
        // counts. The comparison is strict, so of two departments of the same size the first one
        // met stays.
        if (mine && department->children.isEmpty() && (found.isEmpty() || department->members.size() < size)) {
            found = department->id;
            size = department->members.size();
        }
    }
    return found;
}

QString TestBulkPages::storeOwnBulk(const QString &receivers)
{
    const QString id = VelApplication::createUuid();
    const QDateTime time = QDateTime::currentDateTime();
    const QString body = QStringLiteral("<VMF><Text>quarterly numbers</Text></VMF>");
    // The row is stored as an own message already read, first in the general table and then in the
    // bulk one, under the same id, time and body. Opening a page for the returned id then shows a
    // sent message without a real send.
    chat()->addLog({Me, id, time, body, "quarterly numbers", true, ChatManager::Read, 1, receivers, "", 0, "", 0});
    chat()->addBulkLog(Me, id, time, body, "quarterly numbers", true, ChatManager::Read, receivers, "", 0, "");
    return id;
}

void TestBulkPages::sendsToPeopleAndDepartmentWithFiles()
{
    QStringList members;
    const QString department = smallDepartment(&members);
    QVERIFY(!department.isEmpty());
    OrganizationManager *org = app()->dataManager()->organizationManager();
    // The client gets its departments some time after log-in. The test waits for this one's node,
    // because the page resolves the department into people to count its receivers.
    QTRY_VERIFY_WITH_TIMEOUT(org->departmentNode(department), scaledMsecs(15000));

    QStringList paths;
    QStringList digests;
    for (const char *name : {"a.final.txt", "b.txt", "c & d.txt"}) {
        const QString path = m_files.filePath(QString::fromUtf8(name));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The three files get different lengths and letters: 20000 times "a", 27000 times "b" and
        // 34000 times "c". paths is added to only afterwards, so its size is the index of the
        // current file. Different digests show up a mix-up of contents on the server.
        const QByteArray bytes = QByteArray(20000 + paths.size() * 7000, char('a' + paths.size()));
        file.write(bytes);
        paths.append(path);
        digests.append(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()));
    }

    // Persons stand in the list by bare id and departments behind the "Vel_Dept:" prefix, with
    // semicolons between them. The compose view must split the two kinds, and the packet must
    // carry the very same string unexpanded.
    const QString receivers = Anna + QStringLiteral(";Vel_Dept:") + department;
    chat()->createBulk(receivers);
    const QString id = recentTab()->getCurrentBulkId();
    BulkChatWidget *page = recentTab()->getBulkDialog(id);
    QVERIFY(page && page->composeView());
    SendBulkMessDialog *compose = page->composeView();
    QCOMPARE(compose->receiverPersons(), QStringList{Anna});
    QCOMPARE(compose->receiverDepartments(), QStringList{department});
    QVERIFY(compose->attachFiles(paths));
    QCOMPARE(compose->attachedPaths(), paths);
    compose->getInput()->setPlainText(QStringLiteral("to everyone"));
    compose->sendButton()->click();
    QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.join('\n')));

    // The message went out once, as written.
    QTRY_COMPARE_WITH_TIMEOUT(sentPackets(Command::BulkSend).size(), 1, scaledMsecs(15000));
    // The list is kept in a variable because send refers into it. Taking first() from the
    // temporary result directly would leave that reference dangling.
    const QList<Packet> sends = sentPackets(Command::BulkSend);
    const Packet &send = sends.first();
    QCOMPARE(send.parameters(), QStringList{receivers});
    QCOMPARE(send.property("msgid"), id.toUtf8());
    QCOMPARE(send.property("subject"), QByteArray("to everyone"));
    QCOMPARE(send.property("msgflag"), QByteArray("0"));
    QCOMPARE(send.property("msgtype"), QByteArray("1"));
    const QList<BulkLists::Attachment> listed =
        BulkLists::readAttachments(QString::fromUtf8(send.property("attachments")));
    QCOMPARE(listed.size(), 3);
    QStringList listedNames;
    for (const BulkLists::Attachment &a : listed)
        listedNames << a.name;
    // The file nearest the add tile first; the whole name of each.
    QCOMPARE(listedNames, (QStringList{"c & d.txt", "b.txt", "a.final.txt"}));

    // The body names the files in list order, each stored whole on the server.
    const MessageRelay::Message *stored = m_server.relay().message(id);
    QVERIFY(stored);
    QVERIFY(stored->bulk);
    QDomDocument body;
    // Parsing is a check in itself: the file named "c & d.txt" breaks the XML if its ampersand
    // goes into the body unescaped.
    QVERIFY(body.setContent(stored->body));
    const QDomNodeList files = body.documentElement().elementsByTagName(QStringLiteral("File"));
    QCOMPARE(files.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QDomElement file = files.at(i).toElement();
        QCOMPARE(file.attribute("name"), QFileInfo(paths.at(i)).fileName());
        QCOMPARE(file.attribute("fshost"), QStringLiteral("FileServer_Default"));
        QCOMPARE(file.attribute("type"), QStringLiteral("0"));
        // The element's text is the file name, a semicolon and the guid, so section from field 1
        // on leaves the guid. The packet's attachment list runs the other way from the body: body
        // file 0 matches listed entry 2, and file 2 matches entry 0.
        const QString guid = file.text().section(';', 1);
        QCOMPARE(guid, listed.at(2 - i).guid);
        FileServer::StoredFile *held = m_server.files().storedFile(guid);
        QVERIFY2(held && held->isComplete(), qPrintable(guid));
        QCOMPARE(QString::fromLatin1(held->md5), digests.at(i));
    }
    QStringList expected = members;
    expected << Anna;
    expected.sort();
    QStringList reached = stored->receiverIds;
    // Both lists are sorted, since the order in which the server resolves receivers does not
    // matter here. A person reached twice still fails the comparison, because duplicates are kept.
    reached.sort();
    QCOMPARE(reached, expected);

    // Stored once in each table; the server's reply turns the page into the view.
    QCOMPARE(queryValue("SELECT COUNT(*) FROM vel_Msg WHERE Msg_ID = ? AND Msg_Type = 1 AND Receive_Id = ?",
                        {id, receivers}).toInt(), 1);
    QCOMPARE(queryValue("SELECT COUNT(*) FROM vel_Msg_Bulk WHERE Msg_ID = ? AND Attachments = ?",
                        {id, QString::fromUtf8(send.property("attachments"))}).toInt(), 1);
    QTRY_VERIFY(!page->isComposing());
    QTRY_COMPARE(sentPackets(Command::BulkReaders).size(), 1);
    const Packet readers = sentPackets(Command::BulkReaders).first();
    QCOMPARE(readers.parameters().mid(0, 2), (QStringList{id, "1"}));
    // The two times are compared without their last three digits, so a difference in that part is
    // let pass while another send time is not.
    QCOMPARE(readers.parameters().at(2).toULongLong() / 1000, stored->sendTime / 1000);
    RecvBulkMessDialog *view = page->messageView();
    QVERIFY(view);
    // The department has been resolved to its people for the count: its members and Anna, not the
    // two entries of the receivers string.
    QCOMPARE(view->receiverCount(), members.size() + 1);
    QCOMPARE(view->attachments().size(), 3);
    QVERIFY(!view->sendAgainButton()->isHidden());
    QVERIFY(view->replyButton()->isHidden());
}

void TestBulkPages::ownDepartmentCountsWhomItReached()
{
    const QString department = ownDepartment();
    QVERIFY(!department.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(app()->dataManager()->organizationManager()->departmentNode(department), scaledMsecs(15000));
    chat()->createBulk(QStringLiteral("Vel_Dept:") + department);
    const QString id = recentTab()->getCurrentBulkId();
    BulkChatWidget *page = recentTab()->getBulkDialog(id);
    QVERIFY(page && page->composeView());
    page->composeView()->getInput()->setPlainText(QStringLiteral("to my department"));
    QTest::mouseClick(page->composeView()->sendButton(), Qt::LeftButton);
    QTRY_VERIFY(!page->isComposing());
    // The server's own record gives the expected number, so the test does not depend on how large
    // the demo department is. Its receivers lack the sender, which is checked first because the
    // comparisons below build on it.
    const MessageRelay::Message *stored = m_server.relay().message(id);
    QVERIFY(stored);
    QVERIFY(!stored->receiverIds.contains(Me));

    // The sender is neither counted nor listed, before the reader list and after.
    RecvBulkMessDialog *view = page->messageView();
    QVERIFY(view);
    QCOMPARE(view->receiverCount(), stored->receiverIds.size());
    QCOMPARE(view->receiversLabel()->text(), QStringLiteral("Recievers(%1)").arg(stored->receiverIds.size()));
    QVERIFY(!view->unreadIds().contains(Me));
    // The reader list names nobody but the sender. The view knows no such receiver, so the entry
    // must be dropped: nobody counts as read, and the number of unread stays what it was.
    page->populateModel(1, Me);
    QVERIFY(view->readIds().isEmpty());
    QCOMPARE(view->unreadIds().size(), stored->receiverIds.size());
}

void TestBulkPages::killedDownloadLeavesNoPartialFile()
{
    QTemporaryDir home;
    QTemporaryDir folder;
    const QByteArray data(2 << 20, 'x');
    const QString fileId = m_server.files().addFile(QStringLiteral("big.bin"), data);
    FileServer::Knobs slow;
    // Two mebibytes with a pause of 100 ms at each block take long enough for the client to be
    // stopped halfway. Without the delay a loopback transfer could be done before the kill.
    slow.blockDelayMsecs = 100;
    m_server.files().setKnobs(slow);
    // The knobs belong to the server shared by the tests. The guard puts them back even when a
    // check below leaves the function early, so later downloads do not crawl.
    auto fast = qScopeGuard([this] { m_server.files().setKnobs(FileServer::Knobs()); });
    // This file has the same suffix as a partial download but was not made by the client. It shows
    // whether the clean-up goes by its own list or by the suffix.
    writeFile(folder.filePath(QStringLiteral("mine.tmp")), "the user's own");

    // The client is killed while the attachment comes in.
    ChildClient::Process client;
    QVERIFY(client.start(home.path(), m_server.messagingPort(), QStringLiteral("demo2"), QStringLiteral("demo123")));
    QStringList reply;
    QVERIFY(client.ask(QStringLiteral("download %1 %2 %3").arg(fileId).arg(data.size()).arg(folder.path()),
                       QStringLiteral("downloading"), &reply));
    client.stop();
    const QString partial = folder.filePath(QStringLiteral("big.bin.tmp"));
    QVERIFY(QFileInfo(partial).isFile());
    QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("big.bin"))));

    // The next start removes it, and only it.
    QVERIFY(client.start(home.path(), m_server.messagingPort(), QStringLiteral("demo2"), QStringLiteral("demo123")));
    QVERIFY(!QFileInfo::exists(partial));
    QVERIFY(QFileInfo::exists(folder.filePath(QStringLiteral("mine.tmp"))));
    QVERIFY(client.quit());
}

void TestBulkPages::secondSendKeepsOneRowEach()
{
    chat()->createBulk(Anna);
    const QString id = recentTab()->getCurrentBulkId();
    BulkChatWidget *page = recentTab()->getBulkDialog(id);
    QVERIFY(page && page->composeView());
    page->composeView()->getInput()->setPlainText(QStringLiteral("twice"));
    // Pressed again before the server answered.
    page->composeView()->sendButton()->click();
    page->composeView()->sendButton()->click();
    QCOMPARE(queryValue("SELECT COUNT(*) FROM vel_Msg WHERE Msg_ID = ?", {id}).toInt(), 1);
    QCOMPARE(queryValue("SELECT COUNT(*) FROM vel_Msg_Bulk WHERE Msg_ID = ?", {id}).toInt(), 1);
    // The page is left only after the server's answer, so it is not still sending when the next
    // test begins.
    QTRY_VERIFY(!page->isComposing());
}

// A picture pasted into the composer and sent while its upload bytes are
// still on the worker: the message goes once, when they are made, with the
// whole picture as PNG on the file server and its byte count in the body.
void TestBulkPages::pastedPictureWaitsForItsBytes()
{
    chat()->createBulk(Anna);
    const QString id = recentTab()->getCurrentBulkId();
    BulkChatWidget *page = recentTab()->getBulkDialog(id);
    QVERIFY(page && page->composeView());
    InPutTextBrowser *input = page->composeView()->getInput();
    // The later counts are taken against this number and do not assume that it is zero.
    const int sent = sentPackets(Command::BulkSend).size();

    // The picture decoder's worker is held from here until release. This makes sure that both
    // clicks come before the upload bytes exist, which timing alone could not guarantee.
    HeldWorker worker(input->pictureDecoder());
    QImage picture(320, 240, QImage::Format_ARGB32);
    picture.fill(QColor(10, 200, 30, 128));
    // The expected file is the picture in its full 320 by 240 size, half transparent, written by
    // Qt's PNG writer. The scaled size given at insertion must not reach the upload. Comparing
    // digests works because the same encoder with the same settings gives the same bytes.
    QByteArray expected;
    {
        QBuffer buffer(&expected);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(picture.save(&buffer, "PNG"));
    }
    input->setPlainText(QStringLiteral("a picture"));
    QTextCursor cursor = input->textCursor();
    cursor.movePosition(QTextCursor::End);
    input->insertScaledImage(cursor, picture, 100, 84, QString());
    QTest::mouseClick(page->composeView()->sendButton(), Qt::LeftButton);
    QTest::mouseClick(page->composeView()->sendButton(), Qt::LeftButton);
    // Anything the clicks have queued gets its turn here. Without this, a send made too early
    // would not have shown up yet, and the two checks below would pass for the wrong reason.
    QCoreApplication::processEvents();
    // Nothing uploaded or sent while the bytes are on their way.
    QVERIFY(!page->composeView()->uploadThread());
    QCOMPARE(sentPackets(Command::BulkSend).size(), sent);
    worker.release();

    QTRY_COMPARE_WITH_TIMEOUT(sentPackets(Command::BulkSend).size(), sent + 1, scaledMsecs(15000));
    const MessageRelay::Message *stored = m_server.relay().message(id);
    QVERIFY(stored);
    QDomDocument body;
    QVERIFY(body.setContent(stored->body));
    const QDomNodeList files = body.documentElement().elementsByTagName(QStringLiteral("File"));
    QCOMPARE(files.size(), 1);
    const QDomElement file = files.at(0).toElement();
    QCOMPARE(file.attribute("size"), QString::number(expected.size()));
    FileServer::StoredFile *held = m_server.files().storedFile(file.text().section(';', 1));
    QVERIFY(held && held->isComplete());
    QCOMPARE(held->md5, QCryptographicHash::hash(expected, QCryptographicHash::Md5).toHex());
    QTRY_VERIFY(!page->isComposing());
    // Counted again once the page has left composing: a second message caused by the second click
    // could arrive after the first one was seen above.
    QCOMPARE(sentPackets(Command::BulkSend).size(), sent + 1);
}

void TestBulkPages::dropAttachesWithinLimits_data()
{
    QTest::addColumn<QString>("limit");
    QTest::addColumn<bool>("disabled");
    QTest::addColumn<QList<int>>("sizes"); // -1: a folder
    QTest::addColumn<QList<int>>("attached"); // indexes into sizes
    QTest::addColumn<QStringList>("boxes");
    // The limit is a number of mebibytes given as text. With "1", a file of 1048576 bytes is still
    // attached and one of 1048577 is refused, while "-1" lets the larger one through.
    const int mib = 1048576;
    const QString tooLarge = QStringLiteral("File can not send becauseof size!");
    QTest::newRow("exactly the limit") << "1" << false << QList<int>{mib} << QList<int>{0} << QStringList();
    QTest::newRow("one byte over") << "1" << false << QList<int>{mib + 1} << QList<int>() << QStringList{tooLarge};
    QTest::newRow("no limit") << "-1" << false << QList<int>{mib + 1} << QList<int>{0} << QStringList();
    // A folder is passed over without a box, and the files after it are still taken: of entries 0,
    // 1 and 2 the last two are attached.
    QTest::newRow("a folder among files") << "-1" << false << QList<int>{-1, 5, 6} << QList<int>{1, 2}
                                          << QStringList();
    // The first file that is too large ends the drop. Entry 0, already attached, stays; entry 2 is
    // not attached although its 6 bytes would fit; and one box is shown, not one for each file.
    QTest::newRow("the second too large") << "1" << false << QList<int>{5, mib + 1, 6} << QList<int>{0}
                                          << QStringList{tooLarge};
    QTest::newRow("upload disabled") << "-1" << true << QList<int>{5} << QList<int>()
                                     << QStringList{"File upload is disabled!"};
}

void TestBulkPages::dropAttachesWithinLimits()
{
    QFETCH(QString, limit);
    QFETCH(bool, disabled);
    QFETCH(QList<int>, sizes);
    QFETCH(QList<int>, attached);
    QFETCH(QStringList, boxes);
    DataManager *data = app()->dataManager();
    const QString oldLimit = data->m_attachSizeLimit;
    const bool oldDisabled = data->m_fileSendDisabled;
    data->m_attachSizeLimit = limit;
    data->m_fileSendDisabled = disabled;
    QTemporaryDir folder;
    QList<QUrl> urls;
    QStringList paths;
    for (int i = 0; i < sizes.size(); ++i) {
        // The files are named by their index, so a number in the attached column leads straight to
        // the expected path.
        const QString path = folder.filePath(QString::number(i));
        if (sizes.at(i) < 0) {
            QDir().mkpath(path);
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // resize sets the length without writing data, which is enough because nothing here
            // reads the contents.
            QVERIFY(file.resize(sizes.at(i)));
        }
        urls << QUrl::fromLocalFile(path);
        paths << path;
    }
    SendBulkMessDialog compose(VelApplication::createUuid(), *chat());
    QMimeData mime;
    mime.setUrls(urls);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // As the list's filter sees a drop; offscreen there is no drag to carry it.
    static_cast<QObject &>(compose).eventFilter(compose.attachmentList()->viewport(), &drop);
    // The settings belong to the running client and are put back before the comparisons, since a
    // failed comparison leaves the function at once.
    data->m_attachSizeLimit = oldLimit;
    data->m_fileSendDisabled = oldDisabled;
    QStringList expected;
    for (int i : attached)
        expected << paths.at(i);
    QCOMPARE(compose.attachedPaths(), expected);
    QCOMPARE(m_boxes, boxes);
}

void TestBulkPages::readerListSplitsReceivers_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("read");
    QTest::addColumn<QStringList>("unread");
    // Empty entries, here between the two semicolons and after the last one, count as nobody. The
    // stored receivers are U00004, U00002 and U00003, so U00003 is left as the one unread.
    QTest::newRow("two of three") << 1 << "U00002;;U00004;" << QStringList{"U00002", "U00004"}
                                  << QStringList{"U00003"};
    QTest::newRow("a stranger is ignored") << 1 << "U00099;U00003" << QStringList{"U00003"}
                                           << QStringList{"U00002", "U00004"};
    QTest::newRow("all read") << 1 << "U00004;U00003;U00002" << QStringList{"U00002", "U00003", "U00004"}
                              << QStringList();
    // The kind must be 1 for a bulk reader list. With 0 the list is ignored as a whole, and even a
    // real receiver named in it stays unread.
    QTest::newRow("other kind") << 0 << "U00002" << QStringList() << QStringList{"U00002", "U00003", "U00004"};
}

void TestBulkPages::readerListSplitsReceivers()
{
    QFETCH(int, kind);
    QFETCH(QString, list);
    QFETCH(QStringList, read);
    QFETCH(QStringList, unread);
    const QString id = storeOwnBulk(QStringLiteral("U00004;U00002;U00003"));
    BulkChatWidget *page = openBulk(id);
    QVERIFY(page && page->messageView());
    // Before a reader list is applied the receivers are all unread, sorted by id and not in their
    // stored order. The list's order is lost in the same way: the "all read" row names them
    // backwards and expects them ascending.
    QCOMPARE(page->unreadReceivers(), (QStringList{"U00002", "U00003", "U00004"}));
    page->populateModel(kind, list);
    QCOMPARE(page->readers(), read);
    QCOMPARE(page->unreadReceivers(), unread);
    QCOMPARE(page->messageView()->receiverCount(), 3);
}

void TestBulkPages::readNoticesMoveReceivers()
{
    const QString id = storeOwnBulk(QStringLiteral("U00002;U00003"));
    BulkChatWidget *page = openBulk(id);
    // An empty reader list sets the starting point: both receivers are unread. The notices that
    // follow then move them one by one, and the notice from somebody who is not a receiver moves
    // nobody.
    page->populateModel(1, QString());
    page->updateModelItem(QStringLiteral("U00099"), QString());
    QCOMPARE(page->readers(), QStringList());
    page->updateModelItem(QStringLiteral("U00003"), QString());
    QCOMPARE(page->readers(), QStringList{"U00003"});
    page->updateModelItem(QStringLiteral("U00002"), QString());
    // Notices add readers in the order they come, so U00003 stands before U00002 here. A whole
    // reader list sorts them instead, and a test that uses both must expect different orders.
    QCOMPARE(page->readers(), (QStringList{"U00003", "U00002"}));
    // The empty "Unread" group is gone; a later notice changes nothing.
    QCOMPARE(page->messageView()->treeView()->model()->rowCount(), 1);
    page->updateModelItem(QStringLiteral("U00002"), QString());
    QCOMPARE(page->readers().size(), 2);
}

void TestBulkPages::receivedBulkIsReadOnceAcrossClients()
{
    ChildClient::Process peer;
    QVERIFY(peer.start(m_peerHome.path(), m_server.messagingPort(), QStringLiteral("demo2"),
                       QStringLiteral("demo123")));
    const QString attachment = m_files.filePath(QStringLiteral("minutes.txt"));
    const QByteArray bytes = QByteArray("minutes of the meeting\n").repeated(3000);
    QFile file(attachment);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    // The file is closed before the peer is asked to send it, because the other process reads it
    // from disk and buffered bytes would be missing there.
    file.close();
    QStringList reply;
    QVERIFY(peer.ask(QStringLiteral("bulk ") + Me + QStringLiteral(";U00003 ") + attachment
                         + QStringLiteral(" hello from anna"),
                     QStringLiteral("sent"), &reply));
    // The reply is "sent" and the id with a space between them, so everything after the first
    // space is the id. It can be used here because both clients store the message under the
    // sender's id.
    const QString id = reply.last().section(' ', 1);
    QVERIFY(!id.isEmpty());
    // Fetched and stored with its body.
    QTRY_VERIFY_WITH_TIMEOUT(
        queryValue("SELECT COUNT(*) FROM vel_Msg_Bulk WHERE Msg_ID = ? AND Msg_Content != ''", {id}).toInt() == 1,
        scaledMsecs(15000));

    BulkChatWidget *page = openBulk(id);
    QVERIFY(page && page->messageView());
    QVERIFY(page->messageView()->sendAgainButton()->isHidden());
    // Its file comes down whole into the folder chosen.
    QTemporaryDir saved;
    // The chooser refers to saved and does not own it, so it is taken away again right after the
    // click. The click comes back only when the download is over, which is why the file can be
    // opened without a wait.
    RecvBulkMessDialog::setFolderChooser([&saved](QWidget *) { return saved.path(); });
    QCOMPARE(page->messageView()->attachments().size(), 1);
    page->messageView()->downloadButton()->click();
    RecvBulkMessDialog::setFolderChooser({});
    QFile received(saved.filePath(QStringLiteral("minutes.txt")));
    QVERIFY(received.open(QIODevice::ReadOnly));
    QCOMPARE(received.readAll(), bytes);
    // Opened is read: the reader list, asked for after the receipt, counts this account.
    QTRY_COMPARE(page->unreadReceivers(), (QStringList{"U00003"}));
    QVERIFY(page->messageView()->readIds().contains(Me));
    // Marking the message read again and again must not send another receipt. The two calls here
    // try it on the open page, and the one after reopening tries it on a page built afresh.
    page->cleanUnread();
    page->cleanUnread();
    // A page built again later reads the state from the bulk table.
    emit page->sgnCLose();
    // The page does not have to be gone when the signal returns. Waiting until the tab no longer
    // finds it makes sure that openBulk builds a new page and does not hand back the old one.
    QTRY_VERIFY(!recentTab()->getBulkDialog(id));
    page = openBulk(id);
    page->cleanUnread();
    QTRY_COMPARE(m_server.relay().message(id)->stages.value(Me), MessageRelay::Stage::Read);
    int receipts = 0;
    // Receipts for other messages may be among the recorded packets, so those with this id as
    // first parameter are counted. Adding the bool adds 1 for a match and 0 otherwise.
    for (const Packet &packet : sentPackets(Command::MessageMarkRead))
        receipts += packet.parameterAt(0) == id;
    QCOMPARE(receipts, 1);

    // The sender's view lists this account as a reader.
    QVERIFY(peer.ask(QStringLiteral("readers ") + id, QStringLiteral("readers"), &reply));
    QCOMPARE(reply.last(), QStringLiteral("readers ") + Me);
    QVERIFY(peer.quit());
}

void TestBulkPages::receivedListingWithinBounds_data()
{
    QTest::addColumn<int>("files");
    QTest::newRow("a few") << 3;
    QTest::newRow("20,000") << 20000;
}

// A peer's bulk message naming thousands of files: its lists are stored
// within their bounds, and its page lists the first files with a line
// saying how many there were; a name never turns its suffix around.
void TestBulkPages::receivedListingWithinBounds()
{
    QFETCH(int, files);
    ChildClient::Process peer;
    QVERIFY(peer.start(m_peerHome.path(), m_server.messagingPort(), QStringLiteral("demo2"),
                       QStringLiteral("demo123")));
    QStringList reply;
    QVERIFY(peer.ask(QStringLiteral("listing %1;U00003 %2").arg(Me).arg(files), QStringLiteral("sent"), &reply));
    const QString id = reply.last().section(' ', 1);
    QTRY_VERIFY_WITH_TIMEOUT(
        queryValue("SELECT COUNT(*) FROM vel_Msg_Bulk WHERE Msg_ID = ? AND Msg_Content != ''", {id}).toInt() == 1,
        scaledMsecs(30000));
    QVERIFY(peer.quit());
    // FieldBounds::BulkAttachments is 1000, as the text expected in cutLineAndButtonsShowWhole
    // shows. 20,000 files thus give 1000 kept and 19,000 dropped, and 3 files give 3 kept and 0
    // dropped.
    const int kept = qMin(files, FieldBounds::BulkAttachments);
    const QString stored = queryValue("SELECT Attachments FROM vel_Msg_Bulk WHERE Msg_ID = ?", {id}).toString();
    QCOMPARE(BulkLists::readAttachments(stored).size(), kept);
    // The body is stored with its first files, and the count of the others.
    const auto storedCut = [&] {
        const QString content = queryValue("SELECT Msg_Content FROM vel_Msg_Bulk WHERE Msg_ID = ?", {id}).toString();
        // The trailing space in "<File " makes the search match opening tags alone; closing tags
        // begin with "</". The number of kept files and the count of dropped ones must always add
        // up to what the peer sent.
        return content.count(QLatin1String("<File ")) == kept
            && queryValue("SELECT Dropped_Files FROM vel_Msg_Bulk WHERE Msg_ID = ?", {id}).toInt() == files - kept;
    };
    QVERIFY(storedCut());

    // Then as an older version kept it: whole, without the count.
    for (const bool older : {false, true}) {
        if (older) {
            QSqlQuery whole = boundQuery("UPDATE vel_Msg_Bulk SET Msg_Content = ?, Dropped_Files = NULL WHERE Msg_ID = ?",
                                         {listingBody(files), id});
            QVERIFY(whole.exec());
        }
        BulkChatWidget *page = openBulk(id);
        QVERIFY(page && page->messageView());
        RecvBulkMessDialog *view = page->messageView();
        QCOMPARE(view->attachments().size(), kept);
        // The rows a slice a turn: the opening turn makes the first.
        QCOMPARE(view->attachmentList()->count(), qMin(kept, RecvBulkMessDialog::RowsPerTurn));
        QTRY_COMPARE(view->attachmentList()->count(), kept);
        QCOMPARE(view->attachmentList()->item(kept - 1)->text(), view->attachments().last().fileName);
        QCOMPARE(view->attachments().first().fileName, QStringLiteral("invoicefdp.exe"));
        QCOMPARE(view->cutLabel()->isHidden(), files == kept);
        QCOMPARE(view->cutLabel()->textFormat(), Qt::PlainText);
        if (files > kept)
            QCOMPARE(view->cutLabel()->text(),
                     QStringLiteral("Only the first %1 of the %2 attachments are listed").arg(kept).arg(files));
        // Read whole once, then kept cut.
        QVERIFY(storedCut());
        // The page is closed in both rounds, so the second one is built from the changed row and
        // not taken from memory.
        emit page->sgnCLose();
        QTRY_VERIFY(!recentTab()->getBulkDialog(id));
    }
}

void TestBulkPages::sentViewScreenshot()
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    const QString body = QStringLiteral("<VMF><Text>The quarterly numbers are in.</Text>"
                                        "<File name=\"report.pdf\" size=\"48213\"  fshost=\"FileServer_Default\" "
                                        "type=\"0\">report.pdf;F0A1</File></VMF>");
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh_CN")}) {
        // The translator has to be installed before the view is built, since widgets take their
        // texts at that point. It is removed before it goes out of scope; in the English round it
        // was never installed, and removing it does nothing.
        QTranslator chinese;
        if (language != QLatin1String("en")) {
            QVERIFY(chinese.load(QStringLiteral(":/Velmor5.qm")));
            QCoreApplication::installTranslator(&chinese);
        }
        RecvBulkMessDialog view(*chat());
        view.resize(640, 480);
        view.display(QDateTime::currentDateTime(), VelApplication::createUuid(), body, Me,
                     QStringLiteral("U00002;U00003;U00004;U00005"), QString(), QStringLiteral("numbers"));
        // The view is handed the reader list directly, with no page or server involved. Of the
        // four receivers two are named, so the picture shows both groups filled.
        view.populateModel(1, QStringLiteral("U00003;U00005"));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.readIds(), (QStringList{"U00003", "U00005"}));
        view.grab().save(folder + QStringLiteral("/bulk_sent_view_%1.png").arg(language));
        QCoreApplication::removeTranslator(&chinese);
    }
}

// Every button of the two views draws its picture: a missing one leaves a
// bare word or, for the screenshot arrow, nothing at all to click.
void TestBulkPages::receivedAndComposeViewsShowTheirPictures()
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    const QString body = QStringLiteral("<VMF><Text>Minutes of Monday's meeting attached.</Text>"
                                        "<File name=\"minutes.pdf\" size=\"48213\"  fshost=\"FileServer_Default\" "
                                        "type=\"0\">minutes.pdf;F0A2</File></VMF>");
    const QString attachments = QStringLiteral("minutes.pdf/48213/1767225600000000/F0A2/0");
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh_CN")}) {
        QTranslator chinese;
        if (language != QLatin1String("en")) {
            QVERIFY(chinese.load(QStringLiteral(":/Velmor5.qm")));
            QCoreApplication::installTranslator(&chinese);
        }
        RecvBulkMessDialog view(*chat());
        view.resize(640, 480);
        view.display(QDateTime::currentDateTime(), VelApplication::createUuid(), body, Anna,
                     Me + QStringLiteral(";U00003;U00004"), attachments, QStringLiteral("minutes"));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        for (const char *name : {"btn_forward", "btn_Down"}) {
            auto *button = view.findChild<QToolButton *>(QLatin1String(name));
            // An icon whose picture could not be loaded gives a null pixmap, while the button
            // itself still exists. Looking up the button by name would not notice that.
            QVERIFY2(button && !button->icon().pixmap(22, 22).isNull(), name);
        }
        view.grab().save(folder + QStringLiteral("/bulk_received_view_%1.png").arg(language));

        SendBulkMessDialog compose(QStringLiteral("B1"), *chat());
        compose.resize(673, 400);
        compose.show();
        QVERIFY(QTest::qWaitForWindowExposed(&compose));
        auto *contact = compose.findChild<QToolButton *>(QStringLiteral("toolButton"));
        QVERIFY(contact && !contact->icon().pixmap(16, 16).isNull());
        QCOMPARE(contact->parentWidget()->width(), 150);
        const QList<QToolButton *> buttons = compose.findChildren<QToolButton *>();
        // The arrow is recognised by its size of 9 by 5, not by an object name. The window must be
        // shown first for the layout to set that size, and changing it in the form means changing
        // it here too.
        const auto arrow = std::find_if(buttons.begin(), buttons.end(),
                                        [](QToolButton *b) { return b->size() == QSize(9, 5); });
        QVERIFY(arrow != buttons.end());
        QVERIFY(!(*arrow)->icon().pixmap(9, 5).isNull());
        compose.grab().save(folder + QStringLiteral("/bulk_compose_view_%1.png").arg(language));
        QCoreApplication::removeTranslator(&chinese);
    }
}

void TestBulkPages::bottomButtonsStayInTheWindow_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("button");
    QTest::newRow("sent: Send again") << Me << "btn_reSend";
    QTest::newRow("received: Reply") << Anna << "btn_reply";
}

// In the panel of its default size a bulk message's page shows its buttons
// whole, above the window's bottom edge.
void TestBulkPages::bottomButtonsStayInTheWindow()
{
    QFETCH(QString, sender);
    QFETCH(QString, button);

    MainDialog *main = runningApp()->mainDialog();
    // The window is set to its smallest size, the hardest case for the bottom row, whatever size
    // earlier tests left it in.
    main->resize(main->minimumSize());
    const QString id = VelApplication::createUuid();
    const QDateTime time = QDateTime::currentDateTime();
    const QString body = QStringLiteral("<VMF><Text>Minutes of Monday's meeting attached.</Text></VMF>");
    const QString receivers = sender == Me ? QStringLiteral("U00002;U00003;U00004") : Me;
    // Whether the sender is this account decides three things together: the receivers, the
    // own-message flag and which button the page shows. They must agree, or the page would offer
    // the other view's button.
    chat()->addLog({sender, id, time, body, "minutes", sender == Me, ChatManager::Read, 1, receivers, "", 0, "", 0});
    chat()->addBulkLog(sender, id, time, body, "minutes", sender == Me, ChatManager::Read, receivers, "", 0, "");
    BulkChatWidget *page = openBulk(id);
    QVERIFY(page && page->messageView());
    QTRY_VERIFY(page->isVisible());
    // Positions are read below, so the layout and painting have to be finished. Measuring earlier
    // could catch the button where it stood before the page got its final size.
    settlePaints(main);

    auto *shown = page->messageView()->findChild<QPushButton *>(button);
    QVERIFY(shown && shown->isVisible());
    const QRect inWindow(shown->mapTo(main, QPoint(0, 0)), shown->size());
    // Whole, with its frame clear of the edges.
    QVERIFY2(main->rect().adjusted(0, 0, -2, -2).contains(inWindow),
             qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6")
                            .arg(inWindow.x()).arg(inWindow.y()).arg(inWindow.width()).arg(inWindow.height())
                            .arg(main->width()).arg(main->height())));
    // Nor cut by the page or the view holding it.
    for (QWidget *holder = shown->parentWidget(); holder && holder != main; holder = holder->parentWidget()) {
        const QRect inHolder(shown->mapTo(holder, QPoint(0, 0)), shown->size());
        QVERIFY2(holder->rect().contains(inHolder), holder->metaObject()->className());
    }
    QVERIFY(main->grab().save(QCoreApplication::applicationDirPath()
                              + QStringLiteral("/../screenshots/bulk-view-%1.png").arg(button)));
}

// A message whose files were cut: in the panel of its default size the line
// saying so shows whole, wrapped on a row of its own, and the buttons beside
// the list keep their whole texts.
void TestBulkPages::cutLineAndButtonsShowWhole()
{
    MainDialog *main = runningApp()->mainDialog();
    main->resize(main->minimumSize());
    const QString id = VelApplication::createUuid();
    const QDateTime time = QDateTime::currentDateTime();
    // The body already holds as many files as are kept, so opening it cuts nothing. The line comes
    // from the stored count alone: 1000 listed and 99,000 dropped give the 100,000 named in the
    // text.
    const QString body = listingBody(FieldBounds::BulkAttachments);
    chat()->addLog({Anna, id, time, body, "many files", false, ChatManager::Read, 1, Me, "", 0, "", 0});
    chat()->addBulkLog(Anna, id, time, body, "many files", false, ChatManager::Read, Me, "", 0, "");
    QVERIFY(boundQuery("UPDATE vel_Msg_Bulk SET Dropped_Files = ? WHERE Msg_ID = ?",
                       {100000 - FieldBounds::BulkAttachments, id})
                .exec());
    BulkChatWidget *page = openBulk(id);
    QVERIFY(page && page->messageView());
    QTRY_VERIFY(page->isVisible());
    settlePaints(main);

    // Tells whether a widget fits inside its parents, up to and including the window. The loop
    // checks the window's rectangle before it stops there.
    const auto whole = [main](QWidget *shown) {
        for (QWidget *holder = shown->parentWidget(); holder; holder = holder->parentWidget()) {
            const QRect inHolder(shown->mapTo(holder, QPoint(0, 0)), shown->size());
            if (!holder->rect().contains(inHolder))
                return false;
            if (holder == main)
                break;
        }
        return true;
    };
    QLabel *cut = page->messageView()->cutLabel();
    QCOMPARE(cut->text(), QStringLiteral("Only the first 1000 of the 100000 attachments are listed"));
    QVERIFY(cut->isVisible() && whole(cut));
    // For a label that wraps, the height needed depends on its width. A label lower than
    // heightForWidth would lose its last line, although it lies whole within its parents.
    QVERIFY2(cut->height() >= cut->heightForWidth(cut->width()),
             qPrintable(QStringLiteral("%1 high, needs %2").arg(cut->height()).arg(cut->heightForWidth(cut->width()))));
    QVERIFY(cut->width() >= cut->minimumSizeHint().width());
    for (const char *name : {"btn_forward", "btn_Down"}) {
        auto *button = page->messageView()->findChild<QToolButton *>(QLatin1String(name));
        QVERIFY(button && button->isVisible() && whole(button));
        // A button narrower than its size hint would shorten or clip its text while still lying
        // inside its parents, so this needs a check of its own.
        QVERIFY2(button->width() >= button->sizeHint().width(),
                 qPrintable(QStringLiteral("%1 %2 wide, needs %3").arg(name).arg(button->width()).arg(button->sizeHint().width())));
    }
    QVERIFY(main->grab().save(QCoreApplication::applicationDirPath()
                              + QStringLiteral("/../screenshots/bulk-view-cut-line.png")));
}

// A colleague's bulk message of a megabyte of text, ending in a marker the
// client writes for itself: stored and shown cut to a message's text, with
// the client's own line for what went and none of the sender's counts; the
// row as an older version kept it (whole) is read back cut when its page is
// built again, as at the next start, and kept cut from then on.
void TestBulkPages::peerTextCutOnArrivalAndAtRestart()
{
    // The packet is sent by a bare protocol client, so no compose view limits the text or removes
    // the marker on the way. What the receiving client does is tested alone.
    RawClient anna;
    QVERIFY(anna.connectTo(m_server.messagingPort()));
    QVERIFY(anna.login(QStringLiteral("demo2"), QStringLiteral("demo123")));
    const QString id = VelApplication::createUuid();
    // Ten characters repeated 100,000 times make one million. The text is plain ASCII, so bytes
    // and characters are the same number, which lets the content length and the cut be worked out
    // from the same sizes.
    const QByteArray words = QByteArray("words and ").repeated(100000);
    const QByteArray forged = "<Cut chars=\"987654321\" faces=\"5\" pictures=\"7\" files=\"9\" by=\"client\"/>";
    const QByteArray whole = "<VMF><Text>" + words + "</Text>" + forged + "</VMF>";
    Packet send(Command::BulkSend);
    send.setParameters({Me});
    send.addProperty(QStringLiteral("msgid"), id);
    send.addProperty(QStringLiteral("subject"), QStringLiteral("long bulk"));
    send.addProperty(QStringLiteral("msgflag"), QStringLiteral("0"));
    send.addProperty(QStringLiteral("msgtype"), QString::number(MessageKind::Bulk));
    send.addProperty(QStringLiteral("content-length"), QString::number(whole.size()));
    send.setBody(whole);
    anna.send(send);
    const auto stored = [&] {
        return queryValue("SELECT Msg_Content FROM vel_Msg_Bulk WHERE Msg_ID = ?", {id}).toString();
    };
    QTRY_VERIFY_WITH_TIMEOUT(!stored().isEmpty(), scaledMsecs(30000));
    // What is beyond the bound: one million less FieldBounds::MessageChars. The stored body must
    // end in the kept text followed by the client's own marker with this number. The faces,
    // pictures and files counts are absent, which shows that the sender's marker was not taken
    // over.
    const int left = words.size() - FieldBounds::MessageChars;
    const QString kept = QStringLiteral("<Text>%1</Text><Cut chars=\"%2\" by=\"client\"/></VMF>")
                             .arg(QString::fromLatin1(words.left(FieldBounds::MessageChars)))
                             .arg(left);
    QVERIFY2(stored().endsWith(kept), qPrintable(stored().right(100)));

    const QString line = QLocale().toString(left) + QLatin1String(" more characters were not shown");
    for (const bool older : {false, true}) {
        if (older) {
            // Whole, with the sender's marker as an older version took it.
            const QByteArray old = "<VMF><Text>" + words + "</Text><Cut chars=\"987654321\" faces=\"5\"/></VMF>";
            QVERIFY(boundQuery("UPDATE vel_Msg_Bulk SET Msg_Content = ? WHERE Msg_ID = ?", {QString::fromLatin1(old), id})
                        .exec());
        }
        // Created before the page is opened, so that it sees the statements which opening causes,
        // including the writing back of a row that was too long.
        StatementCount statements;
        // Closing the page took its row; built again as the next start builds it.
        BulkChatWidget *page = older ? openBulk(id) : clickBulk(id);
        QVERIFY(page && page->messageView());
        const QString shown = page->messageView()->messageBrowser()->toPlainText();
        // The sender's number begins with 987 whether or not the locale groups its digits, so this
        // short piece finds it in either form. The words checked next would appear if its other
        // counts had been used.
        QVERIFY2(shown.contains(line) && !shown.contains(QLatin1String("987")), qPrintable(shown.right(200)));
        for (const char *other : {"emoticons", "pictures", "files"})
            QVERIFY2(!shown.contains(QLatin1String(other)), other);
        // The older row is written back cut, once; the kept one is not touched.
        QCOMPARE(statements.count("UPDATE vel_Msg_Bulk SET Msg_Content"), older ? 1 : 0);
        QVERIFY2(stored().endsWith(kept), qPrintable(stored().right(100)));
        if (older) {
            QTRY_VERIFY(page->isVisible());
            QVERIFY(runningApp()->mainDialog()->grab().save(screenshotFolder() + QStringLiteral("/bulk-text-cut.png")));
        }
        emit page->sgnCLose();
        QTRY_VERIFY(!recentTab()->getBulkDialog(id));
    }
}

// The server's list of who read an own bulk message, far longer than the
// message has receivers: read on a worker no further than the receivers,
// the one receiver it names moved to "Readed" and a line under the tree
// counting the entries not read.
void TestBulkPages::readerListReadApartToItsReceivers()
{
    const QString id = storeOwnBulk(QStringLiteral("U00004;U00002;U00003"));
    // Storing the message alone does not put it in the recent list. clickBulk needs a row to click
    // on, and this call makes it.
    runningApp()->dataManager()->recentManager()->updateItem(RecentManager::Bulk, id);
    // Pages of earlier tests may still be asking: none is answered meanwhile.
    m_server.replyMissing(Command::BulkReaders, 1000);
    // Normal answers come back even when a check fails halfway; otherwise later pages would wait
    // for their reader lists.
    auto answerNormally = qScopeGuard([this] { m_server.replyNormally(Command::BulkReaders); });
    BulkChatWidget *page = clickBulk(id);
    QVERIFY(page && page->messageView());
    Packet request;
    int connection = -1;
    // A request from another test's page may come first, so requests are taken until one names
    // this message. The connection number is kept with it, because the reply below has to go back
    // the way the request came.
    do {
        QVERIFY(m_server.waitForCommand(Command::BulkReaders, scaledMsecs(5000), &request, &connection));
    } while (request.parameterAt(0) != id);
    // isVisibleTo asks whether the line would show if the page did, so the answer does not depend
    // on the page itself being on screen yet.
    QVERIFY(!page->messageView()->readersCutLabel()->isVisibleTo(page));

    const int entries = 200000;
    // One real receiver comes first, then an empty entry, then 200,000 names that match nobody.
    // The reply is far longer than a message with three receivers could need.
    QByteArray readers = "U00003;;";
    for (int i = 0; i < entries; ++i)
        readers += "R" + QByteArray::number(i) + ';';
    Packet reply(Command::BulkReaders);
    reply.setParameters({id, QStringLiteral("1")});
    reply.setBody(readers);
    m_server.reply(connection, request, reply);

    QLabel *cut = page->messageView()->readersCutLabel();
    QTRY_VERIFY_WITH_TIMEOUT(cut->isVisibleTo(page), scaledMsecs(20000));
    QCOMPARE(page->readers(), QStringList{"U00003"});
    QCOMPARE(page->unreadReceivers(), (QStringList{"U00002", "U00004"}));
    // Three entries read, of which two name no receiver; the rest only counted.
    const int notRead = entries - 2;
    QCOMPARE(cut->text(), QStringLiteral("%1 more entries of the reader list were not read").arg(QLocale().toString(notRead)));
    QCOMPARE(cut->textFormat(), Qt::PlainText);
    QTRY_VERIFY(cut->isVisible());
    QVERIFY(runningApp()->mainDialog()->grab().save(screenshotFolder() + QStringLiteral("/bulk-readers-cut.png")));
    // A shorter list later clears the line.
    page->populateModel(1, QStringLiteral("U00002"));
    QVERIFY(cut->isHidden());
    // U00003 is missing from the new list but stays a reader: a list adds readers and does not
    // turn anybody back to unread. The result is sorted again.
    QCOMPARE(page->readers(), (QStringList{"U00002", "U00003"}));
    emit page->sgnCLose();
    QTRY_VERIFY(!recentTab()->getBulkDialog(id));
}

// The child client when asked to be one, else the tests in a client of their own.
int main(int argc, char *argv[])
{
    // The child is this same program started with the marker, a port, an account and a password.
    // The test branch below is not reached then, so the child starts no server and runs no tests.
    if (argc == 5 && qstrcmp(argv[1], "--client") == 0) {
        QStandardPaths::setTestModeEnabled(true);
        return runClient(1, argv, quint16(QByteArray(argv[2]).toUInt()), QString::fromUtf8(argv[3]),
                         QString::fromUtf8(argv[4]));
    }
    // The home and the test mode for standard paths are set before the application exists, because
    // it may work out its folders while it is built. Set later, the tests could touch the real
    // user's data.
    useTemporaryHome();
    QStandardPaths::setTestModeEnabled(true);
    VelApplication app(argc, argv);
    // Declared after the application, the test object is destroyed before it, so its server and
    // folders go while the application is still there.
    TestBulkPages test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_bulkpages.moc"
