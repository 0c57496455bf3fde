// The message view: time tips, the state machine of own messages, spinners,
// withdrawals and "Clear Screen", and the file cards through real transfers
// with the test server's file endpoint.
#include "Chat/Engine/chatmanager.h"
#include "Network/filesocketforchat.h"
#include "Network/filesocketthreadfordownload.h"
#include "Platform/mediamodule.h"
#include "Platform/mediaplayer.h"
#include "Network/chattransferkeeper.h"
#include "Text/linkanchor.h"
#include "Text/messagefiles.h"
#include "Text/movieregistry.h"
#include "Text/styletextbrowser.h"
#include "fileserver.h"
#include "support/chatfileserver.h"
#include "support/testfiles.h"
#include "support/testtime.h"
#include "support/timerticks.h"
#include "testviewservices.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QJsonDocument>
#include <QMovie>
#include <QPixmapCache>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <memory>

Q_DECLARE_METATYPE(ChatManager::msg_state)

namespace {

const QString Site = QStringLiteral("S10001");
const QString Host = QStringLiteral("127.0.0.1");
// A fixed time keeps the expected tip texts literal: this one reads "03/04 12:00". A test that
// starts its last message time at Noon gets no time tip for a message sent at Noon, so the frames
// it counts are its own.
const QDateTime Noon(QDate(2026, 3, 4), QTime(12, 0));

// Repeatable bytes, so that a transferred file can be compared with a second look at the same
// data. The i / 251 term breaks the 256-byte period of i * 31: byte 0 is 0 and byte 256 is 1, so a
// block stored at the wrong offset shows up. The int product limits size to about 69 million.
QByteArray sample(int size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 31 + i / 251) & 0xff);
    return data;
}

// Direct children of the root frame, so frames nested inside a message do not count as entries.
// The document owns the pointers; fetch them again after anything that removes entries.
QList<QTextFrame *> items(StyleTextBrowser &view)
{
    return view.document()->rootFrame()->childFrames();
}

QStringList tipTexts(StyleTextBrowser &view)
{
    QStringList texts;
    for (QTextFrame *frame : items(view)) {
        if (frame->frameFormat().property(MsgSide).toInt() == SideTip) {
            // A cursor built from a frame starts at the frame's first position, so moving it to
            // the last position with KeepAnchor selects exactly the tip's text.
            QTextCursor cursor(frame);
            cursor.setPosition(frame->lastPosition(), QTextCursor::KeepAnchor);
            texts << cursor.selectedText();
        }
    }
    return texts;
}

// Searches by the MsgId property and returns the first match, or nullptr once the entry is gone.
// An empty msgId would match the first frame that has no id at all, because a missing property
// also reads as an empty string.
QTextFrame *cardOf(StyleTextBrowser &view, const QString &msgId)
{
    for (QTextFrame *frame : items(view)) {
        if (frame->frameFormat().property(MsgId).toString() == msgId)
            return frame;
    }
    return nullptr;
}

QVariant prop(StyleTextBrowser &view, const QString &msgId, int property)
{
    QTextFrame *frame = cardOf(view, msgId);
    // A missing card gives a valid text instead of an invalid QVariant. Otherwise a check such as
    // "MsgProgress is no longer valid" would pass just because the whole card had vanished.
    return frame ? frame->frameFormat().property(property) : QVariant(QStringLiteral("<no card>"));
}

struct Link
{
    QString text;
    QString href;
};

// The anchors of a card's link line, in order.
QList<Link> links(QTextFrame *frame)
{
    QList<Link> found;
    if (!frame)
        return found;
    // The frame iterator yields blocks and the block iterator yields fragments, which are runs of
    // equal character format. Two neighbouring links with different targets therefore come out as
    // two entries, and plain text between them is skipped.
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        const QTextBlock block = it.currentBlock();
        for (auto f = block.begin(); !f.atEnd(); ++f) {
            const QTextCharFormat format = f.fragment().charFormat();
            if (format.isAnchor())
                found << Link{f.fragment().text(), format.anchorHref()};
        }
    }
    return found;
}

QStringList linkTexts(QTextFrame *frame)
{
    QStringList texts;
    for (const Link &link : links(frame))
        texts << link.text;
    return texts;
}

QVariantMap linkData(const QString &href)
{
    // The href is a scheme, a colon and a JSON object. section() from field 1 keeps everything
    // after the first colon, so the colons inside the JSON survive: "x:{"a":1}" gives {"a":1}.
    return QJsonDocument::fromJson(href.section(QLatin1Char(':'), 1).toUtf8()).toVariant().toMap();
}

// Adds a one-word text message at the end of the document in the three steps the view needs: begin
// the frame, write through the same cursor, end the frame. lastTime goes in as the time of the
// previous message and comes back as the time of this one, so one variable has to be passed along
// through a run of messages.
QString endMessage(StyleTextBrowser &view, const QString &msgId, ChatManager::msg_state state, const QDateTime &time,
                   QDateTime &lastTime, bool received = false)
{
    QTextCursor cursor(view.document());
    cursor.movePosition(QTextCursor::End);
    view.beginInsertFrame(cursor, lastTime, msgId, time, QStringLiteral("u1"), received, state, 0);
    cursor.insertText(QStringLiteral("hello"));
    view.endInsertFrame(cursor);
    return msgId;
}

// Records what the desktop was asked to open.
class Opener : public QObject
{
    Q_OBJECT

public:
    QStringList opened;

public slots:
    // Has to stay a slot with this name and a QUrl argument, because QDesktopServices calls the
    // handler by the name given to setUrlHandler.
    void open(const QUrl &url) { opened << url.toLocalFile(); }
};

// A player that plays until it is stopped.
class StillPlayer : public MediaPlayer
{
public:
    explicit StillPlayer(QObject *parent)
        : MediaPlayer(parent)
    {
        // Counts living players, so that a test can tell a player that was deleted from one that
        // was merely stopped. Constructor and destructor have to stay in step.
        ++alive;
    }
    ~StillPlayer() override { --alive; }
    // Just remembers the path and opens nothing, so a voice entry can "play" a file that was never
    // written.
    void setFile(const QString &path) override { m_file = path; }
    QString file() const override { return m_file; }
    void play() override { m_state = Playing; }
    void stop() override
    {
        // Reports the change only when something was playing, so a second stop() is silent. The
        // state is set before the signal, so a slot that asks state() already sees Stopped.
        if (m_state == Playing) {
            m_state = Stopped;
            emit stateChanged(Stopped);
        }
    }
    State state() const override { return m_state; }
    qint64 duration() const override { return 0; }
    qint64 position() const override { return 0; }

    static int alive;

private:
    QString m_file;
    State m_state = Stopped;
};
int StillPlayer::alive = 0;

class StillModule : public MediaModule
{
public:
    // The player belongs to the parent passed in, which is how a test can find it with findChild
    // on the view.
    MediaPlayer *createPlayer(QObject *parent) override { return new StillPlayer(parent); }
    MediaRecorder *createRecorder(QObject *) override { return nullptr; }
    VideoFrameLoader *createFrameLoader(QObject *) override { return nullptr; }
};

// The question hook is a free function without an object of its own, so its record and its
// prepared answer live at file level. They outlast a test, and whoever uses them resets them
// first.
QStringList asked;
bool confirmAnswer = false;

// Replaces the dialog that would block the run: it notes the path asked about and answers at once,
// with the file for true and with its folder for false.
StyleTextBrowser::OpenChoice recordQuestion(QWidget *, const QString &path)
{
    asked << path;
    return confirmAnswer ? StyleTextBrowser::OpenTheFile : StyleTextBrowser::OpenItsFolder;
}

} // namespace

// QTest runs init() and cleanup() around every data row, so rows share no view, server or folder.
// A method ending in _data supplies the rows for the method of the same name without the ending.
class TestStyleTextBrowser : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The order follows the dependencies: the server is set up with the keeper inside the
        // services, and the view takes its pictures and context from the services.
        m_dir.reset(new QTemporaryDir);
        m_services.reset(new TestViewServices);
        m_server = chatFileServer(Site, &m_services->transfers);
        QVERIFY(m_server);
        m_view.reset(new StyleTextBrowser(m_services->pictures, nullptr, false, m_services->context()));
        // A fixed size makes line breaks and the scroll range predictable; the scroll test needs
        // its messages to be taller than this height.
        m_view->resize(500, 400);
    }

    void cleanup()
    {
        // The view goes first, because destroying it is what hands its running transfers to the
        // keeper. The wait that follows needs the server still there to talk to them, and the
        // folder still there for their files.
        m_view.reset();
        // Transfers handed over by closed views end before the server goes.
        QTRY_COMPARE(m_services->transfers.adoptedCount(), 0);
        m_server.reset();
        m_dir.reset();
    }

    void timeTips_data()
    {
        // The gap is the number of seconds from the first message to the second. A tip appears
        // when it exceeds 120 in either direction, so both sides of the limit are listed.
        QTest::addColumn<int>("gap");
        QTest::addColumn<QStringList>("tips");
        // The first message always gets the long form: the view starts in 1970.
        QTest::newRow("120 s") << 120 << QStringList{QStringLiteral("03/04 12:00")};
        // Noon plus 121 seconds is 12:02:01, which is shown as 12:02. On the same day as the
        // message before, the date is left out.
        QTest::newRow("121 s") << 121 << QStringList{QStringLiteral("03/04 12:00"), QStringLiteral("12:02")};
        QTest::newRow("-120 s") << -120 << QStringList{QStringLiteral("03/04 12:00")};
        // Messages can also arrive with an earlier time: Noon minus 121 seconds is 11:57:59, and
        // the seconds are cut off, not rounded, giving 11:57.
        QTest::newRow("-121 s") << -121 << QStringList{QStringLiteral("03/04 12:00"), QStringLiteral("11:57")};
        // A day later the clock shows the same hour, so the tip has to carry the date again.
        QTest::newRow("next day") << 86400 << QStringList{QStringLiteral("03/04 12:00"), QStringLiteral("03/05 12:00")};
    }

    void timeTips()
    {
        QFETCH(int, gap);
        QFETCH(QStringList, tips);
        QDateTime last(QDate(1970, 1, 1), QTime(0, 0));
        endMessage(*m_view, QStringLiteral("A"), ChatManager::Read, Noon, last, true);
        endMessage(*m_view, QStringLiteral("B"), ChatManager::Read, Noon.addSecs(gap), last, true);
        QCOMPARE(tipTexts(*m_view), tips);
        // The last time moves on even when no tip was written, as in the 120 s row. The gap is
        // thus measured from the previous message and not from the previous tip.
        QCOMPARE(last, Noon.addSecs(gap));
    }

    void stateMachine_data()
    {
        // QTest keeps column values in QVariants, which is why msg_state is declared as a metatype
        // at the top.
        QTest::addColumn<ChatManager::msg_state>("start");
        QTest::addColumn<QString>("event");
        // The expected state is compared as a plain number, which also pins the enum's values:
        // read is 0, acknowledged is 1, still sending is 2, failed is 3 and acknowledged in a
        // group is 4.
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("spinner");
        QTest::newRow("sending, sent") << ChatManager::Sending << "sent" << 1 << false;
        QTest::newRow("sending, sent in a group") << ChatManager::Sending << "sent group" << 4 << false;
        QTest::newRow("sending, failed") << ChatManager::Sending << "failed" << 3 << false;
        QTest::newRow("sending, read") << ChatManager::Sending << "read" << 0 << false;
        QTest::newRow("delivered, read") << ChatManager::Unread << "read" << 0 << false;
        // A failure is not final. An acknowledgement that comes after the message was marked as
        // failed still turns it into a sent one.
        QTest::newRow("failed, late acknowledgement") << ChatManager::Failed << "sent" << 1 << false;
        QTest::newRow("failed, late group acknowledgement") << ChatManager::Failed << "sent group" << 4 << false;
        // A report for an id the view does not hold must leave the existing message alone, with
        // its state and spinner as they were.
        QTest::newRow("sending, other id") << ChatManager::Sending << "other" << 2 << true;
    }

    void stateMachine()
    {
        QFETCH(ChatManager::msg_state, start);
        QFETCH(QString, event);
        QFETCH(int, state);
        QFETCH(bool, spinner);
        QDateTime last = Noon;
        const QString id = endMessage(*m_view, QStringLiteral("M1"), start, Noon, last);
        // The QPointer becomes null when the movie is deleted, so the later check sees the
        // deletion itself and not just that spinnerOf() no longer finds it.
        QPointer<QMovie> movie = m_view->spinnerOf(id);
        QCOMPARE(bool(movie), start == ChatManager::Sending);
        const QDateTime serverTime = Noon.addSecs(3);
        if (event == QLatin1String("sent"))
            m_view->setMsgSended(id, serverTime, false);
        else if (event == QLatin1String("sent group"))
            m_view->setMsgSended(id, serverTime, true);
        else if (event == QLatin1String("failed"))
            m_view->setSendFiled(id);
        else if (event == QLatin1String("read"))
            m_view->setMsgReaded(id);
        else
            m_view->setMsgSended(QStringLiteral("M2"), serverTime, false);
        QCOMPARE(prop(*m_view, id, MsgState).toInt(), state);
        QCOMPARE(bool(m_view->spinnerOf(id)), spinner);
        QCOMPARE(bool(movie), spinner); // a dropped spinner is deleted, not left running
        // Matches both "sent" and "sent group". The acknowledgement brings the server's time,
        // three seconds after the local one here, and it replaces the time stored with the
        // message.
        if (event.startsWith(QLatin1String("sent")))
            QCOMPARE(prop(*m_view, id, MsgTime).toDateTime(), serverTime);
    }

    void emptyIdHasNoSpinnerAndNoEntry()
    {
        QDateTime last = Noon;
        // Without an id no later report could ever stop the spinner, so none may be started, even
        // though the state is Sending.
        endMessage(*m_view, QString(), ChatManager::Sending, Noon, last);
        QCOMPARE(m_view->findChildren<QMovie *>().size(), 0);
        QCOMPARE(m_view->getPosByMsgid(QString()), -1);
        endMessage(*m_view, QStringLiteral("M"), ChatManager::Read, Noon, last);
        // A position above 0, because the message without an id stands before this one in the
        // document.
        QVERIFY(m_view->getPosByMsgid(QStringLiteral("M")) > 0);
    }

    // A withdrawn or cleared bubble takes its spinner with it, and later
    // reports for it find nothing.
    void withdrawAndClearScreen_data()
    {
        QTest::addColumn<bool>("clear");
        QTest::newRow("withdrawn") << false;
        QTest::newRow("clear screen") << true;
    }

    void withdrawAndClearScreen()
    {
        QFETCH(bool, clear);
        QDateTime last = Noon;
        // A bystander in front of the withdrawn message: the withdrawal has to remove its own
        // frame and leave this one.
        endMessage(*m_view, QStringLiteral("K"), ChatManager::Read, Noon, last);
        const QString id = endMessage(*m_view, QStringLiteral("W"), ChatManager::Sending, Noon, last);
        QPointer<QMovie> movie = m_view->spinnerOf(id);
        QVERIFY(movie);
        if (clear)
            m_view->clear();
        else
            m_view->setMsgWithdraw(id, QStringLiteral("You withdrew a message."));
        // Checked without running the event loop, so the spinner has to be deleted within the call
        // itself. A deferred deletion would fail here.
        QVERIFY(!movie);
        QVERIFY(!cardOf(*m_view, id));
        if (!clear) {
            QVERIFY(tipTexts(*m_view).contains(QStringLiteral("You withdrew a message.")));
            QVERIFY(cardOf(*m_view, QStringLiteral("K")));
        }
        // Reports can still be on their way when a bubble is removed. Each of these calls has to
        // find no entry and return without touching a freed frame.
        m_view->setMsgSended(id, Noon, false);
        m_view->setMsgReaded(id);
        m_view->setSendFiled(id);
        m_view->setMsgWithdraw(id, QStringLiteral("again"));
        QCOMPARE(m_view->getPosByMsgid(id), -1);
        QCoreApplication::processEvents(); // queued spinner frames
        // The view goes on working after a clear.
        endMessage(*m_view, QStringLiteral("N"), ChatManager::Sending, Noon, last);
        m_view->setMsgSended(QStringLiteral("N"), Noon, false);
        QCOMPARE(prop(*m_view, QStringLiteral("N"), MsgState).toInt(), 1);
    }

    void uploadCard_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::newRow("file") << false;
        QTest::newRow("folder") << true;
    }

    void uploadCard()
    {
        QFETCH(bool, folder);
        const QByteArray data = sample(300000);
        const QString root = m_dir->path() + QStringLiteral("/a/photos");
        writeFile(root + QStringLiteral("/p.bin"), data);
        // The trailing slash is what marks a folder in this test. The card's name still has to be
        // "photos" and not the empty text after the last slash.
        const QString local = folder ? root + QLatin1Char('/') : root + QStringLiteral("/p.bin");
        QSignalSpy uploaded(m_view.get(), &StyleTextBrowser::sgnFileUploaded);
        QDateTime last = Noon;
        QTextCursor cursor(m_view->document());
        cursor.movePosition(QTextCursor::End);
        m_view->addBeginUpload(cursor, last, QStringLiteral("U"), QStringLiteral("me"), local, Noon);

        QCOMPARE(prop(*m_view, "U", MsgCardName).toString(), folder ? QStringLiteral("photos") : QStringLiteral("p.bin"));
        QCOMPARE(prop(*m_view, "U", MsgKind).toInt(), folder ? int(KindFolder) : int(KindFile));
        // -1 stands for a size not known yet. No event has been handled since addBeginUpload, so
        // these checks see the card in its first state, before a refresh.
        QCOMPARE(prop(*m_view, "U", MsgCardSize).toInt(), -1);
        QVERIFY(prop(*m_view, "U", MsgProgress).isValid());
        QCOMPARE(linkTexts(cardOf(*m_view, "U")), QStringList{QStringLiteral("Cancel")});

        QTRY_COMPARE_WITH_TIMEOUT(uploaded.count(), 1, scaledMsecs(20000));
        const auto info = uploaded.at(0).at(1).value<struct_UpInfo>();
        QCOMPARE(uploaded.at(0).at(0).toString(), QStringLiteral("U"));
        // The reported path has lost the folder's trailing slash: root + "/" went in and root
        // comes out.
        QCOMPARE(info.localPath, folder ? root : local);
        QCOMPARE(info.isFolder, folder);
        QCOMPARE(info.host, Host);
        QCOMPARE(info.port, m_server->port());
        QVERIFY(m_server->file(info.fileId));
        // The stored bytes are compared for the single file alone; for the folder, the test checks
        // that an entry exists and that its size matches.
        if (!folder)
            QCOMPARE(m_server->fileData(info.fileId), data);
        QCOMPARE(info.size, quint64(m_server->file(info.fileId)->size));

        // An uploaded file is not yet a sent message. The progress goes and the links change, but
        // the card stays in Sending with its spinner until setMsgSended arrives at the end of this
        // test.
        QCOMPARE(prop(*m_view, "U", MsgState).toInt(), int(ChatManager::Sending));
        QVERIFY(!prop(*m_view, "U", MsgProgress).isValid());
        QVERIFY(prop(*m_view, "U", MsgDone).toBool());
        QCOMPARE(prop(*m_view, "U", MsgStatusText).toString(), QStringLiteral("File is uploaded"));
        QVERIFY(m_view->spinnerOf("U"));
        const QList<Link> open = links(cardOf(*m_view, "U"));
        QCOMPARE(open.size(), 2);
        QCOMPARE(QUrl(open.at(0).href).toLocalFile(), info.localPath);
        // The second link opens the folder that holds the item: for the file that is
        // ".../a/photos", for the folder upload it is ".../a".
        QCOMPARE(QUrl(open.at(1).href).toLocalFile(), QFileInfo(info.localPath).path());
        m_view->setMsgSended(QStringLiteral("U"), Noon, false);
        QVERIFY(!m_view->spinnerOf("U"));
    }

    void uploadRefusedAndCancelled()
    {
        writeFile(m_dir->path() + QStringLiteral("/f.bin"), sample(4000000));
        FileServer::Knobs knobs;
        knobs.refuseUploadCode = 512;
        m_server->setKnobs(knobs);
        QSignalSpy uploaded(m_view.get(), &StyleTextBrowser::sgnFileUploaded);
        QDateTime last = Noon;
        QTextCursor cursor(m_view->document());
        m_view->addBeginUpload(cursor, last, QStringLiteral("R"), QStringLiteral("me"), m_dir->path() + "/f.bin", Noon);
        QTRY_COMPARE_WITH_TIMEOUT(prop(*m_view, "R", MsgStatusText).toString(),
                                  QStringLiteral("CMD_FILE_UPLOAD error code 512"), scaledMsecs(20000));
        QVERIFY(!prop(*m_view, "R", MsgProgress).isValid());
        // A refused upload does not end in the Failed state of a text message. The error is told
        // by the status text and by the links offered.
        QCOMPARE(prop(*m_view, "R", MsgState).toInt(), int(ChatManager::ReadElsewhere));
        const QList<Link> failed = links(cardOf(*m_view, "R"));
        QCOMPARE(linkTexts(cardOf(*m_view, "R")), (QStringList{QStringLiteral("Resend"), QStringLiteral("Cancel")}));
        // The resend link carries the id and the local path, separated by a semicolon, so that the
        // upload can be started again from the link alone. The cancel link needs just the id.
        QCOMPARE(failed.at(0).href, QStringLiteral("link3:R;") + m_dir->path() + "/f.bin");
        QCOMPARE(failed.at(1).href, QStringLiteral("link2:R"));

        knobs = FileServer::Knobs();
        // A silent server keeps the second upload from finishing, so the cancellation is sure to
        // meet a running transfer.
        knobs.silent = true;
        m_server->setKnobs(knobs);
        cursor.movePosition(QTextCursor::End);
        m_view->addBeginUpload(cursor, last, QStringLiteral("C"), QStringLiteral("me"), m_dir->path() + "/f.bin", Noon);
        auto transfers = m_view->findChildren<FileSocketForChat *>();
        // One transfer, not two: the refused one must be gone by now, and first() below is then
        // the upload of card C.
        QCOMPARE(transfers.size(), 1);
        // The refresh shows the total once the transfer knows it.
        QTRY_COMPARE_WITH_TIMEOUT(prop(*m_view, "C", MsgCardSize).toULongLong(), quint64(4000000), scaledMsecs(5000));
        // Sets the transfer's own flag instead of following the Cancel link. The thread notices it
        // later, hence the wait for the card to vanish.
        transfers.first()->cancelRequested = true;
        QTRY_VERIFY_WITH_TIMEOUT(!cardOf(*m_view, "C"), scaledMsecs(20000));
        QVERIFY(tipTexts(*m_view).contains(QStringLiteral("File transfer canceled")));
        QCOMPARE(m_view->getPosByMsgid(QStringLiteral("C")), -1);
        // Covers both halves of the test: neither the refused nor the cancelled upload may let a
        // message go out.
        QCOMPARE(uploaded.count(), 0);
    }

    // A server that says "stored" after the first chunk and reads no more:
    // the card fails instead of saying "File is uploaded", and no message
    // goes out for a file the server does not have.
    void uploadStoredBeforeItWasSent()
    {
        // 16 << 20 is 16777216 bytes, so that plenty is still unsent when the early answer arrives
        // after the first chunk.
        writeFile(m_dir->path() + QStringLiteral("/f.bin"), sample(16 << 20));
        FileServer::Knobs knobs;
        knobs.doneAfterFirstChunk = true;
        m_server->setKnobs(knobs);
        QSignalSpy uploaded(m_view.get(), &StyleTextBrowser::sgnFileUploaded);
        QDateTime last = Noon;
        QTextCursor cursor(m_view->document());
        m_view->addBeginUpload(cursor, last, QStringLiteral("E"), QStringLiteral("me"), m_dir->path() + "/f.bin", Noon);
        QTRY_COMPARE_WITH_TIMEOUT(prop(*m_view, "E", MsgStatusText).toString(), QStringLiteral("Unknow error"),
                                  scaledMsecs(20000));
        QCOMPARE(linkTexts(cardOf(*m_view, "E")), (QStringList{QStringLiteral("Resend"), QStringLiteral("Cancel")}));
        QCOMPARE(uploaded.count(), 0);
    }

    void downloadCard()
    {
        const QByteArray data = sample(600000);
        const QString id = m_server->addFile(QStringLiteral("report.pdf"), data);
        FileServer::Knobs knobs;
        knobs.blockDelayMsecs = 3;
        m_server->setKnobs(knobs);
        struct_DownInfo info;
        // An address that does not lead to the test server. The download below succeeds all the
        // same, which shows that the endpoint set in the keeper is used and not the one that came
        // with the message.
        info.ip = QStringLiteral("elsewhere.example");
        info.port = 1;
        info.fileId = id;
        info.senderId = QStringLiteral("peer");
        info.time = Noon;
        info.msgId = QStringLiteral("D");
        info.fileName = QStringLiteral("report.pdf");
        info.size = quint64(data.size());
        QDateTime last = Noon;
        QTextCursor cursor(m_view->document());
        m_view->addCancelDownload(cursor, last, info, QString(), false, true, false);

        const QList<Link> offered = links(cardOf(*m_view, "D"));
        QCOMPARE(linkTexts(cardOf(*m_view, "D")), (QStringList{QStringLiteral("Download"), QStringLiteral("Download as")}));
        QVariantMap linkInfo = linkData(offered.at(0).href);
        QCOMPARE(linkInfo.value("guid").toString(), id);
        // The two links differ in "path": 0 for "Download" and 1 for "Download as".
        QCOMPARE(linkInfo.value("path").toInt(), 0);
        QCOMPARE(linkData(offered.at(1).href).value("path").toInt(), 1);
        LinkAnchor anchor;
        // Reads the link back with the parser, so that writer and reader of the format are held
        // together. The size must survive the trip as well as the id.
        QVERIFY(LinkAnchor::parse(QUrl(offered.at(0).href), &anchor));
        QCOMPARE(anchor.fileLink().msgId, QStringLiteral("D"));
        QCOMPARE(anchor.fileLink().size, info.size);

        // A file of that name is there already: the download takes the next free name.
        const QString folder = m_dir->path() + QStringLiteral("/in");
        writeFile(folder + QStringLiteral("/report.pdf"), "mine");
        QSignalSpy received(&m_services->transfers, &ChatTransferKeeper::fileReceived);
        m_view->beginDownload(info, folder + QStringLiteral("/report.pdf"));
        QCOMPARE(linkTexts(cardOf(*m_view, "D")), QStringList{QStringLiteral("Cancel")});
        QVERIFY(prop(*m_view, "D", MsgProgress).isValid());
        QTRY_VERIFY_WITH_TIMEOUT(prop(*m_view, "D", MsgDone).toBool(), scaledMsecs(20000));
        const QString saved = folder + QStringLiteral("/report(1).pdf");
        QCOMPARE(readFile(saved), data);
        // The file that was there first keeps its content; the new one went to "report(1).pdf".
        QCOMPARE(readFile(folder + QStringLiteral("/report.pdf")), QByteArray("mine"));
        QCOMPARE(prop(*m_view, "D", MsgStatusText).toString(), saved);
        QVERIFY(!prop(*m_view, "D", MsgProgress).isValid());
        QCOMPARE(linkTexts(cardOf(*m_view, "D")), (QStringList{QStringLiteral("Open"), QStringLiteral("Open directory")}));
        // The keeper reports a finished download exactly once, with the message id as its third
        // argument and the path really used, not the one asked for, as its fourth.
        QCOMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(2).toString(), QStringLiteral("D"));
        QCOMPARE(received.at(0).at(3).toString(), saved);
    }

    void downloadFailsOrIsCancelled_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("status");
        QTest::newRow("refused") << false << "Error code = 404";
        // A cancelled download leaves no status text, since the user asked for it; a refused one
        // shows the server's code.
        QTest::newRow("cancelled") << true << "";
    }

    void downloadFailsOrIsCancelled()
    {
        QFETCH(bool, cancel);
        QFETCH(QString, status);
        const QString id = m_server->addFile(QStringLiteral("big.bin"), sample(3000000));
        FileServer::Knobs knobs;
        // The pause per block keeps the 3000000 bytes under way long enough to be cancelled in the
        // middle.
        knobs.blockDelayMsecs = 20;
        if (!cancel)
            knobs.refuseDownloadCode = 404;
        m_server->setKnobs(knobs);
        struct_DownInfo info;
        info.fileId = id;
        info.msgId = QStringLiteral("F");
        info.fileName = QStringLiteral("big.bin");
        info.senderId = QStringLiteral("peer");
        info.time = Noon;
        QDateTime last = Noon;
        QTextCursor cursor(m_view->document());
        m_view->addCancelDownload(cursor, last, info, QString(), false, true, false);
        m_view->beginDownload(info, m_dir->path() + QStringLiteral("/big.bin"));
        if (cancel) {
            // Waits for real progress before cancelling, so that the case covers a transfer that
            // has already received data.
            QTRY_VERIFY_WITH_TIMEOUT(prop(*m_view, "F", MsgProgress).toInt() > 0, scaledMsecs(10000));
            m_view->findChild<FileSocketForChat *>()->cancelRequested = true;
        }
        // The progress property is removed when the transfer ends, whichever way it ends, so its
        // absence is the sign to go on.
        QTRY_VERIFY_WITH_TIMEOUT(!prop(*m_view, "F", MsgProgress).isValid(), scaledMsecs(20000));
        QCOMPARE(prop(*m_view, "F", MsgStatusText).toString(), status);
        QVERIFY(!prop(*m_view, "F", MsgDone).toBool());
        const QList<Link> again = links(cardOf(*m_view, "F"));
        QCOMPARE(linkTexts(cardOf(*m_view, "F")), (QStringList{QStringLiteral("Download"), QStringLiteral("Download as")}));
        const QVariantMap data = linkData(again.at(0).href);
        // The info was given neither address nor port. The renewed links carry the server that was
        // actually used, so a second try needs nothing else.
        QCOMPARE(data.value("ip").toString(), Host);
        QCOMPARE(data.value("port").toInt(), int(m_server->port()));
        QCOMPARE(data.value("guid").toString(), id);
        QCOMPARE(data.value("id").toString(), QStringLiteral("peer"));
        // Neither a refusal nor a cancellation in the middle may leave a partial file under the
        // final name.
        QVERIFY(!QFile::exists(m_dir->path() + QStringLiteral("/big.bin")));
    }

    // A view closed or cleared while its transfers run: nothing is aborted
    // and no freed frame is touched (run under AddressSanitizer).
    void closingOrClearingDuringTransfers_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("close") << "close";
        QTest::newRow("clear screen") << "clear";
        // A long conversation's page drops its oldest entries.
        QTest::newRow("trimmed") << "trim";
    }

    void closingOrClearingDuringTransfers()
    {
        QFETCH(QString, ending);
        const bool close = ending == QLatin1String("close");
        const QString id = m_server->addFile(QStringLiteral("big.bin"), sample(2000000));
        writeFile(m_dir->path() + QStringLiteral("/up.bin"), sample(2000000));
        FileServer::Knobs knobs;
        knobs.blockDelayMsecs = 5;
        m_server->setKnobs(knobs);
        // Cards refresh often, so that ticks come while both cards are gone.
        m_view->setCheckIntervalMsecs(20);
        struct_DownInfo info;
        info.fileId = id;
        info.msgId = QStringLiteral("D");
        info.fileName = QStringLiteral("big.bin");
        QDateTime last = Noon;
        QTextCursor cursor(m_view->document());
        m_view->addCancelDownload(cursor, last, info, QString(), false, true, false);
        m_view->beginDownload(info, m_dir->path() + QStringLiteral("/big.bin"));
        // The upload's file server holds its answer back for a while.
        FileServer slow(Site);
        QString error;
        QVERIFY2(slow.listen(0, &error), qPrintable(error));
        knobs.blockDelayMsecs = 1500;
        slow.setKnobs(knobs);
        // The endpoint changes after the download has begun, so the download stays with m_server
        // and only the upload started next goes to the slow server.
        m_services->transfers.setEndpoint(Host, slow.port(), Site);
        m_view->addBeginUpload(cursor, last, QStringLiteral("U"), QStringLiteral("me"),
                               m_dir->path() + QStringLiteral("/up.bin"), Noon);
        // Collected while the view still owns them. The QPointers outlive a change of owner and
        // turn null when the keeper or the view frees a transfer.
        QList<QPointer<FileSocketForChat>> transfers;
        for (FileSocketForChat *transfer : m_view->findChildren<FileSocketForChat *>())
            transfers << transfer;
        QCOMPARE(transfers.size(), 2);
        // Both have to be moving data before the view is closed, cleared or trimmed; otherwise the
        // case would cover transfers that had not really started.
        QTRY_VERIFY(transfers.at(0)->doneBytes > 0 && transfers.at(1)->doneBytes > 0);

        if (close) {
            m_view.reset();
            // Checked right after the reset: the destructor itself hands both transfers over and
            // asks them to stop, without waiting for their threads.
            QCOMPARE(m_services->transfers.adoptedCount(), 2);
            for (const auto &transfer : transfers) {
                QVERIFY(transfer->cancelRequested);
                QVERIFY(transfer->isRunning() || transfer->isFinished());
            }
            QTRY_COMPARE_WITH_TIMEOUT(m_services->transfers.adoptedCount(), 0, scaledMsecs(20000));
            QTRY_VERIFY(!transfers.at(0) && !transfers.at(1));
            return;
        }
        // The spies come after the closing branch, because there is no view left to listen to once
        // it is closed.
        QSignalSpy uploaded(m_view.get(), &StyleTextBrowser::sgnFileUploaded);
        QSignalSpy received(&m_services->transfers, &ChatTransferKeeper::fileReceived);
        if (ending == QLatin1String("clear")) {
            m_view->clear();
        } else {
            QTextCursor end(m_view->document());
            end.movePosition(QTextCursor::End);
            // The end of the document before K is added. Everything above this position, which
            // means both cards, is dropped, and K stays.
            const int kept = end.position();
            endMessage(*m_view, QStringLiteral("K"), ChatManager::Read, Noon, last);
            m_view->removeAbove(kept);
            QCOMPARE(m_view->getPosByMsgid(QStringLiteral("D")), -1);
        }
        QVERIFY(TimerTicks(m_view.get()).wait()); // a refresh tick with both cards gone
        QTRY_VERIFY_WITH_TIMEOUT(!transfers.at(0) && !transfers.at(1), scaledMsecs(30000));
        // Both ran to their end: the file is recorded and the upload still goes out.
        QCOMPARE(received.count(), 1);
        QCOMPARE(uploaded.count(), 1);
        QCOMPARE(uploaded.at(0).at(0).toString(), QStringLiteral("U"));
        // Nothing may be written for cards that are gone: clearing leaves 0 frames and trimming
        // leaves 1, the message K.
        QCOMPARE(items(*m_view).size(), close ? 0 : int(ending == QLatin1String("trim")));
    }

    // A view closed while it fetches a clip or a picture of its own: the
    // download is cancelled, kept by the keeper until its thread is over and
    // then freed (run under LeakSanitizer).
    void closingDuringItsOwnDownloads_data()
    {
        QTest::addColumn<QString>("name");
        // The type goes into the message body, where 3 makes a voice clip and 2 a picture. Both
        // are fetched by the view on its own, without a click.
        QTest::addColumn<int>("type");
        QTest::newRow("voice clip") << "big.wav" << 3;
        QTest::newRow("picture") << "big.png" << 2;
    }

    void closingDuringItsOwnDownloads()
    {
        QFETCH(QString, name);
        QFETCH(int, type);
        const QString cache = MessageFiles::cacheFolder(nullptr);
        MessageFiles::setCacheFolder(m_dir->filePath(QStringLiteral("cache")));
        // The cache folder is shared by the whole process. The guard puts the old one back even
        // when a failed check leaves the method early.
        const auto restore = qScopeGuard([&cache] { MessageFiles::setCacheFolder(cache); });
        const QByteArray data = sample(2000000);
        const QString id = m_server->addFile(name, data);
        FileServer::Knobs knobs;
        knobs.blockDelayMsecs = 20;
        m_server->setKnobs(knobs);
        // %1 is used twice, as the name attribute and in the text before the semicolon; the
        // server's file id follows it. The multi-argument arg() fills all places in one pass, so a
        // percent sign in a value is not expanded again.
        const QString body = QStringLiteral("<VMF><File name=\"%1\" size=\"%2\" fshost=\"FileServer_Default\" "
                                            "type=\"%3\">%1;%4</File></VMF>")
                                 .arg(name, QString::number(data.size()), QString::number(type), id);
        m_view->appendMessage(QStringLiteral("CLIP"), QStringLiteral("u2"), Noon, QStringLiteral("Anna"), body,
                              ChatManager::Unread, 0);
        // Closed straight after appending, with no events handled in between, while the delayed
        // download cannot have finished.
        m_view.reset();
        QCOMPARE(m_services->transfers.adoptedCount(), 1);
        // Looks among the keeper's direct children, which shows that the keeper has become the
        // owner of the download.
        QPointer<FileSocketThreadForDownload> download =
            m_services->transfers.findChild<FileSocketThreadForDownload *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(download);
        QVERIFY(download->cancelRequested);
        QTRY_VERIFY_WITH_TIMEOUT(!download, scaledMsecs(20000));
        QCOMPARE(m_services->transfers.adoptedCount(), 0);
    }

    // Entries removed from the top take their spinners and playing clips
    // with them; what follows stays as it was (run under AddressSanitizer).
    void removedEntriesLeaveNothingBehind()
    {
        StillPlayer::alive = 0;
        StillModule module;
        m_services->media = &module;
        // Declared after the module, so it runs before the module is destroyed and the services
        // never keep a pointer to a dead object.
        auto restore = qScopeGuard([this] { m_services->media = nullptr; });
        QDateTime last = Noon;
        endMessage(*m_view, QStringLiteral("S"), ChatManager::Sending, Noon, last);
        QPointer<QMovie> spinner = m_view->spinnerOf(QStringLiteral("S"));
        QVERIFY(spinner);
        QTextCursor cursor(m_view->document());
        cursor.movePosition(QTextCursor::End);
        m_view->addVoice(cursor, last, QStringLiteral("P"), QString(), QStringLiteral("u1"), QStringLiteral("p.wav"),
                         m_dir->filePath(QStringLiteral("p.wav")), Noon, false, ChatManager::Read);
        m_view->toggleVoice(cardOf(*m_view, "P"));
        QPointer<MediaPlayer> player = m_view->findChild<StillPlayer *>();
        QVERIFY(player && player->state() == MediaPlayer::Playing);
        // The position after the voice entry and before K is added, which makes it the border
        // between what goes and what stays.
        const int kept = cursor.position();
        endMessage(*m_view, QStringLiteral("K"), ChatManager::Read, Noon.addSecs(1), last);
        // Measured before the removal and compared afterwards, because removing the frames above
        // must not change the layout of the one below.
        const qreal keptHeight = m_view->document()->documentLayout()->frameBoundingRect(cardOf(*m_view, "K")).height();

        m_view->removeAbove(kept);
        QCOMPARE(items(*m_view).size(), 1);
        QVERIFY(!spinner);
        // Either form is accepted right after the call, already deleted or stopped and waiting for
        // deletion. The next check then waits until no player is left.
        QVERIFY(!player || player->state() == MediaPlayer::Stopped);
        QTRY_COMPARE(StillPlayer::alive, 0);
        QCOMPARE(m_view->getPosByMsgid(QStringLiteral("S")), -1);
        QVERIFY(m_view->getPosByMsgid(QStringLiteral("K")) >= 0);
        QCOMPARE(m_view->document()->documentLayout()->frameBoundingRect(cardOf(*m_view, "K")).height(), keptHeight);
        // The document has to shrink as well. With a kept message 30 pixels high the limit would
        // be 80, so a blank area left by the removed entries would be noticed.
        QVERIFY(m_view->document()->documentLayout()->documentSize().height() < 2 * keptHeight + 20);
    }

    // Withdrawing a file message whose upload runs cancels it silently.
    void withdrawDuringUpload()
    {
        writeFile(m_dir->path() + QStringLiteral("/up.bin"), sample(3000000));
        FileServer::Knobs knobs;
        knobs.blockDelayMsecs = 1500;
        m_server->setKnobs(knobs);
        QSignalSpy uploaded(m_view.get(), &StyleTextBrowser::sgnFileUploaded);
        QDateTime last = Noon;
        QTextCursor cursor(m_view->document());
        m_view->addBeginUpload(cursor, last, QStringLiteral("U"), QStringLiteral("me"),
                               m_dir->path() + QStringLiteral("/up.bin"), Noon);
        QPointer<FileSocketForChat> transfer = m_view->findChild<FileSocketForChat *>();
        m_view->setMsgWithdraw(QStringLiteral("U"), QStringLiteral("You withdrew a message."));
        // The withdrawal flags the transfer and removes the card at once, but the thread needs a
        // while to end, which is why its deletion is waited for.
        QVERIFY(transfer->cancelRequested);
        QVERIFY(!cardOf(*m_view, "U"));
        QTRY_VERIFY_WITH_TIMEOUT(!transfer, scaledMsecs(20000));
        QCOMPARE(uploaded.count(), 0);
        // Exactly one tip: the cancellation that follows from the withdrawal must not add "File
        // transfer canceled".
        QCOMPARE(tipTexts(*m_view), QStringList{QStringLiteral("You withdrew a message.")});
    }

    void cardsAtTheTopKeepTheScrollPosition()
    {
        QDateTime last = Noon;
        // Forty messages are more than the 400 pixel high view can show, so that there is
        // something to scroll.
        for (int i = 0; i < 40; ++i)
            endMessage(*m_view, QString::number(i), ChatManager::Read, Noon, last);
        QScrollBar *bar = m_view->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        bar->setValue(0);
        struct_DownInfo info;
        info.fileName = QStringLiteral("old.txt");
        info.msgId = QStringLiteral("OLD");
        QTextCursor top(m_view->document());
        // Older entries get a time variable of their own, so that adding them at the top does not
        // disturb the last time used at the end.
        QDateTime historyTime = Noon.addDays(-1);
        m_view->addCancelDownload(top, historyTime, info, QString(), false, false, false);
        QCOMPARE(bar->value(), 0);
        info.msgId = QStringLiteral("NEW");
        QTextCursor end(m_view->document());
        end.movePosition(QTextCursor::End);
        m_view->addCancelDownload(end, last, info, QString(), false, false, false);
        // A card added at the end scrolls the view down to it, while the one added at the top left
        // the reader where he was.
        QCOMPARE(bar->value(), bar->maximum());
    }

    void fileIcons()
    {
        // The pixmap cache is shared by the process, so it is emptied first; what is found later
        // was put there by the calls below.
        QPixmapCache::clear();
        const QString dummy = QDir::tempPath() + QStringLiteral("/qt_.ZQX");
        // A leftover from an earlier run would make the last check fail, so it is removed before
        // the icons are asked for.
        QFile::remove(dummy);
        const QPixmap pdf = StyleTextBrowser::getFilePixmap(QStringLiteral("a.PDF"));
        QCOMPARE(pdf.size(), QSize(32, 32));
        QPixmap cached;
        QVERIFY(QPixmapCache::find(QStringLiteral("qt_.PDF32"), &cached));
        // The suffix is put in upper case for the key, so "a.PDF" and "b.pdf" share the entry
        // "qt_.PDF32". Equal cache keys mean the very same pixmap, not just a similar one.
        QCOMPARE(StyleTextBrowser::getFilePixmap(QStringLiteral("b.pdf")).cacheKey(), cached.cacheKey());
        QVERIFY(!StyleTextBrowser::getFilePixmap(QStringLiteral("README")).isNull());
        // Files of these kinds can each have an icon of their own. One kept under the suffix, as
        // "qt_.EXE32", would be shown for every other program too, so they must not be cached that
        // way.
        for (const QString &name : {QStringLiteral("setup.exe"), QStringLiteral("link.LNK"), QStringLiteral("icon.ico")}) {
            QVERIFY(!StyleTextBrowser::getFilePixmap(name).isNull());
            const QString key = QStringLiteral("qt_.") + QFileInfo(name).suffix().toUpper() + QStringLiteral("32");
            QVERIFY2(!QPixmapCache::find(key, &cached), qPrintable(key));
        }
        QVERIFY(!StyleTextBrowser::getFilePixmap(QStringLiteral("x.zqx")).isNull());
        QVERIFY(!QFile::exists(dummy));
    }

    void openAsksBeforeRunningSomething_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("executable");
        QTest::addColumn<bool>("asks");
        QTest::newRow("text") << "notes.txt" << QByteArray("plain") << false << false;
        QTest::newRow("script") << "run.sh" << QByteArray("#!/bin/sh\n") << false << true;
        QTest::newRow("desktop entry") << "app.desktop" << QByteArray("[Desktop Entry]\n") << false << true;
        QTest::newRow("executable bit") << "tool" << QByteArray("data") << true << true;
        // Has neither a telling suffix nor the execute bit; the "#!" at the start of the content
        // is all there is to go by.
        QTest::newRow("script without suffix") << "setup" << QByteArray("#!/bin/sh\necho\n") << false << true;
    }

    void openAsksBeforeRunningSomething()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, executable);
        QFETCH(bool, asks);
        const QString path = m_dir->path() + QLatin1Char('/') + name;
        writeFile(path, content);
        if (executable)
            QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
        Opener opener;
        // The handler catches file links, so nothing is really started. It is registered for the
        // whole process while opener is local, so it has to be unset before the method returns.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "open");
        StyleTextBrowser::setOpenConfirmation(recordQuestion);
        for (bool answer : {false, true}) {
            asked.clear();
            opener.opened.clear();
            confirmAnswer = answer;
            m_view->onOpenLink(QUrl::fromLocalFile(path));
            QCOMPARE(asked.size(), asks ? 1 : 0);
            // Declined, the folder opens instead of the file.
            QCOMPARE(opener.opened, QStringList{asks && !answer ? m_dir->path() : path});
        }
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        StyleTextBrowser::setOpenConfirmation(nullptr);
    }

private:
    // Members are destroyed in reverse order, so the view still goes before the server, the
    // services and the folder if cleanup() stopped early.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestViewServices> m_services;
    std::unique_ptr<FileServer> m_server;
    std::unique_ptr<StyleTextBrowser> m_view;
};

// With the widgets module in use this creates a QApplication, which the view and the pixmaps need.
// The moc file is included after it because the classes with Q_OBJECT are defined in this source
// file.
QTEST_MAIN(TestStyleTextBrowser)
#include "tst_styletextbrowser.moc"
