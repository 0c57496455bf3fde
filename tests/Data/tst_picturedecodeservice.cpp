// Pictures from outside go through the picture helper process: a hostile file
// costs that picture and never the client; the helper past its deadline, or
// answering what was not asked, is ended and the next picture starts another;
// the waiting queue keeps its bound at a thousand times a user's load; and
// the user's own pictures never wait behind outside ones.
#include "support/decodework.h"
#include "support/hugepicture.h"
#include "support/picturebytes.h"

#include "Data/picturedecodeservice.h"
#include "Data/picturedecoder.h"
#include "Data/picturewire.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

constexpr qint64 MaxGrowthKb = 100 * 1024;
const QSize Shown(200, 150);

QByteArray pngOf(const QSize &size, const QColor &colour = Qt::darkCyan)
{
    return pngBytes(colour, size);
}

// A helper that reads every request and answers none.
PictureDecodeService::Helper silentHelper(int deadlineMs)
{
    PictureDecodeService::Helper helper;
    helper.program = QStandardPaths::findExecutable(QStringLiteral("sh"));
    helper.arguments = QStringList{QStringLiteral("-c"), QStringLiteral("cat > /dev/null")};
    helper.deadlineMs = deadlineMs;
    return helper;
}

// The real helper with a deadline no busy or sanitized machine reaches:
// for tests of what it decodes, not of how long it may take.
PictureDecodeService::Helper unhurried()
{
    PictureDecodeService::Helper helper;
    helper.deadlineMs = 120000;
    return helper;
}

// What one request heard: how often, and the last picture.
struct Heard
{
    int calls = 0;
    QImage image;
};

PictureDecodeService::Done into(const std::shared_ptr<Heard> &heard)
{
    return [heard](const QImage &image) {
        ++heard->calls;
        heard->image = image;
    };
}

} // namespace

class TestPictureDecodeService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(!PictureDecodeService::helperProgram().isEmpty(), "the picture helper was not built");
    }

    // Formats Qt has plugins for but we do not read, and pictures whose
    // work passes a bound, come back null; the client decodes nothing
    // itself, holds little, and goes on decoding ordinary pictures.
    void hostilePicturesComeBackNull_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("sent");
        QTest::newRow("svgz, 256 MiB comment") << hostileSvgz(256LL << 20) << false;
        QTest::newRow("svg, 9.5 MB") << largeSvg(9500 * 1024) << false;
        QTest::newRow("ico saying 16 holding 16384") << lyingIco(hugePng(QSize(16384, 16384))) << false;
        QTest::newRow("jpeg, 2000 scans") << progressiveJpeg(QSize(2048, 2048), 2000) << true;
        QTest::newRow("gif canvas past the pixels") << hugeGif(QSize(20000, 20000)) << true;
        QTest::newRow("png past the pixels") << hugePng(QSize(20000, 20000)) << true;
    }

    void hostilePicturesComeBackNull()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, sent);
        QVERIFY(!bytes.isEmpty());
        PictureDecodeService service(unhurried());
        const bool measured = resetPeakResident();
        const qint64 before = peakResidentKb();
        const DecodeWork work;
        auto hostile = std::make_shared<Heard>();
        auto ordinary = std::make_shared<Heard>();
        service.decodeData(bytes, Shown, this, into(hostile));
        service.decodeData(pngOf(QSize(400, 300)), Shown, this, into(ordinary));
        QTRY_COMPARE_WITH_TIMEOUT(ordinary->calls, 1, 20000);
        QCOMPARE(hostile->calls, 1);
        QVERIFY(hostile->image.isNull());
        QCOMPARE(ordinary->image.size(), Shown);
        QCOMPARE(work.inProcess(), 0);
        QCOMPARE(work.guiDecodes(), 0);
        // What is no picture of ours wakes no helper.
        QCOMPARE(service.helperRequests(), sent ? 2 : 1);
        QCOMPARE(service.helperKills(), 0);
        if (measured)
            QVERIFY2(peakResidentKb() - before < MaxGrowthKb, qPrintable(QString::number(peakResidentKb() - before)));
    }

    // The helper holds itself to the kernel's limits before it reads a
    // picture: a decoder that allocates or loops without end is ended by
    // the kernel, whatever the picture.
    void helperRunsUnderKernelLimits()
    {
        QProcess helper;
        helper.start(PictureDecodeService::helperProgram(), QStringList());
        QVERIFY(helper.waitForStarted());
        PictureWire::Request request;
        request.id = 1;
        request.bounds = QSize(4, 4);
        request.bytes = pngOf(QSize(8, 8));
        helper.write(PictureWire::frame(PictureWire::encode(request)));
        QByteArray reply;
        QTRY_VERIFY((reply += helper.readAllStandardOutput(),
                     reply.size() >= PictureWire::LengthBytes
                         && reply.size() == PictureWire::LengthBytes + PictureWire::announced(reply)));
        PictureWire::Reply decoded;
        QVERIFY(PictureWire::decode(reply.mid(PictureWire::LengthBytes), request, &decoded));
        QCOMPARE(decoded.frames.value(0).size(), QSize(4, 4));

        QFile limits(QStringLiteral("/proc/%1/limits").arg(helper.processId()));
        QVERIFY(limits.open(QIODevice::ReadOnly));
        const QString text = QString::fromLatin1(limits.readAll());
        auto limit = [&text](const char *name) {
            const QRegularExpression line(QStringLiteral("^%1\\s+(\\S+)\\s+(\\S+)").arg(QLatin1String(name)),
                                          QRegularExpression::MultilineOption);
            const QRegularExpressionMatch match = line.match(text);
            return match.hasMatch() && match.captured(1) == match.captured(2) ? match.captured(1) : QString();
        };
        if (PictureWire::LimitsAddressSpace)
            QCOMPARE(limit("Max address space"), QString::number(PictureWire::AddressSpace));
        QCOMPARE(limit("Max cpu time"), QString::number(PictureWire::CpuSeconds));
        QCOMPARE(limit("Max core file size"), QStringLiteral("0"));
        QCOMPARE(limit("Max file size"), QStringLiteral("0"));
        helper.closeWriteChannel();
        QVERIFY(helper.waitForFinished());
        QCOMPARE(helper.exitCode(), 0);
    }

    // A helper that does not answer within the deadline is ended and its
    // picture is null; the next picture starts another helper. Destroying
    // the service does not wait for one that never answers.
    void deadlineEndsTheHelper()
    {
        auto service = std::make_unique<PictureDecodeService>(silentHelper(50));
        auto first = std::make_shared<Heard>();
        service->decodeData(pngOf(QSize(10, 10)), Shown, this, into(first));
        QTRY_COMPARE(first->calls, 1);
        QVERIFY(first->image.isNull());
        QCOMPARE(service->helperKills(), 1);

        auto second = std::make_shared<Heard>();
        service->decodeData(pngOf(QSize(10, 10)), Shown, this, into(second));
        QTRY_COMPARE(service->helperStarts(), 2);
        QTRY_COMPARE(second->calls, 1);

        auto unheard = std::make_shared<Heard>();
        PictureDecodeService::Helper patient = silentHelper(PictureDecodeService::DeadlineMs);
        service = std::make_unique<PictureDecodeService>(patient);
        service->decodeData(pngOf(QSize(10, 10)), Shown, this, into(unheard));
        QTRY_COMPARE(service->helperRequests(), 1);
        service.reset();
        QCoreApplication::processEvents();
        QCOMPARE(unheard->calls, 0);
    }

    // A helper that ends within a picture costs that picture; the next
    // starts another.
    void helperThatEndsCostsOnePicture()
    {
        PictureDecodeService::Helper ending;
        ending.program = QStandardPaths::findExecutable(QStringLiteral("sh"));
        ending.arguments = QStringList{QStringLiteral("-c"), QStringLiteral("head -c 10 > /dev/null")};
        PictureDecodeService service(ending);
        auto first = std::make_shared<Heard>();
        auto second = std::make_shared<Heard>();
        service.decodeData(pngOf(QSize(8, 8)), Shown, this, into(first));
        QTRY_COMPARE(first->calls, 1);
        service.decodeData(pngOf(QSize(8, 8)), Shown, this, into(second));
        QTRY_COMPARE(second->calls, 1);
        QVERIFY(first->image.isNull());
        QVERIFY(second->image.isNull());
        QCOMPARE(service.helperStarts(), 2);
        QCOMPARE(service.helperKills(), 0);
    }

    // A helper that echoes what it is sent answers nothing that was asked:
    // ended, null, and the real helper serves the next service as before.
    void helperAnsweringUnaskedIsEnded()
    {
        PictureDecodeService::Helper echo;
        echo.program = QStandardPaths::findExecutable(QStringLiteral("cat"));
        PictureDecodeService service(echo);
        auto small = std::make_shared<Heard>();
        auto large = std::make_shared<Heard>();
        service.decodeData(pngOf(QSize(4, 4)), Shown, this, into(small));
        service.decodeData(pngOf(QSize(2000, 2000), Qt::red) + QByteArray(1 << 20, 'x'), QSize(8, 8), this,
                           into(large));
        QTRY_COMPARE(large->calls, 1);
        QCOMPARE(small->calls, 1);
        QVERIFY(small->image.isNull());
        QVERIFY(large->image.isNull());
        QCOMPARE(service.helperKills(), 2);
        QCOMPARE(service.helperStarts(), 2);
    }

    // Replies are believed only within what was asked.
    void repliesAreChecked_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("accepted");
        PictureWire::Request asked;
        asked.id = 7;
        asked.bounds = QSize(16, 16);
        PictureWire::Reply reply;
        reply.id = 7;
        reply.status = PictureWire::Status::Picture;
        reply.frames = {QImage(16, 8, QImage::Format_ARGB32_Premultiplied)};
        reply.frames[0].fill(Qt::green);
        const QByteArray good = PictureWire::encode(reply);
        QTest::newRow("as asked") << good << true;
        QTest::newRow("cut short") << good.left(good.size() - 1) << false;
        QTest::newRow("a byte more") << good + 'x' << false;
        PictureWire::Reply other = reply;
        other.id = 8;
        QTest::newRow("another id") << PictureWire::encode(other) << false;
        PictureWire::Reply larger = reply;
        larger.frames = {QImage(17, 8, QImage::Format_ARGB32_Premultiplied)};
        QTest::newRow("wider than the bounds") << PictureWire::encode(larger) << false;
        PictureWire::Reply two = reply;
        two.frames.append(reply.frames.first());
        QTest::newRow("two frames for a still") << PictureWire::encode(two) << false;
        PictureWire::Reply none;
        none.id = 7;
        QTest::newRow("no picture") << PictureWire::encode(none) << true;
        QByteArray lying = good;
        lying[13 + 3] = char(7); // a height of 7 with the bytes of 8 rows
        QTest::newRow("size and bytes disagree") << lying << false;
    }

    void repliesAreChecked()
    {
        QFETCH(QByteArray, payload);
        QFETCH(bool, accepted);
        PictureWire::Request asked;
        asked.id = 7;
        asked.bounds = QSize(16, 16);
        PictureWire::Reply reply;
        QCOMPARE(PictureWire::decode(payload, asked, &reply), accepted);
        QVERIFY(PictureWire::replyBytes(asked) >= 16 * 16 * 4);
        QVERIFY(PictureWire::replyBytes(asked) < 16 * 16 * 4 + 64);
    }

    // 400 group pictures of 8.9 MB each: the waiting bytes stay within the
    // bound, the oldest hear null, the newest are decoded; 10,000 small
    // requests: the waiting count stays within its bound.
    void queueKeepsItsBound_data()
    {
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("padding");
        QTest::newRow("400 x 8.9 MB") << 400 << 8900 * 1024;
        QTest::newRow("10,000 small") << 10000 << 0;
    }

    void queueKeepsItsBound()
    {
        QFETCH(int, requests);
        QFETCH(int, padding);
        PictureDecodeService service(unhurried());
        const QByteArray picture = pngOf(QSize(64, 64)) + QByteArray(padding, 'x');
        const bool measured = resetPeakResident();
        const qint64 before = peakResidentKb();
        QVector<std::shared_ptr<Heard>> heard;
        int largestQueue = 0;
        qint64 largestBytes = 0;
        for (int i = 0; i < requests; ++i) {
            QByteArray own = picture;
            own[own.size() - 1] = char(i); // bytes of its own, as each reply brings
            heard.append(std::make_shared<Heard>());
            service.decodeData(own, QSize(32, 32), this, into(heard.last()));
            largestQueue = qMax(largestQueue, service.queued());
            largestBytes = qMax(largestBytes, service.queuedBytes());
        }
        QVERIFY(largestQueue <= PictureDecodeService::QueueEntries);
        QVERIFY(largestBytes <= PictureDecodeService::QueueBytes);
        QTRY_COMPARE_WITH_TIMEOUT(service.pending(), 0, 60000);
        int decoded = 0;
        for (const auto &one : heard) {
            QCOMPARE(one->calls, 1);
            decoded += one->image.isNull() ? 0 : 1;
        }
        QCOMPARE(qint64(decoded), service.helperRequests());
        QVERIFY(decoded <= PictureDecodeService::QueueEntries);
        QVERIFY(!heard.last()->image.isNull());
        QVERIFY(heard.first()->image.isNull());
        if (measured)
            QVERIFY2(peakResidentKb() - before < MaxGrowthKb, qPrintable(QString::number(peakResidentKb() - before)));
    }

    // A newer request for the same key replaces the waiting one, which hears
    // nothing; a request whose context went is never sent.
    void keysReplaceAndClosedViewsDrop()
    {
        PictureDecodeService service(unhurried());
        PictureDecodeService::Options group;
        group.key = QStringLiteral("group:7");
        QVector<std::shared_ptr<Heard>> heard;
        for (const QColor &colour : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)}) {
            heard.append(std::make_shared<Heard>());
            service.decodeData(pngOf(QSize(8, 8), colour), Shown, this, into(heard.last()), group);
        }
        auto closed = std::make_shared<Heard>();
        auto view = std::make_unique<QObject>();
        service.decodeData(pngOf(QSize(8, 8)), Shown, view.get(), into(closed));
        view.reset();
        QTRY_COMPARE(service.pending(), 0);
        QCOMPARE(heard.at(0)->calls, 0);
        QCOMPARE(heard.at(1)->calls, 0);
        QCOMPARE(heard.at(2)->calls, 1);
        QCOMPARE(heard.at(2)->image.pixelColor(0, 0), QColor(Qt::blue));
        QCOMPARE(closed->calls, 0);
        QCOMPARE(service.helperRequests(), 1);
    }

    // With the outside queue full behind a helper that does not answer, the
    // user's own picture is decoded; the viewer's picture is sent before
    // every outside one waiting.
    void ownWorkDoesNotWait()
    {
        PictureDecodeService stuck(silentHelper(60000));
        for (int i = 0; i <= PictureDecodeService::QueueEntries; ++i)
            stuck.decodeData(pngOf(QSize(8, 8)), Shown, this, [](const QImage &) {});
        QTRY_COMPARE(stuck.helperRequests(), 1);
        PictureDecodeService::Options own;
        own.lane = PictureDecodeService::Lane::Own;
        auto mine = std::make_shared<Heard>();
        stuck.decodeData(pngOf(QSize(300, 300)), Shown, this, into(mine), own);
        QTRY_COMPARE(mine->calls, 1);
        QCOMPARE(mine->image.size(), QSize(150, 150));
        QCOMPARE(stuck.queued(), PictureDecodeService::QueueEntries - 1);
        QCOMPARE(stuck.helperRequests(), 1);

        PictureDecodeService service(unhurried());
        QStringList order;
        for (int i = 0; i < 5; ++i)
            service.decodeData(pngOf(QSize(8, 8)), Shown, this,
                               [&order, i](const QImage &) { order << QString::number(i); });
        PictureDecodeService::Options viewer;
        viewer.lane = PictureDecodeService::Lane::Viewer;
        service.decodeData(pngOf(QSize(8, 8)), Shown, this, [&order](const QImage &) { order << "viewer"; },
                           viewer);
        QTRY_COMPARE(order.size(), 6);
        QCOMPARE(order.first(), QStringLiteral("viewer"));
    }

    // Animations come back as frames at the size shown with their delays,
    // within the movie bounds on frames, bytes and frames per second.
    void moviesComeAsFrames_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("bounds");
        QTest::addColumn<int>("frames");
        // The pixels all frames may have together; 0: the service's default.
        QTest::addColumn<qint64>("most");
        QTest::newRow("three frames") << animatedGif(QSize(400, 200), 3, 7) << QSize(100, 100) << 3 << qint64(0);
        QTest::newRow("1200 square, 10 a second")
            << animatedGif(QSize(1200, 1200), 5, 10) << QSize(1200, 1200) << 5 << qint64(0);
        QTest::newRow("1200 square, 50 a second")
            << animatedGif(QSize(1200, 1200), 5, 2) << QSize(1200, 1200) << 0 << qint64(0);
        QTest::newRow("1200 square, 50 a second, shown small")
            << animatedGif(QSize(1200, 1200), 5, 2) << QSize(600, 600) << 5 << qint64(0);
        QTest::newRow("too many frames") << animatedGif(QSize(8, 8), PictureDecoder::MaxMovieFrames + 1, 10)
                                         << QSize(8, 8) << 0 << qint64(0);
        QTest::newRow("canvas past the movie pixels")
            << hugeGif(QSize(4000, 4000)) << QSize(100, 100) << 0 << qint64(0);
        QTest::newRow("a still") << pngOf(QSize(8, 8)) << QSize(8, 8) << 0 << qint64(0);
        QTest::newRow("frames within the pixels asked")
            << animatedGif(QSize(100, 100), 10, 10) << QSize(100, 100) << 10 << qint64(100 * 100 * 10);
        QTest::newRow("frames past the pixels asked")
            << animatedGif(QSize(100, 100), 10, 10) << QSize(100, 100) << 0 << qint64(100 * 100 * 10 - 1);
    }

    void moviesComeAsFrames()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, bounds);
        QFETCH(int, frames);
        QFETCH(qint64, most);
        PictureDecodeService service(unhurried());
        bool heard = false;
        DecodedMovie movie;
        const DecodeWork work;
        PictureDecodeService::Options options;
        if (most > 0)
            options.maxPixels = most;
        service.decodeMovieData(
            bytes, bounds, this,
            [&](const DecodedMovie &decoded) {
                heard = true;
                movie = decoded;
            },
            options);
        QTRY_VERIFY_WITH_TIMEOUT(heard, 20000);
        QCOMPARE(movie.frames.size(), frames);
        QCOMPARE(movie.delaysMs.size(), frames);
        QCOMPARE(work.inProcess(), 0);
        for (int i = 0; i < frames; ++i) {
            QVERIFY(movie.frames.at(i).width() <= bounds.width());
            QVERIFY(movie.frames.at(i).height() <= bounds.height());
        }
        if (frames == 3) {
            QCOMPARE(movie.frames.first().size(), QSize(100, 50));
            QCOMPARE(movie.delaysMs, QVector<int>({70, 70, 70}));
        }
    }

    // A picture's header is read in the helper too, by the same rule of
    // formats: nothing of an outside file is read here, and what we do not
    // read (or would refuse to decode) tells no size. The user's own file is
    // read on this process's worker.
    void headersComeFromTheHelper_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("own");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qint64>("pixels");
        QTest::addColumn<bool>("playable");
        QTest::addColumn<int>("delay");
        const QByteArray photo = pngOf(QSize(400, 300));
        const QByteArray movie = animatedGif(QSize(400, 200), 3, 7);
        QTest::newRow("png") << photo << false << Shown << qint64(400 * 300) << false << 0;
        QTest::newRow("gif, three frames") << movie << false << QSize(200, 100) << qint64(400 * 200) << true << 70;
        QTest::newRow("gif, own") << movie << true << QSize(200, 100) << qint64(400 * 200) << true << 70;
        QTest::newRow("svgz") << hostileSvgz(1 << 20) << false << QSize() << qint64(0) << false << 0;
        QTest::newRow("ico") << lyingIco(pngOf(QSize(64, 64))) << false << QSize() << qint64(0) << false << 0;
        QTest::newRow("jpeg, 2000 scans") << progressiveJpeg(QSize(256, 256), 2000) << false << QSize() << qint64(0)
                                          << false << 0;
        QTest::newRow("png past the pixels") << hugePng(QSize(20000, 20000)) << false << QSize() << qint64(0)
                                             << false << 0;
        QTest::newRow("gif canvas past the movie pixels")
            << hugeGif(QSize(4096, 4096)) << false << QSize(150, 150) << qint64(4096 * 4096) << false << 0;
    }

    void headersComeFromTheHelper()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, own);
        QFETCH(QSize, size);
        QFETCH(qint64, pixels);
        QFETCH(bool, playable);
        QFETCH(int, delay);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("picture"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        PictureDecodeService service(unhurried());
        const qint64 readsBefore = PictureDecoder::headerReads();
        bool heard = false;
        PictureHeader header;
        PictureDecodeService::Options options;
        if (own)
            options.lane = PictureDecodeService::Lane::Own;
        service.readHeader(
            path, Shown, this,
            [&](const PictureHeader &read) {
                heard = true;
                header = read;
            },
            options);
        QTRY_VERIFY_WITH_TIMEOUT(heard, 20000);
        QCOMPARE(header.size, size);
        QCOMPARE(header.pixels, pixels);
        QCOMPARE(header.playable, playable);
        QCOMPARE(header.frameDelay, delay);
        QCOMPARE(PictureDecoder::headerReads() - readsBefore, own ? 1 : 0);
        // What names no format of ours wakes no helper.
        const bool sent = !own && !PictureDecoder::formatOf(bytes.left(18)).isEmpty();
        QCOMPARE(service.helperRequests(), sent ? 1 : 0);
    }

    // A header's answer is believed only within what was asked.
    void headerRepliesAreChecked_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("accepted");
        PictureWire::Reply reply;
        reply.id = 7;
        reply.status = PictureWire::Status::Picture;
        reply.header = PictureHeader{QSize(16, 8), 64 * 32, true, 70};
        QTest::newRow("as asked") << PictureWire::encode(reply) << true;
        PictureWire::Reply none;
        none.id = 7;
        QTest::newRow("no picture") << PictureWire::encode(none) << true;
        PictureWire::Reply wider = reply;
        wider.header.size = QSize(17, 8);
        QTest::newRow("wider than the bounds") << PictureWire::encode(wider) << false;
        PictureWire::Reply fewer = reply;
        fewer.header.pixels = 16 * 8 - 1;
        QTest::newRow("fewer pixels than shown") << PictureWire::encode(fewer) << false;
        PictureWire::Reply more = reply;
        more.header.pixels = 8000001;
        QTest::newRow("more pixels than asked") << PictureWire::encode(more) << false;
        PictureWire::Reply bigMovie = reply;
        bigMovie.header.pixels = PictureDecoder::MaxMoviePixels + 1;
        QTest::newRow("a movie past the movie pixels") << PictureWire::encode(bigMovie) << false;
        PictureWire::Reply bigStill = bigMovie;
        bigStill.header.playable = false;
        QTest::newRow("a still past the movie pixels") << PictureWire::encode(bigStill) << true;
        QByteArray twice = PictureWire::encode(reply);
        twice[twice.size() - 5] = char(2); // playable neither yes nor no
        QTest::newRow("playable twice") << twice << false;
        PictureWire::Reply framed = reply;
        framed.frames = {QImage(16, 8, QImage::Format_ARGB32_Premultiplied)};
        QTest::newRow("with a frame") << PictureWire::encode(framed) << false;
        const QByteArray good = PictureWire::encode(reply);
        QTest::newRow("a byte more") << good + 'x' << false;
        QTest::newRow("cut short") << good.left(good.size() - 1) << false;
    }

    void headerRepliesAreChecked()
    {
        QFETCH(QByteArray, payload);
        QFETCH(bool, accepted);
        PictureWire::Request asked;
        asked.id = 7;
        asked.kind = PictureWire::Kind::Header;
        asked.bounds = QSize(16, 16);
        asked.maxPixels = 8000000;
        PictureWire::Reply reply;
        QCOMPARE(PictureWire::decode(payload, asked, &reply), accepted);
        QVERIFY(PictureWire::replyBytes(asked) < 64);
        if (accepted && reply.status == PictureWire::Status::Picture)
            QCOMPARE(reply.header.frameDelay, 70);
    }

    // Without its helper no outside picture is decoded, in the client
    // neither; it says so once.
    void missingHelperDecodesNothing()
    {
        PictureDecodeService::Helper missing;
        missing.program = QStringLiteral("/nonexistent/velmor-picture");
        PictureDecodeService service(missing);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not be started")));
        const DecodeWork work;
        auto first = std::make_shared<Heard>();
        auto second = std::make_shared<Heard>();
        service.decodeData(pngOf(QSize(8, 8)), Shown, this, into(first));
        QTRY_COMPARE(first->calls, 1);
        service.decodeData(pngOf(QSize(8, 8)), Shown, this, into(second));
        QTRY_COMPARE(second->calls, 1);
        QVERIFY(first->image.isNull());
        QVERIFY(second->image.isNull());
        QCOMPARE(service.helperStarts(), 1);
        QCOMPARE(work.decodes(), 0);
    }
};

QTEST_GUILESS_MAIN(TestPictureDecodeService)
#include "tst_picturedecodeservice.moc"
