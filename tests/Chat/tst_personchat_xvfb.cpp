// Two clients chat through real windows on an X server: "demo" in this
// process, "demo2" in a child process of this test, both logged in to the
// loopback test server. The conversation ends up with bubbles on both sides,
// a picture and file cards, and is saved as build/screenshots/personchat.png.
#include "Chat/Engine/chatmanager.h"
#include "Chat/personchatdialog.h"
#include "support/chatpeer.h"
#include "support/testtime.h"
#include "testserver.h"

#include <QDir>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Drives one conversation from two ends: this process works on its own page directly, while the
// child process is told what to do through text commands. initTestCase() starts the server, logs
// this side in and then starts the peer, which needs the server's port. The single case sends
// three messages from each end and keeps the ids it gets back, since the later checks find a
// message's frame by its id. Side and kind are read from properties of the text frames, first here
// and then in the peer's dump. The picture is saved after those checks have passed.
const QString Me = QStringLiteral("U00001");
const QString Anna = QStringLiteral("U00002"); // demo2

// A small landscape: something a person would send and a reader can recognise.
QImage landscape()
{
    // A new QImage holds undefined pixels, so the sky is painted over the whole rectangle before
    // anything else is drawn.
    QImage image(180, 120, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 120);
    sky.setColorAt(0, QColor(90, 160, 230));
    sky.setColorAt(1, QColor(200, 230, 250));
    painter.fillRect(image.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(250, 210, 60));
    painter.drawEllipse(QPoint(140, 30), 16, 16);
    painter.setBrush(QColor(70, 140, 70));
    painter.drawPolygon(QPolygon({QPoint(0, 120), QPoint(60, 60), QPoint(110, 110), QPoint(150, 75), QPoint(180, 100),
                                  QPoint(180, 120)}));
    return image;
}

} // namespace

class TestPersonChatX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void conversationThroughTwoWindows();

private:
    TestServer m_server;
    QTemporaryDir m_files;
    QTemporaryDir m_peerHome;
    ChatPeer::Process m_peer;
};

void TestPersonChatX11::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server (runs under xvfb-run)");
    // Answers a message box with Accepted from code, so that the run does not wait for a user.
    // cleanupTestCase() puts an empty handler back.
    QBaseMessageBox::setAnswerHandler([](QBaseMessageBox *) { return int(QDialog::Accepted); });
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
    QVERIFY(logInToConversations(m_server));
    QVERIFY(m_peer.start(m_peerHome.path(), m_server.messagingPort(), QStringLiteral("demo2"),
                         QStringLiteral("demo123"), QStringLiteral("xcb")));
}

void TestPersonChatX11::cleanupTestCase()
{
    // This also runs after initTestCase() has skipped, when no peer was started, so the peer is
    // asked to quit only on the platform that was accepted there.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        QVERIFY(m_peer.quit());
    QBaseMessageBox::setAnswerHandler({});
}

void TestPersonChatX11::conversationThroughTwoWindows()
{
    PersonChatDialog *page = ChatPeer::openPage(Anna);
    QVERIFY(page);
    QWidget *window = page->window();
    window->resize(820, 720);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(m_peer.ask(QStringLiteral("open ") + Me));

    const QString picture = m_files.filePath(QStringLiteral("hills.png"));
    QVERIFY(landscape().save(picture));
    const QString plan = m_files.filePath(QStringLiteral("quarterly-plan.pdf"));
    QFile file(plan);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The content is filler, not a real PDF; the case looks at the card and not into the document.
    file.write(QByteArray(84000, 'p'));
    file.close();
    const QString notes = m_files.filePath(QStringLiteral("meeting-notes.txt"));
    QFile notesFile(notes);
    QVERIFY(notesFile.open(QIODevice::WriteOnly));
    notesFile.write("Agenda: budget, hiring, launch date.\n");
    notesFile.close();

    QVERIFY(!ChatPeer::sendText(page, QStringLiteral("Hi Anna, are the hill photos ready?")).isEmpty());
    // A command is a verb, the user id of the other side and the rest of the line as its argument.
    // The answer's "id" value is the new message's id, and an empty one means that the send
    // failed.
    QVERIFY(!m_peer.value(QStringLiteral("text ") + Me + QStringLiteral(" Yes, here is one from the weekend."),
                          QStringLiteral("id")).isEmpty());
    // The peer gets a path and not the bytes, so both processes must see the same file. m_files is
    // a member and keeps the folder until the test object goes.
    const QString photo = m_peer.value(QStringLiteral("picture ") + Me + ' ' + picture, QStringLiteral("id"));
    QVERIFY(!photo.isEmpty());
    const QString peerFile = m_peer.value(QStringLiteral("file ") + Me + ' ' + notes, QStringLiteral("id"));
    QVERIFY(!peerFile.isEmpty());
    QVERIFY(!ChatPeer::sendText(page, QStringLiteral("Lovely! Here is the plan we talked about.")).isEmpty());
    const QString ownFile = ChatPeer::sendFile(page, plan);
    QVERIFY(!ownFile.isEmpty());

    // The picture is fetched and shown; the peer's file card stands on its side.
    QTRY_VERIFY_WITH_TIMEOUT(!ChatPeer::localCopy(photo).isEmpty(), scaledMsecs(30000));
    // The whole condition is tried again each time. The frame may not exist on the first tries, so
    // it is tested before its pictures are looked up.
    QTRY_VERIFY(ChatPeer::frameOf(page, photo)
                && ChatPeer::picturesIn(ChatPeer::frameOf(page, photo)).contains(ChatPeer::localCopy(photo)));
    QTRY_VERIFY(ChatPeer::frameOf(page, peerFile));
    QCOMPARE(ChatPeer::frameOf(page, photo)->frameFormat().property(MsgSide).toInt(), int(SidePeer));
    QCOMPARE(ChatPeer::frameOf(page, peerFile)->frameFormat().property(MsgKind).toInt(), int(KindFile));
    QCOMPARE(ChatPeer::frameOf(page, peerFile)->frameFormat().property(MsgSide).toInt(), int(SidePeer));
    QCOMPARE(ChatPeer::frameOf(page, ownFile)->frameFormat().property(MsgKind).toInt(), int(KindFile));
    QCOMPARE(ChatPeer::frameOf(page, ownFile)->frameFormat().property(MsgSide).toInt(), int(SideOwn));
    // The peer's text may come after its picture and file.
    const auto framesOn = [page](int side) {
        int count = 0;
        for (QTextFrame *frame : page->view()->document()->rootFrame()->childFrames())
            count += frame->frameFormat().property(MsgSide).toInt() == side ? 1 : 0;
        return count;
    };
    QTRY_COMPARE(framesOn(SidePeer), 3);
    QCOMPARE(framesOn(SideOwn), 3);

    // The other window shows the same conversation from its side.
    const auto sideCount = [](const QStringList &dump, int side) {
        return dump.filter(QRegularExpression(QStringLiteral("^frame \\S+ %1 ").arg(side))).size();
    };
    QStringList dump;
    // The dump is emptied before each try, so lines of an earlier answer cannot add to the count.
    // The outer parentheses keep the comma expression together as one macro argument.
    QTRY_VERIFY_WITH_TIMEOUT((dump.clear(), m_peer.ask(QStringLiteral("dump ") + Me, &dump))
                                 && sideCount(dump, SidePeer) == 3,
                             scaledMsecs(30000));
    // Own and peer are swapped in the other window, and with three messages from each end both
    // counts are three there too.
    QCOMPARE(sideCount(dump, SideOwn), 3);

    page->view()->scrollToBottom();
    QTest::qWait(100); // a screenshot: the X server shows the scrolled window in its own time
    // The folder sits beside the one that holds the test program, so the place does not depend on
    // the working directory.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(window->grab().save(folder + QStringLiteral("/personchat.png")));
}

VEL_CHAT_PEER_MAIN(TestPersonChatX11, useX11WhenDisplayed())
#include "tst_personchat_xvfb.moc"
