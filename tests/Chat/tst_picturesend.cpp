// Messages with pictures on the one-to-one page against the loopback test
// server: their upload belongs to the chat engine, they keep their turn among
// the conversation's sends, and a resend uploads pictures that never reached
// the file server. A scripted second account ("demo2") receives them.
#include "Chat/chatcomposer.h"
#include "Chat/Engine/chatmanager.h"
#include "Chat/personchatdialog.h"
#include "Chat/Engine/sendtracker.h"
#include "Text/vmfbody.h"
#include "Data/picturedecodeservice.h"
#include "Data/appsettings.h"
#include "Network/chattransferkeeper.h"
#include "Text/inputtextbrowser.h"
#include "Text/messagefiles.h"
#include "Text/messageframeproperty.h"
#include "Text/movieregistry.h"
#include "Text/picturescheduler.h"
#include "Text/styletextbrowser.h"
#include "Tool/qbasemessagebox.h"
#include "Workstation/tabwidget_recent.h"
#include "rawclient.h"
#include "support/decodework.h"
#include "support/heldworker.h"
#include "support/hugepicture.h"
#include "Data/datamanager.h"
#include "support/apptestmain.h"
#include "support/conversationlogin.h"
#include "support/fileserveroverride.h"
#include "support/queryvalue.h"
#include "support/runningapp.h"
#include "support/recenttab.h"
#include "testserver.h"

#include <QFile>
#include <QImage>
#include <QMovie>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QString Peer = QStringLiteral("U00002");

int stateOf(const QString &msgId)
{
    return queryValue("SELECT Msg_State FROM vel_Msg WHERE Msg_ID = ?", {msgId}).toInt();
}

// The file ids of the picture elements of a body.
QStringList pictureIds(const QString &body)
{
    QStringList ids;
    const QRegularExpression pattern(QStringLiteral("<File [^>]*type=\"%1\">[^;<]*;([^<]*)</File>")
                                         .arg(int(VmfBody::Picture)));
    QRegularExpressionMatchIterator it = pattern.globalMatch(body);
    while (it.hasNext())
        ids << it.next().captured(1);
    return ids;
}

// How many pictures the page's bubble of a message shows.
int picturesShown(PersonChatDialog *page, const QString &msgId)
{
    int count = 0;
    for (QTextFrame *frame : page->view()->document()->rootFrame()->childFrames()) {
        if (frame->frameFormat().property(MsgId).toString() != msgId)
            continue;
        for (auto it = frame->begin(); !it.atEnd(); ++it) {
            for (auto f = it.currentBlock().begin(); !f.atEnd(); ++f)
                count += f.fragment().charFormat().isImageFormat() ? 1 : 0;
        }
    }
    return count;
}

} // namespace

class TestPictureSend : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void pictureMessageKeepsItsTurn_data();
    void pictureMessageKeepsItsTurn();
    void resendUploadsPicturesAgain_data();
    void resendUploadsPicturesAgain();
    void sendWaitsForThePictureBytes_data();
    void sendWaitsForThePictureBytes();
    void ownPictureGoesBeforeOutsidePictures();
    void pickedFaceIsReadOnAWorker_data();
    void pickedFaceIsReadOnAWorker();
    void handedOnMessagesOutliveTheEngine();

private:
    PersonChatDialog *page(const QString &peer = Peer);
    // Another page comes to the front and the peer's is closed as idle.
    void closePageAsIdle();
    // Types a picture of that colour and sends it; returns its message id.
    // With a file, the picture is taken from it as a dropped file is.
    QString sendPicture(PersonChatDialog *person, Qt::GlobalColor colour, const QString &file = QString());
    // Message ids of the messages (601) the client under test sent so far.
    QStringList sentIds();

    TestServer m_server;
    RawClient m_peer;
    QStringList m_warnings;
};

void TestPictureSend::initTestCase()
{
    collectBoxTexts(&m_warnings);
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
    QVERIFY(logInToConversations(m_server));
    QVERIFY(logInPeer(m_peer, m_server));
    chat()->setSendCheckInterval(20);
}

void TestPictureSend::init()
{
    m_warnings.clear();
    app()->setUserState(VelApplication::StateOnline);
}

void TestPictureSend::cleanup()
{
    Packet stray;
    while (m_peer.read(&stray, 50)) {
    }
}

void TestPictureSend::cleanupTestCase()
{
    QBaseMessageBox::setAnswerHandler({});
}

PersonChatDialog *TestPictureSend::page(const QString &peer)
{
    recentTab()->CreateChat(BaseNode::Person, peer);
    return recentTab()->getPersonDialog(peer);
}

void TestPictureSend::closePageAsIdle()
{
    tabWidget_Recent *tab = recentTab();
    page(QStringLiteral("U00003"));
    const QDateTime later = QDateTime::currentDateTime().addSecs(tabWidget_Recent::IdleSecs + 60);
    tab->setClock([later] { return later; });
    tab->closeIdlePages();
    tab->setClock({});
}

QString TestPictureSend::sendPicture(PersonChatDialog *person, Qt::GlobalColor colour, const QString &file)
{
    InPutTextBrowser *input = person->composer()->input();
    input->clear();
    QTextCursor cursor = input->textCursor();
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(colour);
    if (!file.isEmpty() && !picture.save(file))
        return QString();
    input->insertScaledImage(cursor, picture, 100, 84, file);
    person->onSendMessageButtonClicked();
    // The send goes once the picture's upload bytes are made on the worker.
    if (!QTest::qWaitFor([person] { return person->waitingMessages() == 0; }))
        return QString();
    return person->messages().last().msgId;
}

QStringList TestPictureSend::sentIds()
{
    QStringList ids;
    for (const Packet &packet : m_server.receivedPackets(m_server.connectionOf(QStringLiteral("demo")))) {
        if (packet.command() == commandNumber(Command::MessageSend))
            ids << QString::fromUtf8(packet.property(QStringLiteral("msgid")));
    }
    return ids;
}

void TestPictureSend::pictureMessageKeepsItsTurn_data()
{
    QTest::addColumn<bool>("closePage");
    QTest::addColumn<bool>("uploadFails");
    QTest::newRow("page open") << false << false;
    QTest::newRow("page closed during the upload") << true << false;
    QTest::newRow("upload fails, page open") << false << true;
    QTest::newRow("upload fails, page closed") << true << true;
}

// A message with a picture goes before the text typed after it, whether its
// page stays or not; one whose picture cannot be uploaded stays as failed,
// the user is told and the text still goes.
void TestPictureSend::pictureMessageKeepsItsTurn()
{
    QFETCH(bool, closePage);
    QFETCH(bool, uploadFails);
    const QString peer = Peer;
    QPointer<PersonChatDialog> person = page(peer);
    const int sent = sentIds().size();
    std::unique_ptr<FileServerOverride> deadServer;
    if (uploadFails)
        deadServer = std::make_unique<FileServerOverride>(refusingPort());

    const QString pictureId = sendPicture(person, Qt::darkCyan);
    QVERIFY(person->isSendingPictures());
    // Stored and shown at once, with its picture.
    QCOMPARE(stateOf(pictureId), int(ChatManager::Sending));
    QCOMPARE(picturesShown(person, pictureId), 1);
    InPutTextBrowser *input = person->composer()->input();
    input->setPlainText(QStringLiteral("typed after the picture"));
    person->onSendMessageButtonClicked();
    const QString textId = person->messages().last().msgId;
    QVERIFY(textId != pictureId);

    if (closePage) {
        closePageAsIdle();
        QTRY_VERIFY(!person);
    }

    // In the order the client put them on the wire.
    const QStringList expected = uploadFails ? QStringList{textId} : QStringList{pictureId, textId};
    QTRY_COMPARE(sentIds().size(), sent + expected.size());
    QCOMPARE(sentIds().mid(sent), expected);
    if (uploadFails) {
        QTRY_COMPARE(stateOf(pictureId), int(ChatManager::Failed));
        QCOMPARE(m_warnings.size(), 1);
        QVERIFY(m_warnings.first().contains(QStringLiteral("not sent")));
        if (person)
            QCOMPARE(person->messages().at(person->messages().size() - 2).state, int(ChatManager::Failed));
    } else {
        QTRY_COMPARE(stateOf(pictureId), int(ChatManager::Unread));
    }
    QTRY_COMPARE(stateOf(textId), int(ChatManager::Unread));
    QTRY_VERIFY(!chat()->sends().isHeldBack(QStringLiteral("0@") + peer));
}

void TestPictureSend::resendUploadsPicturesAgain_data()
{
    QTest::addColumn<bool>("failsAgain");
    // The engine's memory of the pictures is gone, as after a restart: the
    // pasted picture is read back from the download folder.
    QTest::addColumn<bool>("restarted");
    QTest::addColumn<bool>("pictureGone");
    // Empty: pasted. Otherwise taken from a file on disk, outside the
    // download folder, which the user may then move away.
    QTest::addColumn<QString>("pickedFile");
    QTest::newRow("upload works at the resend") << false << false << false << "";
    QTest::newRow("upload fails again") << true << false << false << "";
    QTest::newRow("after a restart") << false << true << false << "";
    QTest::newRow("after a restart, picture file gone") << true << true << true << "";
    QTest::newRow("after a restart, picture from a file") << false << true << false << "kept";
    QTest::newRow("after a restart, picked file moved away") << false << true << false << "moved";
}

// A message whose pictures never reached the file server uploads them again
// when resent, in its turn before what is typed after the resend; the peer
// gets pictures it can fetch. Failing again leaves it failed, with the warning.
void TestPictureSend::resendUploadsPicturesAgain()
{
    QFETCH(bool, failsAgain);
    QFETCH(bool, restarted);
    QFETCH(bool, pictureGone);
    QFETCH(QString, pickedFile);
    PersonChatDialog *person = page();
    auto deadServer = std::make_unique<FileServerOverride>(refusingPort());
    QTemporaryDir files;
    const QString file = pickedFile.isEmpty() ? QString() : files.filePath(QStringLiteral("holiday.png"));
    const QString msgId = sendPicture(person, Qt::darkMagenta, file);
    QVERIFY(!msgId.isEmpty());
    QTRY_COMPARE(stateOf(msgId), int(ChatManager::Failed));
    QCOMPARE(m_warnings.size(), 1);
    const int sent = sentIds().size();
    deadServer.reset();
    if (failsAgain && !pictureGone)
        deadServer = std::make_unique<FileServerOverride>(refusingPort());
    if (restarted)
        QCOMPARE(chat()->sends().takeUnsentPictures(msgId).size(), 1);
    const QString stored = queryValue("SELECT Msg_Content FROM vel_Msg WHERE Msg_ID = ?", {msgId}).toString();
    const QString pictureId = pictureIds(stored).value(0);
    if (pictureGone) {
        QVERIFY(QFile::remove(app()->settings()->downloadPath() + QLatin1Char('/') + pictureId));
        QVERIFY(QFile::remove(MessageFiles::cachePath(app()->settings(), pictureId, pictureId)));
    }
    // What the user picked may go once it was sent: the resend needs it not.
    if (pickedFile == QLatin1String("moved"))
        QVERIFY(QFile::remove(file));

    person->onResend(msgId);
    QCOMPARE(stateOf(msgId), int(pictureGone ? ChatManager::Failed : ChatManager::Sending));
    person->composer()->input()->setPlainText(QStringLiteral("typed after the resend"));
    person->onSendMessageButtonClicked();
    const QString textId = person->messages().last().msgId;

    const QStringList expected = failsAgain ? QStringList{textId} : QStringList{msgId, textId};
    QTRY_COMPARE(sentIds().size(), sent + expected.size());
    QCOMPARE(sentIds().mid(sent), expected);
    QTRY_COMPARE(stateOf(textId), int(ChatManager::Unread));
    if (failsAgain) {
        QTRY_COMPARE(stateOf(msgId), int(ChatManager::Failed));
        QCOMPARE(m_warnings.size(), 2);
        QCOMPARE(m_warnings.last(), m_warnings.first());
        return;
    }
    QTRY_COMPARE(stateOf(msgId), int(ChatManager::Unread));
    QVERIFY(m_warnings.size() == 1);
    // A slow run can still deliver a message of an earlier row, or the text
    // typed after the resend, first.
    Packet received;
    for (int tries = 0; tries < 10 && received.parameterAt(0) != msgId; ++tries)
        received = m_peer.receiveMessage();
    QCOMPARE(received.parameterAt(0), msgId);
    const QStringList ids = pictureIds(QString::fromUtf8(received.body()));
    QCOMPARE(ids.size(), 1);
    const QImage fetched = QImage::fromData(m_server.files().fileData(ids.first()));
    QCOMPARE(fetched.size(), QSize(40, 30));
    QCOMPARE(fetched.pixelColor(5, 5), QColor(Qt::darkMagenta));
}

void TestPictureSend::sendWaitsForThePictureBytes_data()
{
    QTest::addColumn<bool>("closePage");
    QTest::newRow("page open") << false;
    QTest::newRow("page closed while waiting") << true;
}

// Return pressed while the picture's upload bytes are still on the worker:
// the box is cleared at once, a second Return sends nothing, and the message
// goes once, with the picture's whole PNG, when the bytes are made. A page
// closed meanwhile hands the message on: it goes all the same.
void TestPictureSend::sendWaitsForThePictureBytes()
{
    QFETCH(bool, closePage);
    QPointer<PersonChatDialog> person = page();
    InPutTextBrowser *input = person->composer()->input();
    input->clear();
    const int sent = sentIds().size();
    const int shown = person->messages().size();

    // The worker is held until the Return was pressed.
    HeldWorker held(input->pictureDecoder());

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("own.png"));
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::darkMagenta);
    picture.setPixelColor(5, 7, Qt::yellow);
    QVERIFY(picture.save(file));
    QByteArray expected;
    {
        QBuffer buffer(&expected);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(QImage(file).save(&buffer, "PNG"));
    }
    QTest::keyClicks(input, QStringLiteral("look"));
    QTextCursor cursor = input->textCursor();
    input->insertScaledImage(cursor, picture, 100, 84, file);
    input->setFocus();
    QTest::keyClick(input, Qt::Key_Return);
    QVERIFY(input->document()->isEmpty());
    QCOMPARE(person->waitingMessages(), 1);
    QTest::keyClick(input, Qt::Key_Return);
    QCOMPARE(person->waitingMessages(), 1);
    QCOMPARE(person->messages().size(), shown);
    QCOMPARE(sentIds().size(), sent);

    if (closePage) {
        // A text typed after it waits behind it; then the page goes, and the
        // messages do not: they are sent in the order Send was pressed, also
        // before one typed on the page opened again, once the bytes are made.
        QTest::keyClicks(input, QStringLiteral("after"));
        QTest::keyClick(input, Qt::Key_Return);
        QCOMPARE(person->waitingMessages(), 2);
        closePageAsIdle();
        QTRY_VERIFY(!person);
        person = page();
        InPutTextBrowser *again = person->composer()->input();
        again->clear();
        QTest::keyClicks(again, QStringLiteral("third"));
        again->setFocus();
        QTest::keyClick(again, Qt::Key_Return);
        QCOMPARE(sentIds().size(), sent);
        held.release();
        QTRY_COMPARE_WITH_TIMEOUT(sentIds().size(), sent + 3, 30000);
        const QStringList ids = sentIds().mid(sent);
        const auto bodyOf = [](const QString &msgId) {
            return queryValue("SELECT Msg_Content FROM vel_Msg WHERE Msg_ID = ?", {msgId}).toString();
        };
        const QString body = bodyOf(ids.at(0));
        QCOMPARE(pictureIds(body).size(), 1);
        QVERIFY2(body.contains(QStringLiteral("size=\"%1\"").arg(expected.size())), qPrintable(body));
        QVERIFY(body.contains(QStringLiteral("look")));
        QVERIFY(bodyOf(ids.at(1)).contains(QStringLiteral("after")));
        QVERIFY(bodyOf(ids.at(2)).contains(QStringLiteral("third")));
        for (const QString &msgId : ids)
            QTRY_COMPARE(stateOf(msgId), int(ChatManager::Unread));
        // The open page shows the handed-on messages as they went.
        const auto shownIds = [&person] {
            QStringList ids;
            for (const PageMessage &message : person->messages())
                ids << message.msgId;
            return ids;
        };
        QTRY_VERIFY(shownIds().contains(ids.at(0)) && shownIds().contains(ids.at(1)));
        return;
    }
    held.release();
    QTRY_COMPARE_WITH_TIMEOUT(person->waitingMessages(), 0, 30000);
    QCOMPARE(person->messages().size(), shown + 1);
    const QString msgId = person->messages().last().msgId;
    QTRY_COMPARE(sentIds().size(), sent + 1);
    QCOMPARE(sentIds().last(), msgId);
    QTRY_COMPARE(stateOf(msgId), int(ChatManager::Unread));
    const QString body = person->messages().last().body;
    QCOMPARE(pictureIds(body).size(), 1);
    QVERIFY2(body.contains(QStringLiteral("size=\"%1\"").arg(expected.size())), qPrintable(body));
    QVERIFY(body.contains(QStringLiteral("look")));
}

// Group pictures from outside fill the program's picture queue (400 of them,
// each at the pixel bound); a picture of the user's own and a text after it
// go on the wire while most of them still wait, the text right after it.
void TestPictureSend::ownPictureGoesBeforeOutsidePictures()
{
    PersonChatDialog *person = page();
    InPutTextBrowser *input = person->composer()->input();
    input->clear();
    PictureDecodeService &outside = app()->dataManager()->pictures();
    const QByteArray bound = hugePng(QSize(4096, 4096));
    const int waiting = 400;
    int heard = 0;
    QObject receiver;
    for (int i = 0; i < waiting; ++i) {
        PictureDecodeService::Options group;
        group.key = QStringLiteral("group %1").arg(i);
        outside.decodeData(bound, QSize(40, 40), &receiver, [&heard](const QImage &) { ++heard; }, group);
    }
    // What of the outside queue is still waiting as each message arrives.
    QList<int> waitingAtArrival;
    const int connection = m_server.connectionOf(QStringLiteral("demo"));
    connect(&m_server, &TestServer::packetReceived, &receiver, [&](int from, const Packet &packet) {
        if (from == connection && packet.command() == commandNumber(Command::MessageSend))
            waitingAtArrival << outside.pending();
    });
    const int sent = sentIds().size();

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("mine.png"));
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QVERIFY(picture.save(file));
    QTextCursor cursor = input->textCursor();
    input->insertScaledImage(cursor, picture, 100, 84, file);
    input->setFocus();
    QTest::keyClick(input, Qt::Key_Return);
    QTest::keyClicks(input, QStringLiteral("and a word"));
    QTest::keyClick(input, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(sentIds().size(), sent + 2, 30000);
    QCOMPARE(waitingAtArrival.size(), 2);
    // Both went while outside pictures still waited, the picture first.
    QVERIFY2(waitingAtArrival.last() > 0, qPrintable(QString::number(waitingAtArrival.last())));
    const QString first = queryValue("SELECT Msg_Content FROM vel_Msg WHERE Msg_ID = ?", {sentIds().at(sent)}).toString();
    QCOMPARE(pictureIds(first).size(), 1);
    QVERIFY(queryValue("SELECT Msg_Content FROM vel_Msg WHERE Msg_ID = ?", {sentIds().last()})
                .toString()
                .contains(QStringLiteral("and a word")));
}

void TestPictureSend::pickedFaceIsReadOnAWorker_data()
{
    QTest::addColumn<bool>("animated");
    QTest::newRow("still face") << false;
    QTest::newRow("animated face") << true;
}

// A custom face picked in the picker is read and decoded on a worker, a
// spinner in its place meanwhile: a still one becomes a picture within the
// box's bounds, an animated one its movie.
void TestPictureSend::pickedFaceIsReadOnAWorker()
{
    QFETCH(bool, animated);
    QTemporaryDir dir;
    const QString path = dir.filePath(animated ? QStringLiteral("face.gif") : QStringLiteral("face.png"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(animated ? animatedGif(QSize(64, 64), 3, 10) : hugePng(QSize(3000, 2000)));
    file.close();
    QPointer<PersonChatDialog> person = page(Peer);
    InPutTextBrowser *input = person->composer()->input();
    input->clear();
    const DecodeWork work;
    person->oncustomExpressionSelected(path);
    QCOMPARE(work.guiDecodes(), 0);
    // The spinner first, then what the worker read.
    QTextCursor end(input->document());
    end.movePosition(QTextCursor::End);
    QCOMPARE(end.charFormat().objectType(), int(GifObjectType));
    QVERIFY(input->pictureScheduler().spinnerPlaces() == 1);
    QTRY_VERIFY_WITH_TIMEOUT(input->pictureScheduler().spinnerPlaces() == 0, 20000);
    QTextCursor at(input->document());
    at.movePosition(QTextCursor::End);
    const QTextCharFormat format = at.charFormat();
    if (animated) {
        QCOMPARE(format.objectType(), int(GifObjectType));
        QMovie *movie = MovieRegistry::liveMovie(format.property(QTextFormat::UserProperty));
        QVERIFY(movie);
        QCOMPARE(movie->fileName(), path);
    } else {
        QVERIFY(format.isImageFormat());
        QVERIFY(format.toImageFormat().width() <= GIFTextBrowser::PastePictureWidth);
        const QImage face = input->document()
                                ->resource(QTextDocument::ImageResource, QUrl(format.toImageFormat().name()))
                                .value<QImage>();
        const QSize bounds = GIFTextBrowser::decodeBounds(GIFTextBrowser::ViewPictureWidth,
                                                          GIFTextBrowser::ViewPictureHeight);
        QVERIFY(!face.isNull() && face.width() <= bounds.width() && face.height() <= bounds.height());
    }
    QCOMPARE(work.guiDecodes(), 0);
    input->clear();
}

// The program quits while messages handed on by a closed page still wait for
// a picture's bytes: they are not lost but kept in the conversation, failed,
// in the order Send was pressed, for the user to send again.
void TestPictureSend::handedOnMessagesOutliveTheEngine()
{
    // An engine of its own on the application's directory, ended as a quit
    // ends it.
    auto engine = std::make_unique<ChatManager>(app()->loginValues(), nullptr, *app()->dataManager());
    engine->setHost(chat()->host());
    QPointer<PersonChatDialog> person = new PersonChatDialog(Peer, *engine);
    person->show();
    QVERIFY(QTest::qWaitForWindowExposed(person));
    InPutTextBrowser *input = person->composer()->input();
    HeldWorker held(input->pictureDecoder());

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("never.png"));
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QVERIFY(picture.save(file));
    input->clear();
    input->setFocus();
    QTest::keyClicks(input, QStringLiteral("before quit"));
    QTextCursor cursor = input->textCursor();
    input->insertScaledImage(cursor, picture, 100, 84, file);
    QTest::keyClick(input, Qt::Key_Return);
    QTest::keyClicks(input, QStringLiteral("behind it"));
    QTest::keyClick(input, Qt::Key_Return);
    QCOMPARE(person->waitingMessages(), 2);

    delete person.data();
    QCOMPARE(engine->sends().handedOnCount(), 2);
    const QString sql = QStringLiteral("SELECT Msg_ID FROM vel_Msg WHERE User_ID = ? AND Msg_Content LIKE ? "
                                       "ORDER BY Send_Time, rowid");
    QVERIFY(queryRows(sql, {Peer, QStringLiteral("%before quit%")}).isEmpty());
    engine.reset();
    held.release();

    const QStringList first = queryRows(sql, {Peer, QStringLiteral("%before quit%")});
    const QStringList second = queryRows(sql, {Peer, QStringLiteral("%behind it%")});
    QCOMPARE(first.size(), 1);
    QCOMPARE(second.size(), 1);
    QCOMPARE(stateOf(first.first()), int(ChatManager::Failed));
    QCOMPARE(stateOf(second.first()), int(ChatManager::Failed));
    // The picture is named in its body, so its resend can tell it never went.
    const QString body =
        queryValue("SELECT Msg_Content FROM vel_Msg WHERE Msg_ID = ?", {first.first()}).toString();
    QCOMPARE(pictureIds(body).size(), 1);
    const QStringList inOrder = queryRows(QStringLiteral("SELECT Msg_ID FROM vel_Msg WHERE Msg_ID IN (?, ?) "
                                                         "ORDER BY Send_Time, rowid"),
                                          {first.first(), second.first()});
    QCOMPARE(inOrder, first + second);
}

VEL_APP_TEST_MAIN(TestPictureSend)
#include "tst_picturesend.moc"
