// The transfer threads against the test server's file endpoint: round trips,
// resume, refusals, silence, disorderly data, cancels and hostile answers.
// The server lives on this thread's event loop; the threads block on theirs.
#include "Data/Store/userfacestore.h"
#include "Network/expressiondownthread.h"
#include "Network/filesocketforchat.h"
#include "Network/filesocketthreadfordownload.h"
#include "Network/filesocketthreadforupload.h"
#include "Network/imagesocketthreadforupload.h"
#include "fileserver.h"
#include "support/loopbackfileserver.h"
#include "support/threadspy.h"
#include "support/testfiles.h"

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QPointer>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The server is started under this site id, and the tests give the same id to the transfers
// through siteId before they start.
const QString Site = QStringLiteral("S10001");
const QString Host = QStringLiteral("127.0.0.1");

// Repeatable bytes, so a test can rebuild what it sent. The i / 251 term keeps blocks from looking
// alike: with seed 1, byte 0 is 7, while byte 8192 is 39 (8192 * 31 adds nothing modulo 256, 8192
// / 251 adds 32). A swapped, repeated or missing block therefore shows in a comparison. The size
// must fit an int, and i * 31 stays within int up to about 69 million bytes.
QByteArray sample(qint64 size, int seed = 1)
{
    QByteArray data(int(size), Qt::Uninitialized);
    for (int i = 0; i < data.size(); ++i)
        data[i] = char((i * 31 + i / 251 + seed * 7) & 0xff);
    return data;
}

// Every entry of a folder, relative, with its bytes (folders as "/").
QMap<QString, QByteArray> tree(const QString &root)
{
    // QMap sorts its keys, so two trees compare equal whatever order the iterator visits them in.
    // Folders get an entry too, which makes a lost empty folder visible, and "/" keeps a folder
    // apart from an empty file of the same name.
    QMap<QString, QByteArray> entries;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(root).relativeFilePath(path);
        entries.insert(name, it.fileInfo().isDir() ? QByteArray("/") : readFile(path));
    }
    return entries;
}

// Joins a transfer thread and returns false if it is still running after msecs. The tests go
// through this instead of a bare QThread::wait(), which would block the event loop the server
// needs to answer the very thread being waited for.
bool finishes(QThread *thread, int msecs = 20000)
{
    return joinThread(thread, msecs);
}

// Limits for the tests whose server may go silent or hang up. They have to run out well before
// finishes() gives up, or such a row would fail at the join instead of at the transfer's own
// error.
FileTransferTimeouts quick()
{
    return FileTransferTimeouts{3000, 600, 600};
}

} // namespace

// Qt Test calls init() and cleanup() around each test function and, where there is a _data
// function, around each of its rows. A row therefore starts its own server, and what it uploads or
// sets as knobs is meant for that row alone.
class TestFileTransfer : public QObject
{
    Q_OBJECT

private slots:
    // When a check fails in init(), Qt Test does not run the test function, so the tests can use
    // m_files.server and m_files.dir without testing them first.
    void init()
    {
        const QString error = m_files.start(Site);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void cleanup() { m_files.stop(); }

    // The sizes sit on the edges of the block sizes: none at all, a single byte, exactly 8192, and
    // one byte more than 8192 and than 8200. The last row is 384 blocks of 8192 plus 17 bytes, so
    // a long transfer also ends in a short block.
    void chatFileRoundTrip_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::newRow("0 B") << qint64(0);
        QTest::newRow("1 B") << qint64(1);
        QTest::newRow("8 KiB") << qint64(8192);
        QTest::newRow("8 KiB + 1") << qint64(8193);
        QTest::newRow("chunk + 1") << qint64(8201);
        QTest::newRow("3 MiB") << qint64(3 * 1024 * 1024 + 17);
    }

    // One account sends a file, another receives it: upload by the chat
    // thread, download by both download threads, byte for byte.
    void chatFileRoundTrip()
    {
        QFETCH(qint64, size);
        const QByteArray data = sample(size);
        const QString source = path("out/a.tar.gz");
        writeFile(source, data);

        FileSocketForChat up(QStringLiteral("T1"), Host, m_files.server->port());
        up.siteId = Site;
        up.upload(source, QStringLiteral("a.tar.gz"), QStringLiteral("PROPOSED-1"), false);
        QVERIFY(finishes(&up));
        QCOMPARE(up.transferState, int(FileSocketForChat::Done));
        QVERIFY(up.errorText.isEmpty());
        // With default knobs the server keeps the proposed id. The downloads below still ask for
        // up.fguid, because that field holds the id the file is really stored under, which can
        // differ from the proposal, as uploadAnswers() shows.
        QCOMPARE(up.fguid, QStringLiteral("PROPOSED-1"));
        // QCOMPARE wants the same type on both sides, hence the casts.
        QCOMPARE(quint64(up.totalBytes), quint64(size));
        QCOMPARE(quint64(up.doneBytes), quint64(size));
        QCOMPARE(m_files.server->fileData(up.fguid), data);
        QCOMPARE(m_files.server->file(up.fguid)->name, QStringLiteral("a.tar.gz"));

        const QString target = path("in/a.tar.gz");
        QDir().mkpath(path("in"));
        FileSocketForChat down(QStringLiteral("T2"), Host, m_files.server->port());
        down.siteId = Site;
        // The size the receiver was told beforehand. The download compares it with the size the
        // server announces and fails on a difference, as the "size not as offered" row of
        // downloadFailures() checks.
        down.expectedBytes = size;
        down.download(up.fguid, QStringLiteral("a.tar.gz"), target, false, false);
        QVERIFY(finishes(&down));
        QCOMPARE(down.transferState, int(FileSocketForChat::Done));
        QCOMPARE(readFile(target), data);
        QCOMPARE(quint64(down.totalBytes), quint64(size));
        // entries() lists hidden files too, so a temporary companion left next to the target would
        // fail this line.
        QCOMPARE(entries("in"), QStringList{"a.tar.gz"});

        const QString second = path("in2/b.bin");
        QDir().mkpath(path("in2"));
        FileSocketThreadForDownload fetch(Host, m_files.server->port());
        fetch.siteId = Site;
        // The spy has to be in place before download() starts the thread, or an early signal could
        // be missed.
        ThreadSpy done(&fetch, &FileSocketThreadForDownload::down);
        fetch.download(up.fguid, second);
        QVERIFY(finishes(&fetch));
        QCOMPARE(fetch.state, int(FileSocketThreadForDownload::Done));
        // QTRY_COMPARE keeps the event loop running until the count fits, which gives a signal
        // sent from the worker thread time to arrive after the join.
        QTRY_COMPARE(done.count(), 1);
        QCOMPARE(done.at(0), (QVariantList{second, up.fguid}));
        QCOMPARE(readFile(second), data);
        QCOMPARE(entries("in2"), QStringList{"b.bin"});
    }

    void uploadResumesWhereTheServerStopped()
    {
        const QByteArray data = sample(50000);
        // The server already holds 16400 of the 50000 bytes under the id the upload will propose.
        // Only 33600 bytes are left to send. Starting at a wrong offset would shift, repeat or
        // drop bytes, and the comparison at the end would show it.
        m_files.server->addPartialFile(QStringLiteral("r.bin"), data, 16400, QStringLiteral("RESUME"));
        writeFile(path("r.bin"), data);
        FileSocketForChat up(QStringLiteral("T"), Host, m_files.server->port());
        up.siteId = Site;
        up.upload(path("r.bin"), QStringLiteral("r.bin"), QStringLiteral("RESUME"), false);
        QVERIFY(finishes(&up));
        QCOMPARE(up.transferState, int(FileSocketForChat::Done));
        QCOMPARE(m_files.server->fileData(QStringLiteral("RESUME")), data);
    }

    void uploadAnswers_data()
    {
        // Each knob word is turned into server settings in uploadAnswers(). A text of "*" accepts
        // any error that is not empty, for the cases where the test does not fix the wording; an
        // empty text demands that there is no error.
        QTest::addColumn<QString>("knob");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        QTest::newRow("refused") << "refuse" << int(FileSocketForChat::Failed) << "CMD_FILE_UPLOAD error code 512";
        QTest::newRow("already stored") << "stored" << int(FileSocketForChat::Done) << "";
        QTest::newRow("server cancel") << "cancel" << int(FileSocketForChat::Failed) << "The services side to cancel";
        QTest::newRow("offset past the size") << "offset" << int(FileSocketForChat::Failed) << "Unknow error";
        QTest::newRow("silence") << "silent" << int(FileSocketForChat::Failed) << "*";
        QTest::newRow("hang up") << "drop" << int(FileSocketForChat::Failed) << "*";
        QTest::newRow("server's own id") << "own" << int(FileSocketForChat::Done) << "";
    }

    void uploadAnswers()
    {
        QFETCH(QString, knob);
        QFETCH(int, state);
        QFETCH(QString, text);
        const QByteArray data = sample(40000);
        writeFile(path("u.bin"), data);
        FileServer::Knobs knobs;
        QString heldId;
        // The numbers are chosen against the 40000 bytes of the file. 8200 makes the server cancel
        // or hang up with most of the data still unsent, and 40001 is the smallest offset that
        // lies past the end. For "stored" the server holds the same bytes under another name and
        // id, so only the content can tell it that the file is known. A word not listed here would
        // leave the default knobs in place.
        if (knob == "refuse")
            knobs.refuseUploadCode = 512;
        else if (knob == "stored")
            heldId = m_files.server->addFile(QStringLiteral("other.bin"), data);
        else if (knob == "cancel")
            knobs.cancelAfterBytes = 8200;
        else if (knob == "offset")
            knobs.acceptOffset = 40001;
        else if (knob == "silent")
            knobs.silent = true;
        else if (knob == "drop")
            knobs.dropAfterBytes = 8200;
        else if (knob == "own")
            knobs.ownFileIds = true;
        m_files.server->setKnobs(knobs);

        FileSocketForChat up(QStringLiteral("T"), Host, m_files.server->port());
        up.siteId = Site;
        up.timeouts = quick();
        // A plain QSignalSpy will do, since the server lives on this thread; the transfer threads
        // are watched with ThreadSpy instead.
        QSignalSpy uploaded(m_files.server.get(), &FileServer::uploaded);
        up.upload(path("u.bin"), QStringLiteral("u.bin"), QStringLiteral("MINE"), false);
        QVERIFY(finishes(&up));
        QCOMPARE(up.transferState, state);
        if (text == "*")
            QVERIFY(!up.errorText.isEmpty());
        else
            QCOMPARE(up.errorText, text);
        if (knob == "stored") {
            // The upload ends as Done but takes over the id of the copy the server holds, so
            // "MINE" never becomes a valid id. Whoever passes the file on must read fguid after
            // the thread has finished.
            QCOMPARE(up.fguid, heldId);
            QCOMPARE(uploaded.count(), 0); // no chunk went
        }
        if (knob == "own") {
            QVERIFY(up.fguid != QStringLiteral("MINE"));
            QCOMPARE(m_files.server->fileData(up.fguid), data);
        }
    }

    void uploadThreadSignals()
    {
        const QByteArray data = sample(20000);
        writeFile(path("x.tar.gz"), data);
        // Starts the upload and returns once the thread is joined. Spies must therefore be
        // connected before run() is called, as both blocks below do.
        auto run = [&](FileSocketThreadForUpLoad &up) {
            up.siteId = Site;
            up.upload(path("x.tar.gz"));
            return finishes(&up);
        };
        {
            FileSocketThreadForUpLoad up(Host, m_files.server->port());
            ThreadSpy done(&up, &FileSocketThreadForUpLoad::down);
            QVERIFY(run(up));
            QCOMPARE(up.state, int(FileSocketThreadForUpLoad::Done));
            QTRY_COMPARE(done.count(), 1);
            // The second argument of down is the id the server stored the file under, the same as
            // serverGuid.
            QCOMPARE(done.at(0).at(1).toString(), up.serverGuid);
            QCOMPARE(m_files.server->fileData(up.serverGuid), data);
            QCOMPARE(m_files.server->file(up.serverGuid)->name, QStringLiteral("x.tar.gz"));
        }
        {
            FileServer::Knobs knobs;
            knobs.refuseUploadCode = 77;
            m_files.server->setKnobs(knobs);
            FileSocketThreadForUpLoad up(Host, m_files.server->port());
            ThreadSpy failed(&up, &FileSocketThreadForUpLoad::error);
            QVERIFY(run(up));
            QCOMPARE(up.state, int(FileSocketThreadForUpLoad::Failed));
            QTRY_COMPARE(failed.count(), 1);
            // The error signal carries the local path first, then the text. The command name in
            // the text differs from the one FileSocketForChat reports for the same refusal, and
            // both are compared letter by letter.
            QCOMPARE(failed.at(0), (QVariantList{path("x.tar.gz"), QStringLiteral("CMD_FILE_FUPLOAD error code 77")}));
        }
        // Just the last part of the path is offered. Dots inside the name stay, and a trailing
        // slash must not lead to an empty name: "/a/b/folder/" and "/a/b/folder" both give
        // "folder".
        QCOMPARE(FileSocketThreadForUpLoad::offerName("/a/b/report.v2.pdf"), QStringLiteral("report.v2.pdf"));
        QCOMPARE(FileSocketThreadForUpLoad::offerName("/a/b/folder/"), QStringLiteral("folder"));
        QCOMPARE(FileSocketThreadForUpLoad::offerName("/a/b/folder"), QStringLiteral("folder"));
    }

    void disorderlyData_data()
    {
        // The script travels as an int, because a QTest column needs a type known to Qt's
        // meta-type system; disorderlyData() casts it back. The sizes leave a short last block: 5
        // * 8192 + 100 in reverse order, for example, begins with the 100-byte tail, and 3 * 8192
        // + 1 ends in a block of a single byte.
        QTest::addColumn<int>("script");
        QTest::addColumn<qint64>("size");
        QTest::newRow("reversed") << int(FileServer::DataScript::Reversed) << qint64(5 * 8192 + 100);
        QTest::newRow("duplicates and empty blocks") << int(FileServer::DataScript::WithDuplicates) << qint64(3 * 8192 + 1);
        QTest::newRow("duplicates, empty file") << int(FileServer::DataScript::WithDuplicates) << qint64(0);
        QTest::newRow("gap, then resent") << int(FileServer::DataScript::WithGap) << qint64(4 * 8192 + 5);
    }

    // Whatever the order, a download ends complete and identical, never
    // with holes, and never loops.
    void disorderlyData()
    {
        QFETCH(int, script);
        QFETCH(qint64, size);
        const QByteArray data = sample(size, 3);
        const QString id = m_files.server->addFile(QStringLiteral("d.bin"), data);
        FileServer::Knobs knobs;
        knobs.dataScript = FileServer::DataScript(script);
        m_files.server->setKnobs(knobs);

        FileSocketForChat down(QStringLiteral("T"), Host, m_files.server->port());
        down.siteId = Site;
        down.timeouts = quick();
        down.download(id, QStringLiteral("d.bin"), path("d.bin"), false, false);
        QVERIFY(finishes(&down));
        // Compared before the state, so a failed run prints its reason and not just a state
        // number.
        QCOMPARE(down.errorText, QString());
        QCOMPARE(down.transferState, int(FileSocketForChat::Done));
        QCOMPARE(readFile(path("d.bin")), data);

        // The same file under the same knobs once more, since the two download classes are
        // separate and each has to cope with the disorder.
        FileSocketThreadForDownload fetch(Host, m_files.server->port());
        fetch.siteId = Site;
        fetch.timeouts = quick();
        fetch.download(id, path("e.bin"));
        QVERIFY(finishes(&fetch));
        QCOMPARE(fetch.state, int(FileSocketThreadForDownload::Done));
        QCOMPARE(readFile(path("e.bin")), data);
    }

    void downloadFailures_data()
    {
        // The two download classes word the same failure differently, hence two text columns, with
        // "*" again for any text. The last three knobs are themselves the size the server
        // announces. The longest is above 18446744073709551615, the largest unsigned 64-bit
        // number, so it cannot be converted even though it is all digits.
        QTest::addColumn<QString>("knob");
        QTest::addColumn<QString>("chatText");
        QTest::addColumn<QString>("threadText");
        QTest::newRow("refused") << "refuse" << "Error code = 404" << "Error code:404";
        QTest::newRow("unknown id") << "unknown" << "Error code = 404" << "Error code:404";
        QTest::newRow("silence") << "silent" << "*" << "*";
        QTest::newRow("server cancel") << "cancel" << "The service side to cancel." << "The service side to cancel.";
        QTest::newRow("hang up mid-way") << "drop" << "*" << "*";
        QTest::newRow("block past the end") << "pastend" << "Unknow error" << "error";
        QTest::newRow("size not as offered") << "size" << "Unknow error" << "error";
        QTest::newRow("negative size") << "-5" << "Unknow error" << "error";
        QTest::newRow("size not a number") << "12abc" << "Unknow error" << "error";
        QTest::newRow("size too large") << "99999999999999999999" << "Unknow error" << "error";
    }

    // Every failure leaves the target as it was and no companion behind.
    void downloadFailures()
    {
        QFETCH(QString, knob);
        QFETCH(QString, chatText);
        QFETCH(QString, threadText);
        const QByteArray data = sample(100000, 5);
        QString id = m_files.server->addFile(QStringLiteral("f.bin"), data);
        FileServer::Knobs knobs;
        // Named knobs come first; what remains and starts with a digit or a minus sign is sent as
        // the announced size as it stands. Stopping after 3 * 8192 = 24576 of 100000 bytes makes
        // the failure come when some data has already arrived, and "100001" is just one byte more
        // than expectedBytes.
        if (knob == "refuse")
            knobs.refuseDownloadCode = 404;
        else if (knob == "unknown")
            id = QStringLiteral("NO-SUCH-FILE");
        else if (knob == "silent")
            knobs.silent = true;
        else if (knob == "cancel")
            knobs.cancelAfterBytes = 3 * 8192;
        else if (knob == "drop")
            knobs.dropAfterBytes = 3 * 8192;
        else if (knob == "pastend")
            knobs.dataScript = FileServer::DataScript::PastEnd;
        else if (knob == "size")
            knobs.announcedSize = QStringLiteral("100001");
        else if (knob.at(0).isDigit() || knob.startsWith('-'))
            knobs.announcedSize = knob;
        m_files.server->setKnobs(knobs);

        // A file already stands at the target path. It must survive each failure with its content
        // intact, so the download may not touch it before the new data is complete.
        writeFile(path("in/f.bin"), "the user's own file");
        FileSocketForChat down(QStringLiteral("T"), Host, m_files.server->port());
        down.siteId = Site;
        down.timeouts = quick();
        down.expectedBytes = data.size();
        down.download(id, QStringLiteral("f.bin"), path("in/f.bin"), false, false);
        QVERIFY(finishes(&down));
        QCOMPARE(down.transferState, int(FileSocketForChat::Failed));
        if (chatText == "*")
            QVERIFY(!down.errorText.isEmpty());
        else
            QCOMPARE(down.errorText, chatText);
        QCOMPARE(readFile(path("in/f.bin")), QByteArray("the user's own file"));
        QCOMPARE(entries("in"), QStringList{"f.bin"});

        if (knob == "size")
            return; // the download thread knows no size to compare
        FileSocketThreadForDownload fetch(Host, m_files.server->port());
        fetch.siteId = Site;
        fetch.timeouts = quick();
        ThreadSpy failed(&fetch, &FileSocketThreadForDownload::error);
        ThreadSpy done(&fetch, &FileSocketThreadForDownload::down);
        fetch.download(id, path("in/f.bin"));
        QVERIFY(finishes(&fetch));
        QCOMPARE(fetch.state, int(FileSocketThreadForDownload::Failed));
        // A failed download reports itself with exactly one error signal and no down signal, so a
        // listener never hears both.
        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(done.count(), 0);
        if (threadText != "*")
            QCOMPARE(failed.at(0).at(1).toString(), threadText);
        QCOMPARE(readFile(path("in/f.bin")), QByteArray("the user's own file"));
        QCOMPARE(entries("in"), QStringList{"f.bin"});
    }

    void informationWithAnotherCodeFails()
    {
        // Only the exact text "0" means the file can be fetched.
        const QString id = m_files.server->addFile(QStringLiteral("f.bin"), sample(10));
        FileServer::Knobs knobs;
        knobs.refuseDownloadCode = 7;
        m_files.server->setKnobs(knobs);
        FileSocketThreadForDownload fetch(Host, m_files.server->port());
        fetch.siteId = Site;
        ThreadSpy failed(&fetch, &FileSocketThreadForDownload::error);
        fetch.download(id, path("f.bin"));
        QVERIFY(finishes(&fetch));
        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(1).toString(), QStringLiteral("Error code:7"));
    }

    void replacingTheTarget()
    {
        const QByteArray data = sample(30000, 9);
        const QString id = m_files.server->addFile(QStringLiteral("f.bin"), data);
        // The first two names a download would pick for its temporary file are taken by files that
        // are not its own. It has to find another free name, replace just f.bin, and leave both of
        // these untouched.
        writeFile(path("f.bin.tmp"), "someone's");
        writeFile(path("f.bin(1).tmp"), "someone's");
        writeFile(path("f.bin"), "old");
        FileSocketForChat down(QStringLiteral("T"), Host, m_files.server->port());
        down.siteId = Site;
        down.download(id, QStringLiteral("f.bin"), path("f.bin"), false, false);
        QVERIFY(finishes(&down));
        QCOMPARE(down.transferState, int(FileSocketForChat::Done));
        QCOMPARE(readFile(path("f.bin")), data);
        QCOMPARE(readFile(path("f.bin.tmp")), QByteArray("someone's"));
        QCOMPARE(readFile(path("f.bin(1).tmp")), QByteArray("someone's"));

        // A target that cannot be replaced stays, and so does the data.
        writeFile(path("busy/inside"), "kept");
        // "busy" is a folder with a file in it, so the finished download cannot be moved over it.
        // This failure differs from those in downloadFailures(): all the data has arrived, so the
        // companion busy.tmp is kept and holds the full content.
        FileSocketForChat blocked(QStringLiteral("T"), Host, m_files.server->port());
        blocked.siteId = Site;
        blocked.download(id, QStringLiteral("f.bin"), path("busy"), false, false);
        QVERIFY(finishes(&blocked));
        QCOMPARE(blocked.transferState, int(FileSocketForChat::Failed));
        QCOMPARE(blocked.errorText, QStringLiteral("The original file can not be overwritten"));
        QCOMPARE(readFile(path("busy/inside")), QByteArray("kept"));
        QCOMPARE(readFile(path("busy.tmp")), data);
    }

    void cancelMidTransfer()
    {
        const QByteArray data = sample(2 * 1024 * 1024, 4);
        const QString id = m_files.server->addFile(QStringLiteral("big.bin"), data);
        FileServer::Knobs knobs;
        // The file is 256 blocks of 8192 bytes. At 2 ms a block it takes about half a second, long
        // enough for the cancel to meet a running transfer instead of a finished one.
        knobs.blockDelayMsecs = 2;
        m_files.server->setKnobs(knobs);

        FileSocketForChat down(QStringLiteral("T"), Host, m_files.server->port());
        down.siteId = Site;
        down.download(id, QStringLiteral("big.bin"), path("in/big.bin"), false, false);
        QDir().mkpath(path("in"));
        // QTRY_VERIFY runs the event loop while it waits, which the server needs in order to send
        // the first blocks. The flag is set only after data has come in, so the cancel has a
        // partial file to remove.
        QTRY_VERIFY(down.doneBytes > 0);
        down.cancelRequested = true;
        QVERIFY(finishes(&down));
        QCOMPARE(down.transferState, int(FileSocketForChat::Cancelled));
        QVERIFY(down.errorText.isEmpty());
        // A cancel is not an error: the error text stays empty, and neither the target nor a
        // temporary file remains.
        QCOMPARE(entries("in"), QStringList());

        FileSocketThreadForDownload fetch(Host, m_files.server->port());
        fetch.siteId = Site;
        ThreadSpy cancelled(&fetch, &FileSocketThreadForDownload::sgncancel);
        fetch.download(id, path("in/big.bin"));
        QTRY_VERIFY(fetch.doneBytes > 0);
        fetch.cancelRequested = true;
        QVERIFY(finishes(&fetch));
        QCOMPARE(fetch.state, int(FileSocketThreadForDownload::Cancelled));
        QTRY_COMPARE(cancelled.count(), 1);
        QCOMPARE(entries("in"), QStringList());

        // An upload stops between chunks; a silent server does not hold the cancel up.
        writeFile(path("up/big.bin"), data);
        knobs.silent = true;
        m_files.server->setKnobs(knobs);
        FileSocketForChat up(QStringLiteral("T"), Host, m_files.server->port());
        up.siteId = Site;
        up.upload(path("up/big.bin"), QStringLiteral("big.bin"), QStringLiteral("C"), false);
        // Connected: the cancel meets the wait for the silent server's answer.
        QTRY_VERIFY(up.totalBytes > 0);
        up.cancelRequested = true;
        // The short limit is the point of this check. The thread has to notice the flag while it
        // is still waiting for an answer that will not come.
        QVERIFY(finishes(&up, 2000));
        QCOMPARE(up.transferState, int(FileSocketForChat::Cancelled));
    }

    void progressInPerMille()
    {
        FileSocketForChat transfer(QStringLiteral("T"), Host, m_files.server->port());
        // The thread is never started; the test sends the timer event by hand. The interval of 100
        // seconds keeps the real timer from adding a tick of its own, and the event must carry
        // progressTimerId to be taken as a progress tick. sendEvent() delivers at once, so the
        // count can be read right after it.
        transfer.progressTimerId = transfer.startTimer(100000);
        QSignalSpy progress(&transfer, &FileSocketForChat::valueChange);
        QTimerEvent tick(transfer.progressTimerId);
        QCoreApplication::sendEvent(&transfer, &tick);
        QCOMPARE(progress.count(), 0); // nothing while the size is unknown
        // 5000000000 does not fit in 32 bits, so this also checks that the sum is done in 64 bits:
        // 2500000000 of 5000000000 bytes is 500 per mille.
        transfer.totalBytes = 5000000000ull;
        transfer.doneBytes = 2500000000ull;
        QCoreApplication::sendEvent(&transfer, &tick);
        QCOMPARE(progress.count(), 1);
        QCOMPARE(progress.at(0).at(0).toUInt(), 500u);
    }

    void folderRoundTrip()
    {
        // The tree has a nested folder and an empty file, both easy to lose when packing or
        // unpacking.
        writeFile(path("send/project/a.txt"), "alpha");
        writeFile(path("send/project/sub/b.bin"), sample(20000));
        writeFile(path("send/project/sub/deeper/c"), "");
        FileSocketForChat up(QStringLiteral("T"), Host, m_files.server->port());
        up.siteId = Site;
        // The path ends in a slash and nothing tells the upload that it is a folder; it finds out
        // by itself and sets isFolder, which is checked below.
        up.upload(path("send/project/"), QStringLiteral("project"), QStringLiteral("FOLDER"), false);
        QVERIFY(finishes(&up));
        QCOMPARE(up.transferState, int(FileSocketForChat::Done));
        QVERIFY(up.isFolder);
        QCOMPARE(entries("send"), QStringList{"project"}); // the zip is gone

        FileSocketForChat down(QStringLiteral("T"), Host, m_files.server->port());
        down.siteId = Site;
        QDir().mkpath(path("recv"));
        down.download(up.fguid, QStringLiteral("project"), path("recv/project"), true, false);
        QVERIFY(finishes(&down));
        QCOMPARE(down.errorText, QString());
        QCOMPARE(down.transferState, int(FileSocketForChat::Done));
        QCOMPARE(tree(path("recv/project")), tree(path("send/project")));
        QCOMPARE(entries("recv"), QStringList{"project"});

        FileSocketThreadForDownload fetch(Host, m_files.server->port());
        fetch.siteId = Site;
        // This class takes the folder choice from a field, not from an argument of download(), so
        // it must be set before the thread starts.
        fetch.isFolder = true;
        fetch.download(up.fguid, path("recv2/project"));
        QDir().mkpath(path("recv2"));
        QVERIFY(finishes(&fetch));
        QCOMPARE(fetch.state, int(FileSocketThreadForDownload::Done));
        QCOMPARE(tree(path("recv2/project")), tree(path("send/project")));
        QCOMPARE(entries("recv2"), QStringList{"project"});
    }

    void hostileFolderIsRefused()
    {
        const QString zipPath = path("evil.zip");
        {
            // The block ends the life of the QuaZip object, whose destructor closes the archive
            // and writes its directory. Reading evil.zip any earlier would give an incomplete
            // file.
            QuaZip zip(zipPath);
            QVERIFY(zip.open(QuaZip::mdCreate));
            // The harmless entry comes first, so a refusal at the second one must also leave
            // nothing of the first. Unpacked literally into recv/evil, "../escaped.txt" would end
            // up in recv, where the entries("recv") check would find it.
            for (const char *name : {"ok.txt", "../escaped.txt"}) {
                QuaZipFile file(&zip);
                QVERIFY(file.open(QIODevice::WriteOnly, QuaZipNewInfo(QString::fromLatin1(name))));
                file.write("x");
            }
        }
        const QString id = m_files.server->addFile(QStringLiteral("evil"), readFile(zipPath));
        // It begins like a zip but has no valid structure behind that, so looking at the first
        // bytes is not enough to accept it.
        const QString damaged = m_files.server->addFile(QStringLiteral("junk"), "PK\x03\x04 not really a zip");
        for (const QString &fileId : {id, damaged}) {
            // Each pass starts with an empty folder, so leftovers of the first file cannot be
            // blamed on the second.
            QDir(path("recv")).removeRecursively();
            QDir().mkpath(path("recv"));
            FileSocketForChat down(QStringLiteral("T"), Host, m_files.server->port());
            down.siteId = Site;
            down.download(fileId, QStringLiteral("evil"), path("recv/evil"), true, false);
            QVERIFY(finishes(&down));
            QCOMPARE(down.transferState, int(FileSocketForChat::Failed));
            QVERIFY(!QFileInfo::exists(path("escaped.txt")));
            QCOMPARE(entries("recv"), QStringList());
        }
    }

    void pictures()
    {
        const QByteArray held = sample(5000, 8);
        const QString heldId = m_files.server->addFile(QStringLiteral("held.png"), held);
        QList<ImageInfo> list;
        for (int i = 0; i < 3; ++i) {
            ImageInfo info;
            info.fileId = QStringLiteral("PIC-%1").arg(i);
            info.fileName = info.fileId + QStringLiteral(".png");
            // Picture 1 has the same bytes as the file the server already holds, while 0 and 2 are
            // new, with 8193 and 24579 bytes. One run thus mixes real uploads with one that needs
            // no data.
            info.data = i == 1 ? held : sample(8193 * (i + 1), i);
            list.append(info);
        }
        FileServer::Knobs knobs;
        knobs.ownFileIds = true;
        m_files.server->setKnobs(knobs);
        ImageSocketThreadForUpLoad up(Host, m_files.server->port());
        up.siteId = Site;
        up.upload(list);
        QVERIFY(finishes(&up));
        // The already stored picture counts as uploaded too. storedIds runs parallel to the list,
        // so an id is found by the picture's index; picture 1 gets the id of the held copy and the
        // others get ids chosen by the server.
        QCOMPARE(up.uploadedIndexes, (QList<int>{0, 1, 2}));
        QCOMPARE(up.storedIds.at(1), heldId);
        for (int i : {0, 2}) {
            QVERIFY(up.storedIds.at(i) != list.at(i).fileId);
            QCOMPARE(m_files.server->fileData(up.storedIds.at(i)), list.at(i).data);
        }

        ImageSocketThreadForUpLoad none(Host, m_files.server->port());
        none.siteId = Site;
        // An empty list is allowed: the thread must still end, with nothing reported as uploaded.
        none.upload({});
        QVERIFY(finishes(&none));
        QVERIFY(none.uploadedIndexes.isEmpty());

        knobs.refuseUploadCode = 500;
        m_files.server->setKnobs(knobs);
        ImageSocketThreadForUpLoad refused(Host, m_files.server->port());
        refused.siteId = Site;
        refused.upload(list);
        QVERIFY(finishes(&refused));
        QVERIFY(refused.uploadedIndexes.isEmpty());
        // After a refusal storedIds still has one entry per picture, just empty, so looking up an
        // id by index stays within range.
        QCOMPARE(refused.storedIds, (QStringList{QString(), QString(), QString()}));
    }

    void faces_data()
    {
        QTest::addColumn<QString>("announced");
        QTest::addColumn<QString>("saved");
        // An empty announced name leaves the server's own file name in place. In the other rows
        // only the last part of the announced path may be used; ".." has no usable last part, so
        // the face's id serves as the file name.
        QTest::newRow("plain") << "" << "face.gif";
        QTest::newRow("parent") << "../x.gif" << "x.gif";
        QTest::newRow("absolute") << "/etc/passwd" << "passwd";
        QTest::newRow("subfolder") << "a/b.gif" << "b.gif";
        QTest::newRow("dot dot") << ".." << "FACE-1";
    }

    // Faces land inside the face folder under a clean, free name, and the
    // table learns the path only once the whole file is there.
    void faces()
    {
        QFETCH(QString, announced);
        QFETCH(QString, saved);
        const QString db = path("user.db");
        {
            // A Qt database connection may be used only in the thread that created it, so this one
            // serves the test's own setup and reading. The block makes conn and query go out of
            // scope while the named connection stays open for later.
            QSqlDatabase conn = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
            conn.setDatabaseName(db);
            QVERIFY(conn.open());
            QSqlQuery query(conn);
            QVERIFY(query.exec("CREATE TABLE vel_User_Face (Face_Guid varchar(50) COLLATE NOCASE PRIMARY KEY, "
                               "Face_Id varchar(255), File_Path varchar(255), Add_Time datetime)"));
            for (const char *id : {"FACE-1", "FACE-2", "FACE-3"})
                QVERIFY(query.exec(QStringLiteral("INSERT INTO vel_User_Face VALUES ('%1', '', '', '')").arg(id)));
        }
        // FACE-2 has a row in the table but no file on the server. Its refusal must not keep
        // FACE-3, which comes after it, from being fetched. FACE-1 and FACE-3 share one file name,
        // so they also compete for it.
        m_files.server->addFile(QStringLiteral("face.gif"), sample(9000, 1), QStringLiteral("FACE-1"));
        m_files.server->addFile(QStringLiteral("face.gif"), sample(100, 3), QStringLiteral("FACE-3"));
        writeFile(path("faces/face.gif"), "an older face");
        FileServer::Knobs knobs;
        if (!announced.isEmpty())
            knobs.announcedName = announced;
        m_files.server->setKnobs(knobs);

        expressionDownThread faces(Host, m_files.server->port());
        faces.siteId = Site;
        faces.faceFolder = path("faces");
        faces.openRecorder = UserFaceStore::opener(db);
        faces.download({"FACE-1", "FACE-2", "FACE-3"});
        QVERIFY(finishes(&faces));

        QMap<QString, QString> recorded;
        {
            QSqlDatabase conn = QSqlDatabase::database(QStringLiteral("check"));
            QSqlQuery query(conn);
            QVERIFY(query.exec("SELECT Face_Guid, File_Path FROM vel_User_Face"));
            while (query.next())
                recorded.insert(query.value(0).toString(), query.value(1).toString());
        }
        // The connection can be removed only when no query or database object uses it any more,
        // which is why the reading above has its own block. It must go before the next data row
        // adds "check" again.
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
        QCOMPARE(recorded.value("FACE-2"), QString()); // refused: nothing recorded
        const QString first = recorded.value("FACE-1");
        const QString third = recorded.value("FACE-3");
        // "x" is no real file; it is there so that absolutePath() yields the face folder in the
        // same form for both sides.
        QCOMPARE(QFileInfo(first).absolutePath(), QFileInfo(path("faces/x")).absolutePath());
        QCOMPARE(QFileInfo(third).absolutePath(), QFileInfo(path("faces/x")).absolutePath());
        QCOMPARE(readFile(first), sample(9000, 1));
        QCOMPARE(readFile(third), sample(100, 3));
        QVERIFY(first != third);
        if (announced.isEmpty())
            QCOMPARE(first, path("faces/face(1).gif"));
        else
            QCOMPARE(QFileInfo(first).fileName(), saved);
        QCOMPARE(readFile(path("faces/face.gif")), QByteArray("an older face"));
        // Where "../x.gif" would land if the announced path were followed from the face folder.
        QVERIFY(!QFileInfo::exists(path("x.gif")));
        QVERIFY(!QFileInfo::exists(path("b.gif")));
    }

    void faceIsRecordedOnlyWhenComplete()
    {
        const QString db = path("user.db");
        {
            QSqlDatabase conn = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
            conn.setDatabaseName(db);
            QVERIFY(conn.open());
            QSqlQuery query(conn);
            QVERIFY(query.exec("CREATE TABLE vel_User_Face (Face_Guid varchar(50) PRIMARY KEY, "
                               "Face_Id varchar(255), File_Path varchar(255), Add_Time datetime)"));
            QVERIFY(query.exec("INSERT INTO vel_User_Face VALUES ('F', '', '', '')"));
        }
        m_files.server->addFile(QStringLiteral("f.gif"), sample(50000), QStringLiteral("F"));
        FileServer::Knobs knobs;
        // The server hangs up after 8192 of 50000 bytes. The row must keep its empty path and the
        // folder must stay empty, so the table never points to a partial picture.
        knobs.dropAfterBytes = 8192;
        m_files.server->setKnobs(knobs);
        expressionDownThread faces(Host, m_files.server->port());
        faces.siteId = Site;
        faces.faceFolder = path("faces");
        QDir().mkpath(path("faces"));
        faces.openRecorder = UserFaceStore::opener(db);
        faces.timeouts = quick();
        faces.download({"F"});
        QVERIFY(finishes(&faces));
        {
            QSqlQuery query(QSqlDatabase::database(QStringLiteral("check")));
            QVERIFY(query.exec("SELECT File_Path FROM vel_User_Face"));
            QVERIFY(query.next());
            QCOMPARE(query.value(0).toString(), QString());
        }
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
        QCOMPARE(entries("faces"), QStringList());
    }

    // A closed chat page takes its transfers down with it: they stop and
    // delete themselves; no running thread is destroyed.
    void ownerGoesFirst()
    {
        const QString id = m_files.server->addFile(QStringLiteral("big.bin"), sample(4 * 1024 * 1024));
        FileServer::Knobs knobs;
        // 4 MiB is 512 blocks, which at 5 ms each take over two seconds, so both downloads are
        // still running when the owner is deleted.
        knobs.blockDelayMsecs = 5;
        m_files.server->setKnobs(knobs);
        auto *owner = new QObject;
        // Created with new because the objects are to delete themselves; on the stack they would
        // be destroyed twice. A QPointer turns null when its object is gone, which is how the test
        // sees it.
        QPointer<FileSocketForChat> chat = new FileSocketForChat(QStringLiteral("T"), Host, m_files.server->port(), owner);
        chat->siteId = Site;
        chat->download(id, QStringLiteral("big.bin"), path("big.bin"), false, true);
        QPointer<FileSocketThreadForDownload> fetch = new FileSocketThreadForDownload(Host, m_files.server->port(), owner);
        fetch->siteId = Site;
        fetch->download(id, path("big2.bin"));
        // Never started, so it has no running thread to stop, yet it must disappear with the owner
        // just the same.
        QPointer<FileSocketThreadForDownload> idle = new FileSocketThreadForDownload(Host, m_files.server->port(), owner);
        QTRY_VERIFY(chat->doneBytes > 0 && fetch->doneBytes > 0);
        delete owner;
        QTRY_VERIFY(chat.isNull() && fetch.isNull() && idle.isNull());
        // An empty relative path means the test folder itself: neither download may leave a target
        // or a temporary file there.
        QCOMPARE(entries(QString()), QStringList());
    }

private:
    QString path(const QString &relative) const { return m_files.dir->filePath(relative); }
    QStringList entries(const QString &relative) const
    {
        // Sorted by name, so the result can be compared with a fixed list. A folder that does not
        // exist also gives an empty list, so a check for emptiness does not prove that the folder
        // is there.
        return QDir(path(relative)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }

    LoopbackFileServer m_files;
};

// Sets up a QCoreApplication, whose event loop the server needs, without asking for a display. The
// moc file has to be included after the class, because a Q_OBJECT class declared in a .cpp file
// gets its meta-object code from there.
QTEST_GUILESS_MAIN(TestFileTransfer)
#include "tst_filetransfer.moc"
