// Voice and video cards: lengths measured a few clips at a time, playback and
// its progress, first frames, and clips fetched from the test server's file
// endpoint into their messages' places. A stand-in media module drives the
// rules; the real one is tried where GStreamer can play.
#include "Chat/Engine/chatmanager.h"
#include "Platform/mediamodule.h"
#include "Platform/mediaplayer.h"
#include "Platform/videoframeloader.h"
#include "Network/chattransferkeeper.h"
#include "Network/fieldbounds.h"
#include "Text/durationprobequeue.h"
#include "Text/messagefiles.h"
#include "Text/styletextbrowser.h"
#include "fileserver.h"
#include "support/messageviewfixture.h"
#include "support/testtime.h"
#include "testviewservices.h"

#include <QAbstractTextDocumentLayout>
#include <QDataStream>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

const QString Site = QStringLiteral("S10001");
// A fixed time for every message keeps the results independent of the clock.
const QDateTime Noon(QDate(2026, 3, 4), QTime(12, 0));

// The same length gives the same number of bytes, which lets the download test compare a saved
// file with a fresh clip.
QByteArray silence(int msecs)
{
    return silentWav(msecs);
}

// Durations by file name; a name missing here never answers, "bad" fails.
QMap<QString, qint64> durations;
// These counters belong to the process, not to one test. init() resets only mostProbing; the other
// two return to zero as players answer and are destroyed.
int alivePlayers = 0;
int probing = 0;
int mostProbing = 0;

// Stands in for playback without sound or real time. setFile answers from the durations map after
// 5 ms, play only changes state, and the test moves the position itself through reach(). Along the
// way it counts how many players exist and how many still owe an answer.
class FakePlayer : public MediaPlayer
{
public:
    explicit FakePlayer(QObject *parent)
        : MediaPlayer(parent)
    {
        ++alivePlayers;
    }
    ~FakePlayer() override
    {
        --alivePlayers;
        // A player given up before it answered still counts as probing. Without this the count
        // would stay too high for later tests.
        if (m_probing)
            --probing;
    }

    void setFile(const QString &path) override
    {
        m_file = path;
        m_probing = true;
        // The player counts itself before the peak is taken: with two already probing, both
        // numbers become 3.
        mostProbing = qMax(mostProbing, ++probing);
        const QString name = QFileInfo(path).fileName();
        // With the player as context object the timer's call is dropped if the player is deleted
        // within the 5 ms.
        QTimer::singleShot(5, this, [this, name] {
            // A silent clip returns with m_probing still set, so it keeps counting until its
            // player is destroyed.
            if (!name.startsWith(QLatin1String("bad")) && !durations.contains(name))
                return;
            // Cleared before the signals: a receiver may start the next clip at once, and this one
            // would then be counted along with it. A name starting with "bad" fails even if the
            // map has an entry for it.
            m_probing = false;
            --probing;
            if (name.startsWith(QLatin1String("bad")))
                emit failed(QStringLiteral("cannot play"));
            else
                emit durationChanged(durations.value(name));
        });
    }
    QString file() const override { return m_file; }
    void play() override
    {
        if (!m_file.isEmpty()) {
            m_state = Playing;
            // A name that isn't in the map gives 0, which is how playback() gets a clip of unknown
            // length.
            m_duration = durations.value(QFileInfo(m_file).fileName());
        }
    }
    void stop() override
    {
        // Stopping twice sends one signal. The state is set before the signal, so a receiver that
        // asks for it already sees Stopped.
        if (m_state == Stopped)
            return;
        m_state = Stopped;
        emit stateChanged(Stopped);
    }
    State state() const override { return m_state; }
    qint64 duration() const override { return m_duration; }
    qint64 position() const override { return 0; }

    // position() stays at 0, so any progress the view shows must have come from this signal.
    void reach(qint64 position) { emit positionChanged(position); }

private:
    QString m_file;
    State m_state = Stopped;
    qint64 m_duration = 0;
    bool m_probing = false;
};

// Answers after 5 ms with either a failure or a white frame of the requested size and a length of
// 62000. White tells the frame from the black placeholder.
class FakeLoader : public VideoFrameLoader
{
public:
    using VideoFrameLoader::VideoFrameLoader;
    void load(const QString &path, const QSize &size) override
    {
        QTimer::singleShot(5, this, [this, path, size] {
            if (path.contains(QLatin1String("bad"))) {
                emit loadfailed();
                return;
            }
            QImage frame(size, QImage::Format_RGB32);
            frame.fill(Qt::white);
            emit loadfinished(62000, frame);
        });
    }
};

class FakeModule : public MediaModule
{
public:
    MediaPlayer *createPlayer(QObject *parent) override { return new FakePlayer(parent); }
    MediaRecorder *createRecorder(QObject *) override { return nullptr; }
    // Returns null when makesLoaders is off, the case of a back end that can't read clips.
    VideoFrameLoader *createFrameLoader(QObject *parent) override
    {
        return makesLoaders ? new FakeLoader(parent) : nullptr;
    }

    bool makesLoaders = true;
};

QTextFrame *cardOf(StyleTextBrowser &view, const QString &msgId)
{
    return frameWithId(view, msgId);
}

// A missing card gives a valid string, so a check that a property is not valid fails instead of
// passing by mistake. toInt() of that string is 0, though, so a comparison with 0 can't tell the
// two apart. The card is looked up on each call because its frame may have been replaced.
QVariant prop(StyleTextBrowser &view, const QString &msgId, int property)
{
    QTextFrame *frame = cardOf(view, msgId);
    return frame ? frame->frameFormat().property(property) : QVariant(QStringLiteral("<no card>"));
}

} // namespace

// Each test puts cards into a fresh StyleTextBrowser, lets the event loop run, and reads the
// outcome from the properties of the card's frame. The view gets its players and frame loaders
// from the fake module, and the download tests add a local FileServer as the transfer endpoint.
// Results arrive later through timers or the network, so most checks of a final state wait with
// QTRY macros.
class TestVoiceCards : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(openMessageStore());
    }

    // Runs before each test function and each data row. The module has to be in the services
    // before context() is passed to the view, and the new folder gives each row an empty cache.
    void init()
    {
        m_module.makesLoaders = true;
        m_services.media = &m_module;
        durations.clear();
        mostProbing = 0;
        m_dir.reset(new QTemporaryDir);
        MessageFiles::setCacheFolder(m_dir->filePath(QStringLiteral("cache")));
        m_view.reset(new StyleTextBrowser(m_services.pictures, nullptr, false, m_services.context()));
        m_view->resize(500, 400);
        m_view->setOwnUserId(QStringLiteral("me"));
    }

    void cleanup()
    {
        // The view goes first, while the services still point to the module its players came from.
        m_view.reset();
        m_services.media = nullptr;
    }

    void voiceLength_data()
    {
        QTest::addColumn<qint64>("msecs");
        QTest::addColumn<int>("seconds");
        // Whole seconds, rounded down but at least 1 for a clip that could be read: 400 ms gives 1
        // and 59900 ms gives 59. 0 is left for a length that isn't known.
        QTest::newRow("0.4 s") << qint64(400) << 1;
        QTest::newRow("59.9 s") << qint64(59900) << 59;
        QTest::newRow("3 s") << qint64(3000) << 3;
        QTest::newRow("cannot be read") << qint64(-1) << 0;
    }

    void voiceLength()
    {
        QFETCH(qint64, msecs);
        QFETCH(int, seconds);
        const QString name = msecs < 0 ? QStringLiteral("bad.wav") : QStringLiteral("v.wav");
        durations.insert(name, msecs);
        addVoice(QStringLiteral("V"), m_dir->filePath(name));
        // The card is there at once with length 0; the measuring is done afterwards.
        QCOMPARE(prop(*m_view, "V", MsgCardSize).toInt(), 0);
        QCOMPARE(prop(*m_view, "V", MsgKind).toInt(), int(KindVoice));
        // Running and waiting are added up, since a clip passes from one to the other and either
        // alone can be 0 too early.
        QTRY_COMPARE(m_view->durationProbes()->runningCount() + m_view->durationProbes()->waitingCount(), 0);
        QCOMPARE(prop(*m_view, "V", MsgCardSize).toInt(), seconds);
        QTRY_COMPARE(alivePlayers, 0);
    }

    // A page of history full of clips measures them a few at a time; one that
    // never answers is given up and the rest go on.
    void probesAreQueued()
    {
        m_view->durationProbes()->setTimeout(100);
        for (int i = 0; i < 8; ++i) {
            const QString name = QStringLiteral("c%1.wav").arg(i);
            // Clip 3 has no entry and so never answers; only the 100 ms limit frees its place.
            if (i != 3)
                durations.insert(name, 1000 * (i + 1));
            addVoice(QStringLiteral("C%1").arg(i), m_dir->filePath(name));
        }
        QCOMPARE(alivePlayers, 0); // nothing starts while the page is written
        QTRY_COMPARE_WITH_TIMEOUT(m_view->durationProbes()->waitingCount() + m_view->durationProbes()->runningCount(),
                                  0, scaledMsecs(5000));
        // Equality shows two things: the limit was never passed, and the queue did use all of its
        // places.
        QCOMPARE(mostProbing, DurationProbeQueue::MaxRunning);
        for (int i = 0; i < 8; ++i)
            QCOMPARE(prop(*m_view, QStringLiteral("C%1").arg(i), MsgCardSize).toInt(), i == 3 ? 0 : i + 1);
    }

    void playback()
    {
        // q.wav has no entry, so its probe ends only by this limit.
        m_view->durationProbes()->setTimeout(50);
        durations.insert(QStringLiteral("p.wav"), 3000);
        addVoice(QStringLiteral("P"), m_dir->filePath(QStringLiteral("p.wav")));
        addVoice(QStringLiteral("Q"), m_dir->filePath(QStringLiteral("q.wav")));
        QTextFrame *card = cardOf(*m_view, "P");
        QTextFrame *other = cardOf(*m_view, "Q");
        // The layout gives document coordinates, used below as viewport positions. That holds only
        // while the view isn't scrolled, so the cards must fit near the top.
        const QRectF r = m_view->document()->documentLayout()->frameBoundingRect(card);
        const QPoint inside(int(r.center().x()), int(r.center().y()));
        const QRectF q = m_view->document()->documentLayout()->frameBoundingRect(other);
        const QPoint inOther(int(q.center().x()), int(q.center().y()));

        // Pressed on one card, released on another: nothing plays.
        QTest::mousePress(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, inside);
        QTest::mouseRelease(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, inOther);
        // An absent MsgProgress means that the card isn't playing; 0 means playing at the start.
        // Hence isValid() here and not a comparison with 0.
        QVERIFY(!prop(*m_view, "P", MsgProgress).isValid());
        QVERIFY(!prop(*m_view, "Q", MsgProgress).isValid());

        QTest::mouseClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, inside);
        QCOMPARE(prop(*m_view, "P", MsgProgress).toInt(), 0);
        auto *player = m_view->findChild<FakePlayer *>();
        QVERIFY(player);
        player->reach(1500);
        // Progress is in thousandths: 1500 of 3000 ms gives 500.
        QCOMPARE(prop(*m_view, "P", MsgProgress).toInt(), 500);
        // A second click on the playing card stops it and takes the property away.
        QTest::mouseClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, inside);
        QVERIFY(!prop(*m_view, "P", MsgProgress).isValid());
        // Waits out the played clip and any probe still open, so that a player found below can
        // only be the one for Q.
        QTRY_COMPARE(alivePlayers, 0);

        // A clip without a known length keeps its line at the start.
        m_view->toggleVoice(other);
        QCOMPARE(prop(*m_view, "Q", MsgProgress).toInt(), 0);
        // The length is 0, so 800 ms can't be turned into a share of it; the progress has to stay
        // 0.
        m_view->findChild<FakePlayer *>()->reach(800);
        QCOMPARE(prop(*m_view, "Q", MsgProgress).toInt(), 0);
        // Here the player ends by itself rather than by a click; the card must follow the state
        // signal.
        m_view->findChild<FakePlayer *>()->stop();
        QVERIFY(!prop(*m_view, "Q", MsgProgress).isValid());
    }

    void clipLengths()
    {
        // 3723000 ms is 3723 s: 1 hour, 2 minutes and 3 seconds. Under an hour the hours are left
        // out, so 62 s reads 01:02.
        QCOMPARE(StyleTextBrowser::clipLength(3723000), QStringLiteral("01:02:03"));
        QCOMPARE(StyleTextBrowser::clipLength(62000), QStringLiteral("01:02"));
    }

    void videoFirstFrame_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("framed");
        QTest::addColumn<bool>("loader");
        QTest::newRow("loads") << "movie.mp4" << true << true;
        QTest::newRow("fails") << "bad.mp4" << false << true;
        // A media back end that cannot read clips leaves the placeholder.
        QTest::newRow("no loader") << "movie.mp4" << false << false;
    }

    void videoFirstFrame()
    {
        QFETCH(QString, name);
        QFETCH(bool, framed);
        QFETCH(bool, loader);
        // Set before addVideo, as that is where the view asks the module for a loader.
        m_module.makesLoaders = loader;
        const QString path = m_dir->filePath(name);
        QTextCursor cursor(m_view->document());
        QDateTime last = Noon;
        m_view->addVideo(cursor, last, QStringLiteral("VID"), QString(), QStringLiteral("u2"), path, path, Noon, false,
                         ChatManager::Unread);
        QCOMPARE(prop(*m_view, "VID", MsgKind).toInt(), int(KindVideo));
        QCOMPARE(prop(*m_view, "VID", MsgCardImage).value<QImage>().pixelColor(2, 2), QColor(Qt::black));
        // Once the loader is gone its answer has been dealt with. In the row without a loader this
        // holds at once.
        QTRY_VERIFY(!m_view->findChild<FakeLoader *>());
        // The frame is kept in two places, the document's resource under the path and the card's
        // own property. Both must change together, so the last check compares them.
        const QImage shown = m_view->document()->resource(QTextDocument::ImageResource, QUrl(path)).value<QImage>();
        QCOMPARE(shown.pixelColor(2, 2), framed ? QColor(Qt::white) : QColor(Qt::black));
        QCOMPARE(prop(*m_view, "VID", MsgCardImage).value<QImage>().pixelColor(2, 2), shown.pixelColor(2, 2));
    }

    // A clip of a message arriving now comes from the login's file server and
    // fills its card where the message stands; a failed one leaves its text
    // there instead.
    void downloadedVoiceTakesItsPlace_data()
    {
        QTest::addColumn<bool>("present");
        QTest::newRow("arrives") << true;
        QTest::newRow("fails") << false;
    }

    void downloadedVoiceTakesItsPlace()
    {
        QFETCH(bool, present);
        FileServer server(Site);
        QString error;
        // Port 0 lets the system pick a free one; server.port() then tells which.
        QVERIFY2(server.listen(0, &error), qPrintable(error));
        m_services.transfers.setEndpoint(QStringLiteral("127.0.0.1"), server.port(), Site);
        // "GONE" was never added to the server, so the request for it fails.
        const QString id = present ? server.addFile(QStringLiteral("hi.wav"), silence(200)) : QStringLiteral("GONE");
        const QString fileId = id;
        // The fake looks up lengths by file name, and the downloaded clip is played from the
        // cache, so the entry needs the cached name and not "hi.wav".
        durations.insert(QFileInfo(MessageFiles::cachePath(nullptr, fileId, QStringLiteral("hi.wav"))).fileName(), 2000);

        // The host named in the body is not the endpoint set above. The clip can only arrive if
        // the endpoint is used and the message's host is ignored.
        const QString body = QStringLiteral("<VMF><File name=\"hi.wav\" size=\"9\" fshost=\"evil.example:1\" "
                                            "type=\"3\">hi.wav;%1</File></VMF>")
                                 .arg(fileId);
        m_view->appendMessage(QStringLiteral("VOICE"), QStringLiteral("u2"), Noon, QStringLiteral("Anna"), body,
                              ChatManager::Unread, 0);
        // With a second message behind it, a card put back at the end instead of in its place
        // would change its index.
        m_view->appendMessage(QStringLiteral("LATER"), QStringLiteral("u2"), Noon, QStringLiteral("Anna"),
                              QStringLiteral("<VMF><Text>later</Text></VMF>"), ChatManager::Unread, 0);
        const int place = m_view->document()->rootFrame()->childFrames().indexOf(cardOf(*m_view, "VOICE"));
        QVERIFY(place >= 0);
        QCOMPARE(prop(*m_view, "VOICE", MsgKind).toInt(), int(KindVoice));
        // appendMessage returns before the download is done; the card stands there unfinished at
        // first.
        QVERIFY(!prop(*m_view, "VOICE", MsgDone).toBool());

        if (present) {
            QTRY_VERIFY_WITH_TIMEOUT(prop(*m_view, "VOICE", MsgDone).toBool(), scaledMsecs(20000));
            const QString saved = prop(*m_view, "VOICE", MsgStatusText).toString();
            QCOMPARE(saved, MessageFiles::cachePath(nullptr, fileId, QStringLiteral("hi.wav")));
            QCOMPARE(QFileInfo(saved).size(), qint64(silence(200).size()));
            // The length is measured only after the file has arrived, so it needs a wait of its
            // own: 2000 ms gives 2.
            QTRY_COMPARE(prop(*m_view, "VOICE", MsgCardSize).toInt(), 2);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(prop(*m_view, "VOICE", MsgKind).toInt() != int(KindVoice), scaledMsecs(20000));
            QVERIFY(m_view->toPlainText().contains(QStringLiteral("Voice failed download")));
        }
        // The card is found by its id again, so the text that replaces a failed clip must keep
        // both the id and the index.
        QCOMPARE(m_view->document()->rootFrame()->childFrames().indexOf(cardOf(*m_view, "VOICE")), place);
        QVERIFY(cardOf(*m_view, "LATER"));
    }

    void clipLargerThanARecording_data()
    {
        QTest::addColumn<qint64>("announced");
        QTest::addColumn<QString>("served");
        QTest::addColumn<QString>("text");
        const qint64 most = FieldBounds::VoiceClipBytes;
        // One byte over the limit, the smallest size that must be refused from the message alone.
        QTest::newRow("the message announces it")
            << most + 1 << QString() << "Voice message not downloaded: big.wav is larger than a voice message can be";
        QTest::newRow("200 MB") << qint64(200) * 1000 * 1000 << QString()
                                << "Voice message not downloaded: big.wav is larger than a voice message can be";
        // The message claims 9 bytes and passes the first check; the server then announces too
        // much. The refusal comes during the transfer, hence the general failure text.
        QTest::newRow("the file server announces it")
            << qint64(9) << QString::number(most + 1) << "Voice failed download";
    }

    // A clip that arrives in an open conversation is fetched by itself only
    // as large as a recording can be; a larger one says so where its card
    // stands, and nothing of it reaches the cache.
    void clipLargerThanARecording()
    {
        QFETCH(qint64, announced);
        QFETCH(QString, served);
        QFETCH(QString, text);
        FileServer server(Site);
        QString error;
        QVERIFY2(server.listen(0, &error), qPrintable(error));
        m_services.transfers.setEndpoint(QStringLiteral("127.0.0.1"), server.port(), Site);
        const QString fileId = server.addFile(QStringLiteral("big.wav"), silence(200));
        FileServer::Knobs knobs;
        knobs.announcedSize = served;
        server.setKnobs(knobs);
        const QString body = QStringLiteral("<VMF><File name=\"big.wav\" size=\"%1\" fshost=\"FileServer_Default\" "
                                            "type=\"3\">big.wav;%2</File></VMF>")
                                 .arg(announced)
                                 .arg(fileId);
        m_view->appendMessage(QStringLiteral("VOICE"), QStringLiteral("u2"), Noon, QStringLiteral("Anna"), body,
                              ChatManager::Unread, 0);
        QTRY_VERIFY_WITH_TIMEOUT(m_view->toPlainText().contains(text), scaledMsecs(20000));
        QVERIFY(prop(*m_view, "VOICE", MsgKind).toInt() != int(KindVoice));
        // Hidden files are listed too, so a partial download left under a hidden name would show.
        // The cache folder is new for this row, so an empty list speaks for this clip alone.
        QCOMPARE(QDir(MessageFiles::cacheFolder(nullptr)).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // The real media module, where GStreamer plays files.
    void realBackend()
    {
        m_services.media = MediaModule::loaded();
        if (!m_services.media)
            QSKIP("no media module");
        const QString wav = m_dir->filePath(QStringLiteral("one.wav"));
        QFile file(wav);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(silence(1500));
        // Closed before the card is added, so that the whole clip is on disk when it is measured.
        file.close();
        addVoice(QStringLiteral("R"), wav);
        // qWaitFor returns false instead of failing the test, so a machine that can't measure
        // files skips it.
        if (!QTest::qWaitFor([this] { return prop(*m_view, "R", MsgCardSize).toInt() > 0; }, 10000))
            QSKIP("no media back end measures files here");
        // 1500 ms rounds down to 1 second, as with the fake player.
        QCOMPARE(prop(*m_view, "R", MsgCardSize).toInt(), 1);
        m_view->toggleVoice(cardOf(*m_view, "R"));
        if (!prop(*m_view, "R", MsgProgress).isValid())
            QSKIP("no audio output plays here");
        // Nothing stops the clip here; the property must go when it has played to its end.
        QTRY_VERIFY_WITH_TIMEOUT(!prop(*m_view, "R", MsgProgress).isValid(), scaledMsecs(10000));
    }

private:
    void addVoice(const QString &msgId, const QString &path)
    {
        QTextCursor cursor(m_view->document());
        // Goes to the end of the document, so cards stand in the order of the calls.
        cursor.movePosition(QTextCursor::End);
        QDateTime last = Noon;
        m_view->addVoice(cursor, last, msgId, QString(), QStringLiteral("u2"), path, path, Noon, false,
                         ChatManager::Read);
    }

    // Members are destroyed in reverse order, so the view goes before the folder, the services and
    // the module it uses.
    FakeModule m_module;
    TestViewServices m_services;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StyleTextBrowser> m_view;
};

QTEST_MAIN(TestVoiceCards)
#include "tst_voicecards.moc"
