// Pictures from outside are decoded at display size: a small file that names
// a huge picture neither fills memory nor holds the view, whether stored,
// fetched, opened in the viewer, dropped or pasted into the input box or
// received as a custom face; a fetch far larger than its message announced is
// refused before its data; one message plays a bounded number of movies and
// fetches a bounded number of pictures, a few at a time.
#include "Chat/Engine/chatmanager.h"
#include "Chat/Expression/customexpressiontablewidget.h"
#include "Chat/Expression/customexpressionwidget.h"
#include "Data/picturedecodeservice.h"
#include "Text/vmfbody.h"
#include "Network/chattransferkeeper.h"
#include "Text/inputtextbrowser.h"
#include "Text/messagefiles.h"
#include "Text/picturescheduler.h"
#include "Text/styletextbrowser.h"
#include "Tool/imagepreviewwidget.h"
#include "fileserver.h"
#include "support/chatfileserver.h"
#include "support/decodework.h"
#include "support/hugepicture.h"
#include "support/messageviewfixture.h"
#include "support/steppedtransferclock.h"
#include "support/testtime.h"
#include "Data/Store/userdatabase.h"
#include "testviewservices.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QMovie>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTextBlock>
#include <QTemporaryDir>
#include <QBuffer>
#include <QImageReader>
#include <QTest>

#include <memory>

Q_DECLARE_METATYPE(ChatManager::msg_state)

namespace {

const QString Site = QStringLiteral("S10001");
const QDateTime Noon(QDate(2026, 3, 4), QTime(12, 0));
const QSize Huge(20000, 20000);
const QSize Photo(4000, 3000);
constexpr qint64 MaxGrowthKb = 100 * 1024;

QString vmf(const QString &name, qint64 size, const QString &fileId)
{
    return QStringLiteral("<VMF><File name=\"%1\" size=\"%2\" fshost=\"FileServer_Default\" type=\"2\">%1;%3</File>"
                          "</VMF>")
        .arg(name, QString::number(size), fileId);
}

// The picture of the view's only bubble: its shown size and its resource.
QTextImageFormat shownPicture(StyleTextBrowser &view)
{
    const QList<QTextFrame *> frames = view.document()->rootFrame()->childFrames();
    if (frames.isEmpty())
        return QTextImageFormat();
    for (auto it = frames.first()->begin(); !it.atEnd(); ++it)
        for (auto f = it.currentBlock().begin(); !f.atEnd(); ++f)
            if (f.fragment().charFormat().isImageFormat())
                return f.fragment().charFormat().toImageFormat();
    return QTextImageFormat();
}

// The input box, with its paste and drop entry at hand.
struct InputBox : InPutTextBrowser
{
    using InPutTextBrowser::InPutTextBrowser;
    using InPutTextBrowser::insertFromMimeData;
};

// A picture on the system clipboard as the platform offers it: encoded
// bytes, and a decoded picture made from them when one is asked for.
class ClipboardPicture : public QMimeData
{
public:
    explicit ClipboardPicture(const QByteArray &png)
        : m_png(png)
    {
    }
    QStringList formats() const override
    {
        return {QStringLiteral("image/png"), QStringLiteral("application/x-qt-image")};
    }
    bool hasFormat(const QString &mimeType) const override { return formats().contains(mimeType); }

protected:
    QVariant retrieveData(const QString &mimeType, QVariant::Type) const override
    {
        if (mimeType == QLatin1String("image/png"))
            return m_png;
        if (mimeType == QLatin1String("application/x-qt-image"))
            return QImage::fromData(m_png);
        return QVariant();
    }

private:
    QByteArray m_png;
};

enum Entry { Drop, Paste, CustomFace };

// What becomes of the message while its pictures are fetched.
enum Teardown { Kept, Cleared, RemovedAbove };

} // namespace

Q_DECLARE_METATYPE(Entry)
Q_DECLARE_METATYPE(Teardown)

class TestPictureBounds : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qRegisterMetaType<ChatManager::msg_state>();
        QVERIFY(openMessageStore());
        m_huge = hugePng(Huge);
        m_photo = hugePng(Photo);
        if (!resetPeakResident())
            QSKIP("the peak of resident memory cannot be reset here");
    }

    void init()
    {
        m_dir.reset(new QTemporaryDir);
        MessageFiles::setCacheFolder(m_dir->filePath(QStringLiteral("cache")));
        QSqlQuery(UserDatabase::connection()).exec(QStringLiteral("DELETE FROM vel_Msg_Attach"));
        m_server = chatFileServer(Site, &m_services.transfers);
        QVERIFY(m_server);
        m_view.reset(new StyleTextBrowser(m_services.pictures, nullptr, false, m_services.context()));
        m_view->resize(500, 400);
        m_view->setOwnUserId(QStringLiteral("me"));
    }

    void cleanup()
    {
        m_view.reset();
        m_server.reset();
        m_dir.reset();
    }

    void picturesAreDecodedAtDisplaySize_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("fetched");
        QTest::addColumn<bool>("huge");
        QTest::newRow("huge, stored") << m_huge << false << true;
        QTest::newRow("huge, fetched") << m_huge << true << true;
        QTest::newRow("huge animation, stored") << hugeGif(Huge) << false << true;
        QTest::newRow("photo, stored") << m_photo << false << false;
        QTest::newRow("photo, fetched") << m_photo << true << false;
    }

    // The view keeps at most twice its bounds and the viewer at most the
    // screen; a picture past the pixel cap shows the fallback in both.
    void picturesAreDecodedAtDisplaySize()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, fetched);
        QFETCH(bool, huge);
        const QString msgId = QStringLiteral("P");
        QString path;
        QString fileId = QStringLiteral("F1");
        if (fetched) {
            fileId = m_server->addFile(QStringLiteral("big.png"), bytes);
            path = MessageFiles::cachePath(nullptr, fileId, QStringLiteral("big.png"));
        } else {
            path = m_dir->filePath(QStringLiteral("big.png"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
            file.close();
            QSqlQuery insert(UserDatabase::connection());
            insert.prepare(QStringLiteral("INSERT INTO vel_Msg_Attach VALUES (?, ?, ?, ?, 0)"));
            insert.addBindValue(QStringLiteral("big.png"));
            insert.addBindValue(bytes.size());
            insert.addBindValue(msgId);
            insert.addBindValue(path);
            QVERIFY(insert.exec());
        }

        QVERIFY(resetPeakResident());
        const qint64 before = peakResidentKb();
        std::unique_ptr<DecodeWork> work(new DecodeWork);
        renderMessage(*m_view, msgId, QStringLiteral("u2"), vmf(QStringLiteral("big.png"), bytes.size(), fileId), 1,
                      0, Noon);
        QTRY_VERIFY_WITH_TIMEOUT(!m_view->getMovieByUrl(path) && shownPicture(*m_view).name() == path
                                     && m_view->pendingPictures() == 0,
                                 scaledMsecs(20000));
        const QSize bounds = GIFTextBrowser::decodeBounds(GIFTextBrowser::ViewPictureWidth,
                                                          GIFTextBrowser::ViewPictureHeight);
        // Decoded once, at most at the bounds; the huge one is refused from
        // its header and at most the fallback is decoded.
        const QImage fallback(QStringLiteral(":/images/Tool/delete.png"));
        QVERIFY2(huge ? work->decodes() <= 1 : work->decodes() == 1, qPrintable(QString::number(work->decodes())));
        QVERIFY2(work->pixels() <= (huge ? fallback.width() * fallback.height() : bounds.width() * bounds.height()),
                 qPrintable(QString::number(work->pixels())));
        QVERIFY2(peakResidentKb() - before < MaxGrowthKb, qPrintable(QString::number(peakResidentKb() - before)));

        const QTextImageFormat format = shownPicture(*m_view);
        QVERIFY(format.width() <= GIFTextBrowser::ViewPictureWidth);
        QVERIFY(format.height() <= GIFTextBrowser::ViewPictureHeight);
        const QImage kept =
            m_view->document()->resource(QTextDocument::ImageResource, QUrl(path)).value<QImage>();
        QVERIFY(!kept.isNull());
        QVERIFY(kept.width() <= bounds.width() && kept.height() <= bounds.height());
        if (huge) {
            QCOMPARE(kept.size(), fallback.size());
        } else {
            QCOMPARE(kept.size(), Photo.scaled(bounds, Qt::KeepAspectRatio));
            QCOMPARE(kept.pixelColor(kept.width() / 2, kept.height() / 2), QColor(Qt::black));
        }

        // The viewer reads the file again, bounded by the screen.
        QVERIFY(resetPeakResident());
        const qint64 viewerBefore = peakResidentKb();
        work.reset(new DecodeWork);
        ImagePreviewWidget viewer(m_services.pictures, nullptr);
        viewer.setInfo(kept, path);
        QTRY_VERIFY_WITH_TIMEOUT(!viewer.isLoading(), scaledMsecs(20000));
        QVERIFY2(peakResidentKb() - viewerBefore < MaxGrowthKb,
                 qPrintable(QString::number(peakResidentKb() - viewerBefore)));
        const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size()
            * qMax(1, int(qApp->devicePixelRatio()));
        QVERIFY(viewer.picture().width() <= screen.width() && viewer.picture().height() <= screen.height());
        QCOMPARE(work->decodes(), huge ? 0 : 1);
        QVERIFY2(work->within(screen), qPrintable(QString::number(work->pixels())));
        if (huge)
            QCOMPARE(viewer.picture().size(), fallback.size());
        else
            QCOMPARE(viewer.picture().size(), Photo.scaled(screen, Qt::KeepAspectRatio));
    }

    void fetchFarLargerThanAnnouncedIsRefused_data()
    {
        QTest::addColumn<qint64>("announced");
        QTest::addColumn<bool>("kept");
        QTest::newRow("one byte") << qint64(1) << false;
        QTest::newRow("nothing") << qint64(0) << false;
        QTest::newRow("a tenth") << qint64(m_huge.size() / 10) << false;
        QTest::newRow("its size") << qint64(m_huge.size()) << true;
    }

    void fetchFarLargerThanAnnouncedIsRefused()
    {
        QFETCH(qint64, announced);
        QFETCH(bool, kept);
        const QString fileId = m_server->addFile(QStringLiteral("big.png"), m_huge);
        const QString path = MessageFiles::cachePath(nullptr, fileId, QStringLiteral("big.png"));
        renderMessage(*m_view, QStringLiteral("P"), QStringLiteral("u2"),
                      vmf(QStringLiteral("big.png"), announced, fileId), 1, 0, Noon);
        QVERIFY(m_view->getMovieByUrl(path));
        QTRY_VERIFY_WITH_TIMEOUT(!m_view->getMovieByUrl(path), scaledMsecs(20000));
        QCOMPARE(QFileInfo::exists(path), kept);
        QCOMPARE(MessageFiles::picturePath(&m_services.services, nullptr, QStringLiteral("P"), QStringLiteral("big.png"),
                                           fileId)
                     .isEmpty(),
                 !kept);
    }

    void hostileServerEndsTheFetch_data()
    {
        QTest::addColumn<int>("script");
        QTest::newRow("the first block again and again") << int(FileServer::DataScript::RepeatedBlocks);
        QTest::newRow("empty blocks") << int(FileServer::DataScript::EmptyBlocks);
        QTest::newRow("a new byte every 20 s") << int(FileServer::DataScript::Trickle);
    }

    // A picture that arrives in an open conversation is fetched by itself;
    // a server that sends nothing new, or a byte now and then, ends the
    // fetch with the broken-picture mark, counted in blocks (the clock moves
    // only by the test's steps), and leaves nothing in the cache.
    void hostileServerEndsTheFetch()
    {
        QFETCH(int, script);
        SteppedTransferClock clock;
        const QByteArray data = pngBytes(Qt::red, QSize(600, 600)) + QByteArray(1 << 20, 'p');
        const QString fileId = m_server->addFile(QStringLiteral("p.png"), data);
        const QString path = MessageFiles::cachePath(nullptr, fileId, QStringLiteral("p.png"));
        FileServer::Knobs knobs;
        knobs.dataScript = FileServer::DataScript(script);
        knobs.blockDelayMsecs = 1;
        m_server->setKnobs(knobs);
        renderMessage(*m_view, QStringLiteral("P"), QStringLiteral("u2"), vmf(QStringLiteral("p.png"), data.size(), fileId),
                      1, 0, Noon);
        QVERIFY(m_view->getMovieByUrl(path));
        if (FileServer::DataScript(script) == FileServer::DataScript::Trickle) {
            QTRY_COMPARE(m_server->dataBlocksSent(), 1);
            for (int step = 0; step < 2; ++step) {
                clock.advance(20000);
                m_server->trickle();
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(!m_view->getMovieByUrl(path), scaledMsecs(20000));
        // The broken-picture mark, not the picture.
        const QImage shown = m_view->document()->resource(QTextDocument::ImageResource, QUrl(path)).value<QImage>();
        QVERIFY(!shown.isNull());
        QVERIFY(shown.pixelColor(shown.width() / 2, shown.height() / 2) != QColor(Qt::red));
        // 64 and one for each block of the file, and what the server sends
        // before it hears the hang-up.
        const int most = 64 + data.size() / 8192 + 100;
        QVERIFY2(m_server->dataBlocksSent() <= most, qPrintable(QString::number(m_server->dataBlocksSent())));
        QCOMPARE(QDir(MessageFiles::cacheFolder(nullptr)).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void inputAndFacesDecodeAtDisplaySize_data()
    {
        QTest::addColumn<Entry>("entry");
        QTest::addColumn<bool>("huge");
        QTest::newRow("dropped in the input box, huge") << Drop << true;
        QTest::newRow("dropped in the input box, photo") << Drop << false;
        QTest::newRow("pasted from the clipboard, huge") << Paste << true;
        QTest::newRow("pasted from the clipboard, photo") << Paste << false;
        QTest::newRow("received custom face, huge") << CustomFace << true;
        QTest::newRow("received custom face, photo") << CustomFace << false;
    }

    // A huge picture dropped in goes as a file; pasted or as a face it is
    // refused. A photo shows, its display copy within the bounds.
    void inputAndFacesDecodeAtDisplaySize()
    {
        QFETCH(Entry, entry);
        QFETCH(bool, huge);
        const QByteArray bytes = huge ? m_huge : m_photo;
        const QString path = m_dir->filePath(QStringLiteral("picture.png"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        InputBox box(m_services.pictures);
        QSignalSpy files(&box, &InPutTextBrowser::onSendFile);
        UserDatabase database;
        CustomExpressionWidget faces{UserFaceStore(database), m_services.pictures};
        QMimeData dropped;
        dropped.setUrls({QUrl::fromLocalFile(path)});
        ClipboardPicture pasted(bytes);
        // The views share one service, whose helper answers in turn: what
        // earlier views left in it is answered before this is counted.
        QObject marker;
        bool settled = false;
        m_services.pictures.decodeData(pngBytes(Qt::white, QSize(1, 1)), QSize(), &marker,
                                       [&settled](const QImage &) { settled = true; });
        QTRY_VERIFY_WITH_TIMEOUT(settled, scaledMsecs(20000));

        QVERIFY(resetPeakResident());
        const qint64 before = peakResidentKb();
        const DecodeWork work;
        if (entry == Drop)
            box.insertFromMimeData(&dropped);
        else if (entry == Paste)
            box.insertFromMimeData(&pasted);
        else
            faces.addExpression(path, QStringLiteral("G1"), QStringLiteral("1"));
        // A huge one is refused from its header. A photo is decoded on a
        // worker at the bounds shown; in the box, once more on the worker
        // for the bytes it is sent as.
        const QSize bounds = entry == Drop ? GIFTextBrowser::decodeBounds(GIFTextBrowser::ViewPictureWidth,
                                                                         GIFTextBrowser::ViewPictureHeight)
            : entry == Paste ? GIFTextBrowser::decodeBounds(GIFTextBrowser::PastePictureWidth,
                                                            GIFTextBrowser::PastePictureHeight)
                             : QSize(CustomExpressionTableWidget::FaceSize, CustomExpressionTableWidget::FaceSize);
        // A face's picture comes from the worker.
        if (entry == CustomFace)
            QTRY_COMPARE(faces.table()->waitingFaces(), 0);
        else
            QTRY_COMPARE(box.pictureDecoder().pending(), 0);
        const bool sent = entry != CustomFace && !huge;
        QCOMPARE(work.decodes(), huge ? 0 : sent ? 2 : 1);
        QCOMPARE(work.guiDecodes(), 0);
        // The display copy within the bounds; the bytes sent are the original's.
        QBuffer original;
        original.setData(bytes);
        const QSize whole = QImageReader(&original).size();
        const qint64 most =
            qint64(bounds.width()) * bounds.height() + (sent ? qint64(whole.width()) * whole.height() : 0);
        QVERIFY2(work.pixels() <= most, qPrintable(QString::number(work.pixels())));
        QVERIFY2(peakResidentKb() - before < MaxGrowthKb, qPrintable(QString::number(peakResidentKb() - before)));

        if (entry == CustomFace) {
            QTableWidgetItem *face = faces.table()->item(0, 0);
            QCOMPARE(!face, huge);
            if (face) {
                // The box clamps each side of the natural size on its own;
                // the picture is decoded within it, its shape kept.
                const QSize box = face->data(CustomExpressionTableWidget::FaceSizeRole).toSize();
                QCOMPARE(box, bounds);
                const QImage picture = face->data(CustomExpressionTableWidget::PictureRole).value<QImage>();
                QCOMPARE(picture.size(), Photo.scaled(bounds, Qt::KeepAspectRatio));
            }
            return;
        }
        QCOMPARE(files.count(), entry == Drop && huge ? 1 : 0);
        QCOMPARE(box.toPlainText().count(QChar::ObjectReplacementCharacter), huge ? 0 : 1);
        if (!huge) {
            QTextCursor cursor(box.document());
            cursor.movePosition(QTextCursor::End);
            const QString name = cursor.charFormat().toImageFormat().name();
            const QImage kept = box.document()->resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>();
            QCOMPARE(kept.size(), Photo.scaled(bounds, Qt::KeepAspectRatio));
        }
    }

    // Each stored animation would start its movie: a body of many starts at
    // most as many as its emoticons could, the rest show still, up to the
    // pictures one message shows.
    void manyAnimationsPlayBounded()
    {
        const QString path = m_dir->filePath(QStringLiteral("a.gif"));
        QFile file(path);
        const QByteArray gif = hugeGif(QSize(2, 2));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(gif) == gif.size());
        file.close();
        QSqlQuery insert(UserDatabase::connection());
        insert.prepare(QStringLiteral("INSERT INTO vel_Msg_Attach VALUES ('a.gif', ?, 'M', ?, 0)"));
        insert.addBindValue(gif.size());
        insert.addBindValue(path);
        QVERIFY(insert.exec());
        const QString element =
            QStringLiteral("<File name=\"a.gif\" size=\"%1\" type=\"2\">a.gif;F1</File>").arg(gif.size());
        const int elements = 1000;

        const DecodeWork work;
        renderMessage(*m_view, QStringLiteral("M"), QStringLiteral("u2"),
                      QStringLiteral("<VMF>") + element.repeated(elements) + QStringLiteral("</VMF>"), 1, 0, Noon);
        // The picture the elements repeat is decoded once, and only the movies
        // that play are made; they play once the view is shown, from frames
        // the helper decoded once for all of them.
        QTRY_COMPARE(m_view->pendingPictures(), 0);
        const PictureScheduler &scheduler = m_view->pictureScheduler();
        QCOMPARE(scheduler.players().size(), int(GIFTextBrowser::AnimatedEmoticonsPerInsert));
        m_view->show();
        const auto running = [&scheduler] {
            int count = 0;
            for (FramePlayer *player : scheduler.players())
                count += scheduler.frameClock().isPlaying(player);
            return count;
        };
        QTRY_COMPARE(running(), int(GIFTextBrowser::AnimatedEmoticonsPerInsert));
        // The first frame, then the movie's two frames.
        QVERIFY2(work.decodes() <= 3, qPrintable(QString::number(work.decodes())));
        QCOMPARE(work.inProcess(), 0);
        QVERIFY(m_view->findChildren<QMovie *>().isEmpty());
        int pictures = 0;
        for (QTextBlock block = m_view->document()->begin(); block.isValid(); block = block.next())
            for (auto f = block.begin(); !f.atEnd(); ++f)
                if (f.fragment().charFormat().isImageFormat()
                    || f.fragment().charFormat().objectType() == GifObjectType)
                    pictures += f.fragment().length();
        // A message shows a bounded number of pictures and says how many
        // more it had.
        const int shown = GIFTextBrowser::PicturesPerMessage;
        QCOMPARE(pictures, shown);
        QVERIFY(m_view->document()->toPlainText().contains(
            QStringLiteral("%1 more pictures were not shown").arg(elements - shown)));
    }

    // A movie from outside plays from frames the helper decoded at the size
    // shown, nothing decoded here: one whose frames pass a movie's pixels,
    // or whose decoding passes the helper's work, keeps its first frame; the
    // others play at their own pace, within the pixels a view repaints a
    // second.
    void moviesPlayWithinTheFrameRate_data()
    {
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("delayCs");
        QTest::addColumn<int>("speed"); // 0: keeps its first frame
        QTest::newRow("at the bound, 50 frames a second") << QSize(2048, 2048) << 300 << 2 << 0;
        QTest::newRow("at the bound, as fast as it can") << QSize(2048, 2048) << 300 << 0 << 0;
        QTest::newRow("frames past a movie's pixels") << QSize(500, 400) << 100 << 2 << 0;
        QTest::newRow("shown large, within a movie's pixels") << QSize(500, 400) << 60 << 2 << 100;
        QTest::newRow("small, 50 frames a second") << QSize(64, 64) << 300 << 2 << 100;
    }

    void moviesPlayWithinTheFrameRate()
    {
        QFETCH(QSize, canvas);
        QFETCH(int, frames);
        QFETCH(int, delayCs);
        QFETCH(int, speed);
        const QString path = m_dir->filePath(QStringLiteral("r.gif"));
        QFile file(path);
        const QByteArray gif = animatedGif(canvas, frames, delayCs);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(gif) == gif.size());
        file.close();
        QSqlQuery insert(UserDatabase::connection());
        insert.prepare(QStringLiteral("INSERT INTO vel_Msg_Attach VALUES ('r.gif', ?, 'R', ?, 0)"));
        insert.addBindValue(gif.size());
        insert.addBindValue(path);
        QVERIFY(insert.exec());
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        const DecodeWork work;
        renderMessage(*m_view, QStringLiteral("R"), QStringLiteral("u2"),
                      QStringLiteral("<VMF><File name=\"r.gif\" size=\"%1\" type=\"2\">r.gif;F1</File></VMF>")
                          .arg(gif.size()),
                      1, 0, Noon);
        const PictureScheduler &scheduler = m_view->pictureScheduler();
        QTRY_VERIFY_WITH_TIMEOUT(m_view->pendingPictures() == 0 && m_view->waitingMovies() == 0
                                     && scheduler.players().size() == 1,
                                 scaledMsecs(20000));
        FramePlayer *player = scheduler.players().first();
        QCOMPARE(work.inProcess(), 0);
        // No movie of the view reads the file; the spinner is the only one.
        QVERIFY(m_view->findChildren<QMovie *>().isEmpty());
        for (QMovie *movie : scheduler.findChildren<QMovie *>())
            QCOMPARE(movie, scheduler.spinner());
        QVERIFY(scheduler.heldFramePixels() <= PictureScheduler::MovieFramePixels);
        if (speed == 0) {
            QVERIFY(!scheduler.frameClock().isPlaying(player));
            QCOMPARE(scheduler.playingPixelRate(), 0);
            return;
        }
        QCOMPARE(scheduler.frameClock().speed(player), speed);
        QCOMPARE(player->frameCount(), frames);
        QVERIFY(scheduler.playingPixelRate() > 0);
        QVERIFY(scheduler.playingPixelRate() <= PictureScheduler::PlayingMoviePixelRate);
        // It plays: its frames change, and repaint its place.
        QTRY_VERIFY(player->currentFrame() > 1);
        QCOMPARE(work.inProcess(), 0);
    }

    // A movie's place takes its shown size from the header alone; its first
    // frame is decoded in the helper at that size, and the movie's frames
    // only once its view is shown, once for both places of the same file.
    // Cleared before the frame came, nothing starts.
    void movieFirstFrameComesFromAWorker_data()
    {
        QTest::addColumn<bool>("cleared");
        QTest::newRow("kept") << false;
        QTest::newRow("cleared before its frame") << true;
    }

    void movieFirstFrameComesFromAWorker()
    {
        QFETCH(bool, cleared);
        const QString path = m_dir->filePath(QStringLiteral("m.gif"));
        QFile file(path);
        const QByteArray gif = hugeGif(QSize(2048, 2048)); // at the movie bound
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(gif) == gif.size());
        file.close();
        QSqlQuery insert(UserDatabase::connection());
        insert.prepare(QStringLiteral("INSERT INTO vel_Msg_Attach VALUES ('m.gif', ?, 'M', ?, 0)"));
        insert.addBindValue(gif.size());
        insert.addBindValue(path);
        QVERIFY(insert.exec());

        const DecodeWork work;
        const qint64 headerReads = PictureDecoder::headerReads();
        const QString element =
            QStringLiteral("<File name=\"m.gif\" size=\"%1\" type=\"2\">m.gif;F1</File>").arg(gif.size());
        renderMessage(*m_view, QStringLiteral("M"), QStringLiteral("u2"),
                      QStringLiteral("<VMF>") + element + element + QStringLiteral("</VMF>"), 1, 0, Noon);
        // Made once the helper read the header.
        const PictureScheduler &scheduler = m_view->pictureScheduler();
        QTRY_COMPARE(scheduler.players().size(), 2);
        QCOMPARE(PictureDecoder::headerReads(), headerReads);
        const QList<FramePlayer *> players = scheduler.players();
        const QPointer<FramePlayer> movie = players.first();
        const QPointer<FramePlayer> second = players.last();
        for (FramePlayer *made : players) {
            QVERIFY(!made->hasFrames());
            QVERIFY(made->currentImage().isNull());
        }
        const QTextCursor object = m_view->document()->find(QString(QChar::ObjectReplacementCharacter));
        QVERIFY(!object.isNull());
        QCOMPARE(object.charFormat().objectType(), int(GifObjectType));
        QCOMPARE(QSize(object.charFormat().intProperty(QTextFormat::ImageWidth),
                       object.charFormat().intProperty(QTextFormat::ImageHeight)),
                 GIFTextBrowser::scaledSize(QSize(2048, 2048) / qApp->devicePixelRatio(),
                                            GIFTextBrowser::ViewPictureWidth, GIFTextBrowser::ViewPictureHeight));
        if (cleared)
            m_view->clearGif();
        QTRY_COMPARE_WITH_TIMEOUT(m_view->pictureDecoder().pending(), 0, scaledMsecs(10000));
        QCOMPARE(work.guiDecodes(), 0);
        if (cleared) {
            QVERIFY(!movie && !second);
            QCOMPARE(m_view->waitingMovies(), 0);
            return;
        }
        const QSize bounds = GIFTextBrowser::decodeBounds(GIFTextBrowser::ViewPictureWidth,
                                                          GIFTextBrowser::ViewPictureHeight);
        QCOMPARE(work.decodes(), 1);
        QVERIFY2(work.within(bounds), qPrintable(QString::number(work.pixels())));
        const QImage first =
            m_view->document()->resource(QTextDocument::ImageResource, QUrl(path)).value<QImage>();
        QVERIFY(first.width() > 1 && first.width() <= bounds.width() && first.height() <= bounds.height());
        // Hidden, they wait with their first frame.
        QCOMPARE(m_view->waitingMovies(), 2);
        QVERIFY(!movie->hasFrames() && !second->hasFrames());
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        QTRY_COMPARE(m_view->waitingMovies(), 0);
        QVERIFY(scheduler.frameClock().isPlaying(movie) && scheduler.frameClock().isPlaying(second));
        // Two frames decoded once, in the helper, shared by both.
        QCOMPARE(work.decodes(), 3);
        QCOMPARE(work.inProcess(), 0);
        QCOMPARE(work.guiDecodes(), 0);
        QVERIFY(m_view->findChildren<QMovie *>().isEmpty());
    }

    // A thousand messages of movies (four files): what their frames hold
    // stays within one movie's pixels each and the view's in all, however
    // many wait; those past it keep their first frame, and the helper is
    // not asked again and again for frames that do not fit.
    void manyMoviesHoldBoundedFrames()
    {
        constexpr int Messages = 1000;
        constexpr int Files = 4;
        constexpr int Frames = 20;
        const QSize canvas(100, 100);
        QStringList paths;
        for (int f = 0; f < Files; ++f) {
            paths << m_dir->filePath(QStringLiteral("movie%1.gif").arg(f));
            QFile file(paths.last());
            const QByteArray gif = animatedGif(canvas, Frames, 10);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(gif) == gif.size());
        }
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        const DecodeWork work;
        const qint64 requests = m_view->pictureDecoder().helperRequests();
        QTextCursor cursor(m_view->document());
        for (int m = 0; m < Messages; ++m) {
            cursor.beginEditBlock();
            cursor.insertText(QStringLiteral("message %1 ").arg(m));
            m_view->insertPictureFile(cursor, paths.at(m % Files), QStringLiteral("movie:%1").arg(m),
                                      GIFTextBrowser::ViewPictureWidth, GIFTextBrowser::ViewPictureHeight);
            cursor.insertBlock();
            cursor.endEditBlock();
        }
        const PictureScheduler &scheduler = m_view->pictureScheduler();
        QTRY_VERIFY_WITH_TIMEOUT(m_view->pendingPictures() == 0 && m_view->waitingMovies() == 0, scaledMsecs(60000));
        QCOMPARE(scheduler.players().size(), Messages);
        const qint64 movieFrames = qint64(canvas.width()) * canvas.height() * Frames;
        int playing = 0;
        for (FramePlayer *player : scheduler.players()) {
            QVERIFY(player->framePixels() <= PictureScheduler::MovieFramePixels);
            playing += scheduler.frameClock().isPlaying(player);
        }
        QVERIFY2(scheduler.heldFramePixels() <= PictureScheduler::PlayingMoviePixels,
                 qPrintable(QString::number(scheduler.heldFramePixels())));
        // As many as the view's pixels hold: at four bytes a pixel.
        QCOMPARE(playing, int(PictureScheduler::PlayingMoviePixels / movieFrames));
        // Those that keep their first frame hold no frames.
        QCOMPARE(scheduler.heldFramePixels(), playing * movieFrames);
        // Each file's first frame and frames once, and one refused ask each
        // at most: never an ask per waiting movie. (A header or frames asked
        // again as a busy machine's timing falls may add one or two.)
        QVERIFY2(work.decodes() <= Files * (1 + Frames), qPrintable(QString::number(work.decodes())));
        const qint64 asked = m_view->pictureDecoder().helperRequests() - requests;
        QVERIFY2(asked <= Files * 8, qPrintable(QString::number(asked)));
        QCOMPARE(work.inProcess(), 0);
        QCOMPARE(work.guiDecodes(), 0);

        // Their characters gone, their frames go with them.
        m_view->clearGif();
        QCOMPARE(scheduler.heldFramePixels(), 0);
        QVERIFY(scheduler.players().isEmpty());
    }

    void manyPicturesFetchBounded_data()
    {
        QTest::addColumn<Teardown>("teardown");
        QTest::newRow("kept") << Kept;
        QTest::newRow("view cleared") << Cleared;
        QTest::newRow("message removed above the next") << RemovedAbove;
    }

    // A live message of many pictures fetches its first few, a handful at a
    // time; the rest show the fallback. Waiting fetches of text that went
    // never start.
    void manyPicturesFetchBounded()
    {
        QFETCH(Teardown, teardown);
        const int elements = 200;
        const int cap = StyleTextBrowser::PictureFetchesPerMessage;
        const int atOnce = StyleTextBrowser::PictureFetchesAtOnce;
        const QByteArray png = pngBytes(Qt::red);
        const QString name = QStringLiteral("p.png");
        QStringList paths;
        QString body = QStringLiteral("<VMF>");
        for (int i = 0; i < elements; ++i) {
            const QString fileId = m_server->addFile(name, png);
            paths << MessageFiles::cachePath(nullptr, fileId, name);
            body += QStringLiteral("<File name=\"%1\" size=\"%2\" type=\"%3\">%1;%4</File>")
                        .arg(name)
                        .arg(png.size())
                        .arg(int(VmfBody::Picture))
                        .arg(fileId);
        }
        body += QStringLiteral("</VMF>");
        QSignalSpy served(m_server.get(), &FileServer::downloaded);

        const DecodeWork work;
        renderMessage(*m_view, QStringLiteral("M"), QStringLiteral("u2"), body, 1, 0, Noon);
        // Laid out without waiting for any fetch: nothing arrived to decode.
        QCOMPARE(work.decodes(), 0);
        QCOMPARE(m_view->runningPictureFetches(), atOnce);
        QCOMPARE(m_view->waitingPictureFetches(), cap - atOnce);
        QVERIFY(m_view->getMovieByUrl(paths.at(cap - 1)));
        QVERIFY(!m_view->getMovieByUrl(paths.at(cap)));

        if (teardown == Cleared) {
            m_view->clear();
        } else if (teardown == RemovedAbove) {
            QTextCursor end(m_view->document());
            end.movePosition(QTextCursor::End);
            const int next = end.position();
            renderMessage(*m_view, QStringLiteral("N"), QStringLiteral("u2"),
                          QStringLiteral("<VMF><Text>next</Text></VMF>"), 1, 0, Noon);
            m_view->removeAbove(next);
        }
        const int fetched = teardown == Kept ? cap : atOnce;
        if (teardown != Kept)
            QCOMPARE(m_view->waitingPictureFetches(), 0);
        QDeadlineTimer deadline(20000);
        while (m_view->runningPictureFetches() + m_view->waitingPictureFetches() > 0 && !deadline.hasExpired()) {
            QVERIFY2(m_view->runningPictureFetches() <= atOnce,
                     qPrintable(QString::number(m_view->runningPictureFetches())));
            QTest::qWait(2); // samples the cap between fetches: none marks its own start
        }
        QCOMPARE(m_view->runningPictureFetches() + m_view->waitingPictureFetches(), 0);
        QTRY_COMPARE(served.count(), fetched);
        for (int i = 0; i < elements; ++i)
            QCOMPARE(QFileInfo::exists(paths.at(i)), i < fetched);
        if (teardown != Kept)
            return;
        QTRY_COMPARE(m_view->pendingPictures(), 0);
        QSet<QString> shown;
        for (QTextBlock block = m_view->document()->begin(); block.isValid(); block = block.next())
            for (auto f = block.begin(); !f.atEnd(); ++f)
                if (f.fragment().charFormat().isImageFormat())
                    shown << f.fragment().charFormat().toImageFormat().name();
        for (int i = 0; i < cap; ++i)
            QVERIFY2(shown.contains(paths.at(i)), qPrintable(paths.at(i)));
    }

private:
    QByteArray m_huge;
    QByteArray m_photo;
    std::unique_ptr<QTemporaryDir> m_dir;
    TestViewServices m_services;
    std::unique_ptr<FileServer> m_server;
    std::unique_ptr<StyleTextBrowser> m_view;
};

QTEST_MAIN(TestPictureBounds)
#include "tst_picturebounds.moc"
