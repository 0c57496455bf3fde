// Two accounts chat through real one-to-one pages on the loopback test
// server: "demo" in this process, "demo2" in a child process of this test.
// Pictures, files, folders and forwards arrive as what they are, and what the
// receiver downloads is byte for byte what was sent.
#include "Chat/Expression/customexpressiontablewidget.h"
#include "Chat/Expression/customexpressionwidget.h"
#include "Chat/Expression/myexpressionwidget.h"
#include "Chat/Engine/chatmanager.h"
#include "Chat/personchatdialog.h"
#include "Chat/chatcomposer.h"
#include "Text/inputtextbrowser.h"
#include "Text/picturescheduler.h"
#include "support/chatpeer.h"
#include "support/testtime.h"
#include "testserver.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QToolButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString Me = QStringLiteral("U00001");
const QString Anna = QStringLiteral("U00002"); // demo2

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A sample that no two runs or files share by accident.
QByteArray sample(int size, char seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + seed) % 251);
    return bytes;
}

// The frame lines of a dump for one message: side, kind and picture count.
QStringList frameLines(const QStringList &dump, const QString &msgId)
{
    return dump.filter(QRegularExpression(QStringLiteral("^frame ") + QRegularExpression::escape(msgId) + ' '));
}

} // namespace

class TestPersonRoundTrip : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void textArrives();
    void pictureArrives();
    void customFaceArrives();
    void fileAndFolderArriveWhole_data();
    void fileAndFolderArriveWhole();
    void forwardedCardArrives();

private:
    // The peer's dump of its page with this client, once it shows msgId as asked.
    // With a copy: once the peer also keeps the message's file.
    QStringList peerShows(const QString &msgId, const QString &wanted, bool copy = false);

    TestServer m_server;
    QTemporaryDir m_files;
    QTemporaryDir m_peerHome;
    ChatPeer::Process m_peer;
    PersonChatDialog *m_page = nullptr;
};

void TestPersonRoundTrip::initTestCase()
{
    QBaseMessageBox::setAnswerHandler([](QBaseMessageBox *) { return int(QDialog::Accepted); });
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
    QVERIFY(logInToConversations(m_server));
    QVERIFY(m_peer.start(m_peerHome.path(), m_server.messagingPort(), QStringLiteral("demo2"),
                         QStringLiteral("demo123")));
    m_page = ChatPeer::openPage(Anna);
    QVERIFY(m_page);
    QVERIFY(m_peer.ask(QStringLiteral("open ") + Me));
}

void TestPersonRoundTrip::cleanupTestCase()
{
    QVERIFY(m_peer.quit());
    QBaseMessageBox::setAnswerHandler({});
}

QStringList TestPersonRoundTrip::peerShows(const QString &msgId, const QString &wanted, bool copy)
{
    QStringList dump;
    // The caller's checks say what was missing when this runs out.
    (void)QTest::qWaitFor([&] {
        dump.clear();
        m_peer.ask(QStringLiteral("dump ") + Me, &dump);
        const QStringList lines = frameLines(dump, msgId);
        if (copy && dump.filter(QRegularExpression(QStringLiteral("^copy %1 .+").arg(msgId))).isEmpty())
            return false;
        return !lines.isEmpty() && QRegularExpression(wanted).match(lines.first()).hasMatch();
    }, 30000);
    return dump;
}

void TestPersonRoundTrip::textArrives()
{
    const QString sent = ChatPeer::sendText(m_page, QStringLiteral("hello through two pages"));
    QVERIFY(!sent.isEmpty());
    // On the peer's side, a text bubble of the other party.
    const QStringList dump = peerShows(sent, QStringLiteral(" %1 %2 ").arg(int(SidePeer)).arg(int(KindText)));
    QCOMPARE(frameLines(dump, sent).size(), 1);
    QVERIFY2(frameLines(dump, sent).first().contains(QStringLiteral(" %1 %2 ").arg(int(SidePeer)).arg(int(KindText))),
             qPrintable(dump.join('\n')));

    // And the answer comes back onto this page.
    const QString answer = m_peer.value(QStringLiteral("text ") + Me + QStringLiteral(" hello back"), QStringLiteral("id"));
    QVERIFY(!answer.isEmpty());
    QTRY_VERIFY(ChatPeer::frameOf(m_page, answer));
    QCOMPARE(ChatPeer::frameOf(m_page, answer)->frameFormat().property(MsgSide).toInt(), int(SidePeer));
}

void TestPersonRoundTrip::pictureArrives()
{
    const QString png = m_files.filePath(QStringLiteral("sent.png"));
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 40));
    QVERIFY(picture.save(png));
    const QString sent = ChatPeer::sendPicture(m_page, png);
    QVERIFY(!sent.isEmpty());
    const QString ownCopy = ChatPeer::localCopy(sent);
    QVERIFY(!ownCopy.isEmpty());

    // The peer shows one picture in the bubble and keeps the same bytes.
    // Its picture is placed once the peer's helper read it: wait for that too.
    const QStringList dump = peerShows(sent, QStringLiteral(" %1 %2 1$").arg(int(SidePeer)).arg(int(KindText)), true);
    QVERIFY2(QRegularExpression(QStringLiteral(" %1 %2 1$").arg(int(SidePeer)).arg(int(KindText)))
                 .match(frameLines(dump, sent).value(0))
                 .hasMatch(),
             qPrintable(dump.join('\n')));
    const QStringList copies = dump.filter(QStringLiteral("copy ") + sent + ' ');
    QCOMPARE(copies.size(), 1);
    QCOMPARE(bytesOf(copies.first().section(' ', 2)), bytesOf(ownCopy));
}

void TestPersonRoundTrip::customFaceArrives()
{
    // A face of the user's own: added through the emoticon popup, then
    // picked from its custom page into the input box and sent.
    const QString png = m_files.filePath(QStringLiteral("face.png"));
    QImage face(36, 36, QImage::Format_RGB32);
    face.fill(QColor(40, 160, 90));
    QVERIFY(face.save(png));
    QTest::mouseClick(m_page->emoticonButton(), Qt::LeftButton);
    QPointer<MyExpressionWidget> popup = m_page->expressionPopup();
    QVERIFY(popup);
    popup->addExpressionFile(png);
    QTRY_VERIFY_WITH_TIMEOUT(queryValue("SELECT COUNT(*) FROM vel_User_Face WHERE Face_Id != ''", {}).toInt() > 0,
                             scaledMsecs(30000));
    const QString faceGuid =
        queryValue("SELECT Face_Guid FROM vel_User_Face WHERE Face_Id != '' ORDER BY rowid DESC LIMIT 1", {})
            .toString();
    // Another window taking the activation meanwhile closes the popup; the
    // addition goes on without it.
    if (!popup) {
        QTest::mouseClick(m_page->emoticonButton(), Qt::LeftButton);
        popup = m_page->expressionPopup();
    }
    QVERIFY(popup);
    popup->strip()->setCurrentRow(1);
    CustomExpressionTableWidget *grid = popup->customPage()->table();
    QTableWidgetItem *cell = grid->findFace(faceGuid);
    QVERIFY(cell);
    const int before = m_page->messages().size();
    emit grid->itemClicked(cell);
    QTRY_VERIFY(!m_page->expressionPopup());
    // The face goes in once it is read, as the user sees it in the box.
    QTRY_COMPARE_WITH_TIMEOUT(m_page->composer()->input()->pictureScheduler().spinnerPlaces(), 0,
                              scaledMsecs(30000));
    m_page->onSendMessageButtonClicked();
    QTRY_VERIFY_WITH_TIMEOUT(m_page->messages().size() > before, scaledMsecs(30000));
    const QString sent = m_page->messages().last().msgId;
    QTRY_VERIFY_WITH_TIMEOUT(!m_page->isSendingPictures(), scaledMsecs(30000));
    const QString ownCopy = ChatPeer::localCopy(sent);
    QVERIFY(!ownCopy.isEmpty());

    // The peer's page shows the face as one picture and keeps the same bytes.
    // Its picture is placed once the peer's helper read it: wait for that too.
    const QStringList dump = peerShows(sent, QStringLiteral(" %1 %2 1$").arg(int(SidePeer)).arg(int(KindText)), true);
    QVERIFY2(QRegularExpression(QStringLiteral(" %1 %2 1$").arg(int(SidePeer)).arg(int(KindText)))
                 .match(frameLines(dump, sent).value(0))
                 .hasMatch(),
             qPrintable(dump.join('\n')));
    const QStringList copies = dump.filter(QStringLiteral("copy ") + sent + ' ');
    QCOMPARE(copies.size(), 1);
    QCOMPARE(bytesOf(copies.first().section(' ', 2)), bytesOf(ownCopy));
}

void TestPersonRoundTrip::fileAndFolderArriveWhole_data()
{
    QTest::addColumn<bool>("folder");
    QTest::newRow("file") << false;
    QTest::newRow("folder") << true;
}

void TestPersonRoundTrip::fileAndFolderArriveWhole()
{
    QFETCH(bool, folder);
    const QByteArray content = sample(300000, folder ? 7 : 3);
    QString path = m_files.filePath(folder ? QStringLiteral("plans") : QStringLiteral("report.bin"));
    if (folder) {
        QVERIFY(QDir().mkpath(path + QStringLiteral("/inner")));
        QVERIFY(writeFile(path + QStringLiteral("/inner/part.bin"), content));
        QVERIFY(writeFile(path + QStringLiteral("/note.txt"), "a note"));
        path += QLatin1Char('/');
    } else {
        QVERIFY(writeFile(path, content));
    }
    const QString sent = ChatPeer::sendFile(m_page, path);
    QVERIFY(!sent.isEmpty());

    const int kind = folder ? KindFolder : KindFile;
    peerShows(sent, QStringLiteral(" %1 %2 ").arg(int(SidePeer)).arg(kind));
    const QString received = m_peer.value(QStringLiteral("download ") + Me + ' ' + sent, QStringLiteral("path"));
    QVERIFY(!received.isEmpty());
    if (folder) {
        QVERIFY2(QFileInfo(received).isDir(), qPrintable(received));
        QCOMPARE(bytesOf(received + QStringLiteral("/inner/part.bin")), content);
        QCOMPARE(bytesOf(received + QStringLiteral("/note.txt")), QByteArray("a note"));
    } else {
        QCOMPARE(bytesOf(received), content);
    }
}

void TestPersonRoundTrip::forwardedCardArrives()
{
    // The peer forwards a file it received from here back to this client.
    const QByteArray content = sample(120000, 11);
    const QString path = m_files.filePath(QStringLiteral("to-forward.bin"));
    QVERIFY(writeFile(path, content));
    const QString sent = ChatPeer::sendFile(m_page, path);
    QVERIFY(!sent.isEmpty());
    peerShows(sent, QStringLiteral(" %1 %2 ").arg(int(SidePeer)).arg(int(KindFile)));
    const int shown = m_page->view()->document()->rootFrame()->childFrames().size();
    QVERIFY(m_peer.ask(QStringLiteral("forward ") + Me + ' ' + sent + ' ' + Me));

    // It comes here as a new card of the other party, and downloads whole.
    QString forwarded;
    QTRY_VERIFY_WITH_TIMEOUT(m_page->view()->document()->rootFrame()->childFrames().size() > shown, scaledMsecs(30000));
    for (QTextFrame *frame : m_page->view()->document()->rootFrame()->childFrames()) {
        const QTextFrameFormat format = frame->frameFormat();
        if (format.property(MsgKind).toInt() == KindFile && format.property(MsgSide).toInt() == SidePeer)
            forwarded = format.property(MsgId).toString();
    }
    QVERIFY(!forwarded.isEmpty());
    QVERIFY(forwarded != sent);
    const QString received = ChatPeer::download(m_page, forwarded);
    QVERIFY(!received.isEmpty());
    QCOMPARE(bytesOf(received), content);
}

VEL_CHAT_PEER_MAIN(TestPersonRoundTrip, (void)0)
#include "tst_personroundtrip.moc"
