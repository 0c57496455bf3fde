// The bulk message's attachment threads against the test server's file
// endpoint: whole batches, resume, refusals, disorderly data and hostile
// names. The server lives on this thread's event loop; the threads block on
// theirs.
#include "Chat/Bulk/partialdownloads.h"
#include "Chat/Bulk/recvbulkmessagethread.h"
#include "Chat/Bulk/sendbulkmessagethread.h"
#include "fileserver.h"
#include "support/loopbackfileserver.h"
#include "support/fileserveroverride.h"
#include "support/testfiles.h"
#include "support/testtime.h"
#include "support/threadspy.h"

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QString Site = QStringLiteral("S10001");
const QString Host = QStringLiteral("127.0.0.1");

// The i / 251 term breaks the 256-byte period of i * 31: two bytes 8192 apart differ by 32 or 33,
// so a block written at the wrong offset shows up in a comparison. Each step of the seed shifts
// every byte by 7.
QByteArray sample(qint64 size, int seed)
{
    // May stay uninitialized because the loop below writes each byte; size 0 gives an empty array.
    QByteArray data(int(size), Qt::Uninitialized);
    for (int i = 0; i < data.size(); ++i)
        data[i] = char((i * 31 + i / 251 + seed * 7) & 0xff);
    return data;
}

// Lets large contents be compared as 32 hex characters, so a failed comparison prints something
// readable.
QByteArray digest(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
}

// Short waits, so that the rows with a silent server end soon. The values are given by position: a
// change in the field order of FileTransferTimeouts would reassign them without a compile error.
FileTransferTimeouts quick()
{
    return FileTransferTimeouts{scaledMsecs(3000), scaledMsecs(600), scaledMsecs(600), scaledMsecs(600)};
}

// Per mille values must rise and end at 1000.
void checkProgress(const QList<QVariantList> &reports)
{
    // A failed check returns from this function only. The test is marked failed, but the caller
    // runs on, so the call belongs at the end of a test.
    QVERIFY(!reports.isEmpty());
    uint last = 0;
    for (const QVariantList &report : reports) {
        // Strictly greater, starting from 0: a report of 0 fails, and so does the same value sent
        // twice, such as 250 after 250.
        QVERIFY(report.at(0).toUInt() > last);
        last = report.at(0).toUInt();
    }
    QCOMPARE(last, 1000u);
}

// Builds one download request. The size is what the requester claims; the file's real size is
// whatever the test gave the server under the same id.
struct_DownInfo attachment(const QString &id, const QString &name, quint64 size)
{
    struct_DownInfo info;
    // Another server than the login's: it must never be asked.
    info.ip = QStringLiteral("192.0.2.1");
    // The port is as unusable as the address. A thread that took its target from here instead of
    // from its constructor could not fetch anything, and the download tests would fail.
    info.port = 1;
    info.fileId = id;
    info.fileName = name;
    info.size = size;
    return info;
}

} // namespace

class TestBulkThreads : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before every test function and again for each data row, so no row sees
    // files, knobs or listed partial downloads of another. A failure here keeps the row's test
    // from running.
    void init()
    {
        const QString error = m_files.start(Site);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(QDir().mkpath(folder()));
        // The list path is static state of PartialDownloads, so it is pointed into the test
        // directory to keep the runs away from a real list.
        PartialDownloads::setListPath(path("partial-downloads"));
    }

    // Runs after a failed test as well. The threads are locals of the tests and are gone by then,
    // so none is still talking to the server when it stops.
    void cleanup()
    {
        PartialDownloads::setListPath(QString());
        m_files.stop();
    }

    // A slow file server does not fail a whole bulk send: the upload waits
    // for the connection as long as for any answer; downloads, which the
    // user starts again, wait the short while.
    void connectionWaits()
    {
        // Neither thread is started, so port 1 is never contacted; only the values a new object
        // carries are read.
        const SendBulkMessageThread up(Host, 1, Site);
        const RecvBulkMessageThread down(Host, 1, Site);
        QCOMPARE(up.m_timeouts.connectMsecs, 30000);
        QCOMPARE(up.m_timeouts.connectMsecs, up.m_timeouts.replyMsecs);
        QCOMPARE(down.m_timeouts.connectMsecs, 3000);
    }

    // Partial files are listed while written and only then; the list names
    // what the next start removes, and nothing else goes.
    void partialFilesListedWhileWritten()
    {
        const QByteArray data = sample(40 * 8192, 5);
        m_files.server->addFile(QStringLiteral("big.bin"), data, QStringLiteral("ID-BIG"));
        FileServer::Knobs slow;
        // The delay per block keeps the transfer open long enough for the polling below to see the
        // partial file while it is being written.
        slow.blockDelayMsecs = 20;
        m_files.server->setKnobs(slow);
        auto down = downloader();
        down->download({attachment("ID-BIG", "big.bin", data.size())}, folder());
        const QString partial = folder() + QStringLiteral("/big.bin.tmp");
        // Polls with the event loop running, which the server on this thread needs to send its
        // blocks. The partial file carries the full target name plus .tmp and is listed by its
        // absolute path.
        QTRY_COMPARE(PartialDownloads::listed(), QStringList{partial});
        QVERIFY(QFileInfo(partial).isFile());
        // A plain QThread::wait() here would block the event loop the server answers from, and the
        // transfer could not finish.
        QVERIFY(joinThread(down.get()));
        QCOMPARE(readFile(folder() + "/big.bin"), data);
        QVERIFY(PartialDownloads::listed().isEmpty());

        // What a run that died left: its partial file listed, beside a
        // user's file of a like name, a listed name not of ours and a folder.
        writeFile(partial, "partial");
        writeFile(folder() + "/mine.tmp", "the user's");
        writeFile(folder() + "/notes.txt", "the user's");
        QVERIFY(QDir().mkpath(folder() + "/dir.tmp"));
        // Written by hand to stand in for an earlier process: one path per line, in UTF-8.
        QFile list(PartialDownloads::listPath());
        QVERIFY(list.open(QIODevice::WriteOnly));
        // Only the first of the four lines qualifies. notes.txt lacks the .tmp ending, dir.tmp is
        // a folder and relative.tmp is not an absolute path. mine.tmp has the right ending but is
        // not listed.
        list.write((partial + "\n" + folder() + "/notes.txt\n" + folder() + "/dir.tmp\nrelative.tmp\n").toUtf8());
        list.close();
        // The result counts the files removed, not the lines read. The list is empty afterwards,
        // so refused entries are dropped as well and not tried again at the next start.
        QCOMPARE(PartialDownloads::sweep(), 1);
        QVERIFY(!QFileInfo::exists(partial));
        QVERIFY(QFileInfo::exists(folder() + "/mine.tmp"));
        QVERIFY(QFileInfo::exists(folder() + "/notes.txt"));
        QVERIFY(QFileInfo::exists(folder() + "/dir.tmp"));
        QVERIFY(PartialDownloads::listed().isEmpty());
    }

    void uploadBatch_data()
    {
        // The size is that of the first item; the test makes the other three 1, 2 and 3 bytes
        // longer.
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("chunk");
        QTest::newRow("empty") << qint64(0) << 8192;
        QTest::newRow("1 B") << qint64(1) << 8192;
        // With the longer items this row covers 8190, 8191, 8192 and 8193 bytes, so it has both a
        // file that exactly fills a chunk and one that spills a single byte into the next.
        QTest::newRow("one chunk") << qint64(8190) << 8192;
        QTest::newRow("chunk + 1") << qint64(8193) << 8192;
        // 100000 bytes are exactly 100 chunks of 1000; the second item then needs a 101st chunk
        // for one byte.
        QTest::newRow("small chunks") << qint64(100000) << 1000;
        // 384 full chunks of 8192 and a rest of 17 bytes.
        QTest::newRow("3 MiB") << qint64(3 * 1024 * 1024 + 17) << 8192;
    }

    // Two pictures and two files reach the server whole, under their own
    // guids and their whole names.
    void uploadBatch()
    {
        QFETCH(qint64, size);
        QFETCH(int, chunk);
        // Sizes apart, so that no item is the same content as another.
        const QList<QByteArray> data{sample(size, 1), sample(size + 1, 2), sample(size + 2, 3), sample(size + 3, 4)};
        // Only the two files go to disk. The pictures travel as bytes inside m_images, and p1.png
        // and p2.jpg are never created here.
        writeFile(path("out/report.final.pdf"), data.at(2));
        writeFile(path("out/b"), data.at(3));

        auto up = uploader();
        up->m_chunkSize = chunk;
        up->m_images = {{path("p1.png"), QStringLiteral("PIC-1.png"), QStringLiteral("PIC-1"), data.at(0)},
                        {path("p2.jpg"), QStringLiteral("PIC-2.jpg"), QStringLiteral("PIC-2"), data.at(1)}};
        up->m_filePaths = QStringList{path("out/report.final.pdf"), path("out/b")};
        // Paired with m_filePaths by index, so both lists need the same length and order.
        up->m_fileGuids = QStringList{"FILE-1", "FILE-2"};
        // Set before upload(), since the progress reports measure the bytes sent against this
        // total.
        up->m_totalSize = up->getTotalsize();
        // The four items are size, size + 1, size + 2 and size + 3, so the row "empty" still has 6
        // bytes to send.
        QCOMPARE(up->m_totalSize, quint64(4 * size + 6));
        // Connected before the start, so that no early report is missed.
        ThreadSpy progress(up.get(), &SendBulkMessageThread::fileUploaded);
        up->upload();
        QVERIFY(joinThread(up.get()));

        QVERIFY2(up->m_success, qPrintable(up->m_error));
        const QStringList guids{"PIC-1", "PIC-2", "FILE-1", "FILE-2"};
        // The order is part of the check: pictures first, then files, each in the order given.
        QCOMPARE(up->m_uploadedGuids, guids);
        for (int i = 0; i < guids.size(); ++i)
            QCOMPARE(digest(m_files.server->fileData(guids.at(i))), digest(data.at(i)));
        QCOMPARE(m_files.server->file("PIC-1")->name, QStringLiteral("PIC-1.png"));
        // The part between the two dots must survive: the name is not cut at the first or the last
        // dot.
        QCOMPARE(m_files.server->file("FILE-1")->name, QStringLiteral("report.final.pdf"));
        QCOMPARE(up->m_sentSize, up->m_totalSize);
        checkProgress(progress);
    }

    // What the server holds already, whole or in part, is not sent again;
    // a second run of the same object offers nothing at all.
    void uploadSkipsWhatServerHolds()
    {
        const QByteArray held = sample(5000, 1);
        const QByteArray partial = sample(40000, 2);
        const QByteArray fresh = sample(3000, 3);
        // Stored under another name and without an id, so the picture PIC-H can be recognised only
        // by its content.
        m_files.server->addFile(QStringLiteral("old.png"), held);
        // 16400 is 2 * 8192 + 16, so the upload has to resume inside a chunk and not at a chunk
        // border.
        m_files.server->addPartialFile(QStringLiteral("r.bin"), partial, 16400, QStringLiteral("RES-1"));
        writeFile(path("out/r.bin"), partial);
        writeFile(path("out/new.txt"), fresh);

        auto up = uploader();
        up->m_images = {{QString(), QStringLiteral("PIC-H.png"), QStringLiteral("PIC-H"), held}};
        up->m_filePaths = QStringList{path("out/r.bin"), path("out/new.txt")};
        up->m_fileGuids = QStringList{"RES-1", "NEW-1"};
        up->m_totalSize = up->getTotalsize();
        up->upload();
        QVERIFY(joinThread(up.get()));
        QVERIFY2(up->m_success, qPrintable(up->m_error));
        // An item the server already held counts as uploaded and is reported under the guid of
        // this send.
        QCOMPARE(up->m_uploadedGuids, (QStringList{"PIC-H", "RES-1", "NEW-1"}));
        // 40000 - 16400 + 3000 = 26600 bytes. Neither the 5000 bytes of the held picture nor the
        // first part of r.bin is counted as sent.
        QCOMPARE(up->m_sentSize, quint64(partial.size() - 16400 + fresh.size()));
        QCOMPARE(m_files.server->fileData("RES-1"), partial);
        QCOMPARE(m_files.server->fileData("NEW-1"), fresh);

        // Any offer now would be refused.
        FileServer::Knobs knobs;
        knobs.refuseUploadCode = 500;
        m_files.server->setKnobs(knobs);
        // Items listed as uploaded by the first run no longer count towards the total.
        QCOMPARE(up->getTotalsize(), quint64(0));
        up->m_totalSize = 0;
        ThreadSpy progress(up.get(), &SendBulkMessageThread::fileUploaded);
        up->upload();
        QVERIFY(joinThread(up.get()));
        QVERIFY2(up->m_success, qPrintable(up->m_error));
        // The first run left 26600 here, so each run has to start its count again from 0.
        QCOMPARE(up->m_sentSize, quint64(0));
        // With a total of 0 there is no per mille value to report, not even a final 1000.
        QVERIFY(progress.isEmpty());
    }

    void uploadFailure_data()
    {
        QTest::addColumn<QString>("fault");
        // Tells whether the run got past a.bin to b.bin. It is true for "damaged" too: there the
        // exchange itself completes and only the result is rejected, so the next file still gets
        // its turn.
        QTest::addColumn<bool>("secondStored");
        QTest::newRow("refused") << "refuse" << false;
        QTest::newRow("server cancels") << "cancel" << false;
        QTest::newRow("offset past the end") << "offset" << false;
        QTest::newRow("silence") << "silent" << false;
        QTest::newRow("no connection") << "port" << false;
        QTest::newRow("stored damaged") << "damaged" << true;
        QTest::newRow("missing file") << "missing" << true;
        QTest::newRow("folder") << "folder" << true;
    }

    // The run fails unless every item was stored; a fault of the exchange
    // stops it, an unreadable file only leaves that file out.
    void uploadFailure()
    {
        QFETCH(QString, fault);
        QFETCH(bool, secondStored);
        const QByteArray second = sample(5000, 2);
        // "folder" puts a directory where the file should be and "missing" leaves the path empty;
        // the other rows get a readable file of 40000 bytes.
        if (fault == "folder")
            QVERIFY(QDir().mkpath(path("out/a.bin")));
        else if (fault != "missing")
            writeFile(path("out/a.bin"), sample(40000, 1));
        writeFile(path("out/b.bin"), second);
        if (fault == "damaged") {
            // The held part differs from the file: the server's digest will not match.
            m_files.server->addPartialFile(QStringLiteral("a.bin"), sample(40000, 1), 16400, QStringLiteral("FILE-A"));
            // The length stays 16400, so the server still offers the same resume offset and only
            // the digest can reveal the difference.
            writeFile(m_files.server->file("FILE-A")->path, QByteArray(16400, 'x'));
        }
        FileServer::Knobs knobs;
        knobs.refuseUploadCode = fault == "refuse" ? 512 : 0;
        // -1 leaves a knob off, as 0 is a meaningful byte count or offset. 10000 falls within the
        // 40000 bytes of a.bin.
        knobs.cancelAfterBytes = fault == "cancel" ? 10000 : -1;
        // One more than the 40000 bytes of a.bin, the smallest offset that lies past its end.
        knobs.acceptOffset = fault == "offset" ? 40001 : -1;
        knobs.silent = fault == "silent";
        m_files.server->setKnobs(knobs);

        SendBulkMessageThread up(Host, fault == "port" ? refusingPort() : m_files.server->port(), Site);
        up.m_timeouts = quick();
        up.m_filePaths = QStringList{path("out/a.bin"), path("out/b.bin")};
        up.m_fileGuids = QStringList{"FILE-A", "FILE-B"};
        up.upload();
        QVERIFY(joinThread(&up));
        QVERIFY(!up.m_success);
        QVERIFY(!up.m_error.isEmpty());
        QCOMPARE(up.m_uploadedGuids.contains("FILE-A"), false);
        QCOMPARE(up.m_uploadedGuids.contains("FILE-B"), secondStored);
        // Compares two booleans, so one line covers both outcomes: b.bin stored whole, or not
        // stored as such.
        QCOMPARE(m_files.server->fileData("FILE-B") == second, secondStored);
    }

    void downloadBatch_data()
    {
        // The script travels as an int, which Qt Test can hold in a column without the enum being
        // registered as a metatype; the test casts it back.
        QTest::addColumn<int>("script");
        QTest::newRow("in order") << int(FileServer::DataScript::InOrder);
        QTest::newRow("reversed") << int(FileServer::DataScript::Reversed);
        QTest::newRow("duplicates") << int(FileServer::DataScript::WithDuplicates);
        QTest::newRow("gap") << int(FileServer::DataScript::WithGap);
    }

    // Every attachment lands whole inside the folder under its base name;
    // a name taken already gets a free one.
    void downloadBatch()
    {
        QFETCH(int, script);
        FileServer::Knobs knobs;
        knobs.dataScript = FileServer::DataScript(script);
        m_files.server->setKnobs(knobs);
        const QByteArray a = sample(20000, 1);
        // 24577 bytes: three blocks of 8192 and one byte more, whereas c fits into a single small
        // block.
        const QByteArray b = sample(3 * 8192 + 1, 2);
        const QByteArray c = sample(5, 3);
        m_files.server->addFile(QStringLiteral("a.txt"), a, QStringLiteral("ID-A"));
        m_files.server->addFile(QStringLiteral("b.bin"), b, QStringLiteral("ID-B"));
        // Same name as ID-A but other content, so mixing up the two or overwriting the first is
        // noticed.
        m_files.server->addFile(QStringLiteral("a.txt"), c, QStringLiteral("ID-C"));

        auto down = downloader();
        ThreadSpy done(down.get(), &RecvBulkMessageThread::down);
        ThreadSpy errors(down.get(), &RecvBulkMessageThread::error);
        ThreadSpy progress(down.get(), &RecvBulkMessageThread::fileUploaded);
        // ID-B's name tries to climb two folders up. The folder is passed with a trailing slash
        // here and without one in other tests; the reported paths must have a single slash either
        // way.
        down->download({attachment("ID-A", "a.txt", a.size()), attachment("ID-B", "../../b.bin", b.size()),
                        attachment("ID-C", "a.txt", c.size())},
                       folder() + "/");
        QVERIFY(joinThread(down.get()));

        QVERIFY(errors.isEmpty());
        // One report per file, in request order, with the path really used. For ID-C that is the
        // free name a(1).txt, not the name asked for.
        QCOMPARE(QList<QVariantList>(done), (QList<QVariantList>{{folder() + "/a.txt", "ID-A"},
                                            {folder() + "/b.bin", "ID-B"},
                                            {folder() + "/a(1).txt", "ID-C"}}));
        QCOMPARE(readFile(folder() + "/a.txt"), a);
        QCOMPARE(readFile(folder() + "/b.bin"), b);
        QCOMPARE(readFile(folder() + "/a(1).txt"), c);
        // init() puts the list of partial downloads into this directory as well, so the list file
        // must be gone once nothing is listed, not merely empty.
        QCOMPARE(QDir(m_files.dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"in"});
        // 20000 + 24577 + 5 = 44582 bytes; repeated or reordered blocks must not be counted twice.
        QCOMPARE(down->m_doneSize, down->m_totalSize);
        checkProgress(progress);
    }

    void downloadFailure_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("errors");
        // ID-X is never added to the server, so every run that gets as far as the second item
        // reports this error.
        const QString missing = QStringLiteral("Error code:404");
        QTest::newRow("missing file") << "" << QStringList{"a.txt", "b.txt"} << QStringList{missing};
        // Two errors: the description of ID-A fails, the run goes on to the absent ID-X, and b.txt
        // is still stored.
        QTest::newRow("information error")
            << "information" << QStringList{"b.txt"}
            << QStringList{"0x0276packet ferror = 513", missing};
        QTest::newRow("server cancels") << "cancel" << QStringList() << QStringList{"The service side to cancel."};
        // "*" accepts any text that is not empty, for faults whose wording the test does not fix.
        // The single entry also shows that the run stopped before ID-X.
        QTest::newRow("past the end") << "pastEnd" << QStringList() << QStringList{"*"};
        QTest::newRow("empty blocks") << "emptyBlocks" << QStringList() << QStringList{"*"};
        QTest::newRow("repeated blocks") << "repeatedBlocks" << QStringList() << QStringList{"*"};
        QTest::newRow("silence") << "silent" << QStringList() << QStringList{"*"};
        QTest::newRow("no connection") << "port" << QStringList() << QStringList{"*"};
    }

    // A refused file or a failed description goes on with the next item;
    // a fault of the data stops the run; no half file stays behind.
    void downloadFailure()
    {
        QFETCH(QString, fault);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, errors);
        m_files.server->addFile(QStringLiteral("a.txt"), sample(20000, 1), QStringLiteral("ID-A"));
        m_files.server->addFile(QStringLiteral("b.txt"), sample(300, 2), QStringLiteral("ID-B"));
        FileServer::Knobs knobs;
        if (fault == "information")
            knobs.failedInformationId = QStringLiteral("ID-A");
        // 1000 bytes are well inside the 20000 of a.txt, so the cancel arrives when part of the
        // file has been received.
        knobs.cancelAfterBytes = fault == "cancel" ? 1000 : -1;
        knobs.silent = fault == "silent";
        if (fault == "pastEnd")
            knobs.dataScript = FileServer::DataScript::PastEnd;
        else if (fault == "emptyBlocks")
            knobs.dataScript = FileServer::DataScript::EmptyBlocks;
        else if (fault == "repeatedBlocks")
            knobs.dataScript = FileServer::DataScript::RepeatedBlocks;
        m_files.server->setKnobs(knobs);

        RecvBulkMessageThread down(Host, fault == "port" ? refusingPort() : m_files.server->port(), Site);
        down.m_timeouts = quick();
        ThreadSpy failures(&down, &RecvBulkMessageThread::error);
        // The absent item sits between the two good ones, so b.txt arrives only if the run
        // continues after a refusal.
        down.download({attachment("ID-A", "a.txt", 20000), attachment("ID-X", "x.txt", 10),
                       attachment("ID-B", "b.txt", 300)},
                      folder());
        QVERIFY(joinThread(&down));

        // Checked first because the loop indexes both lists by the same i.
        QCOMPARE(failures.size(), errors.size());
        for (int i = 0; i < errors.size(); ++i) {
            QVERIFY(!failures.at(i).at(0).toString().isEmpty());
            if (errors.at(i) != "*")
                QCOMPARE(failures.at(i).at(1).toString(), errors.at(i));
            else
                QVERIFY(!failures.at(i).at(1).toString().isEmpty());
        }
        // The listing shows .tmp files too, so a partial file left behind fails the row just as a
        // missing or extra download does.
        QCOMPARE(QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), stored);
    }

    void downloadFolder_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<bool>("unpacked");
        QTest::newRow("plain") << QByteArray("sub/f.txt") << true;
        QTest::newRow("climbing") << QByteArray("../evil.txt") << false;
        QTest::newRow("absolute") << QByteArray("/tmp/evil.txt") << false;
    }

    // A folder's zip is checked entry by entry before anything is unpacked.
    void downloadFolder()
    {
        QFETCH(QByteArray, entry);
        QFETCH(bool, unpacked);
        const QString zipPath = path("made.zip");
        {
            // The inner scope closes the archive and releases its objects before the file is read
            // back below.
            QuaZip zip(zipPath);
            QVERIFY(zip.open(QuaZip::mdCreate));
            QuaZipFile file(&zip);
            // The entry name is written into the archive as given, climbing or absolute, which an
            // ordinary packing of a folder would not produce.
            QVERIFY(file.open(QIODevice::WriteOnly, QuaZipNewInfo(QString::fromLatin1(entry))));
            file.write("inside");
            file.close();
            zip.close();
        }
        const QByteArray data = readFile(zipPath);
        // Removed so that the last listing of this test finds nothing but the download folder.
        QFile::remove(zipPath);
        m_files.server->addFile(QStringLiteral("docs"), data, QStringLiteral("ID-D"));

        auto down = downloader();
        // Makes the thread treat the download as a zip and unpack it into a folder with the
        // attachment's name, here docs.
        down->m_folderMode = true;
        ThreadSpy done(down.get(), &RecvBulkMessageThread::down);
        ThreadSpy errors(down.get(), &RecvBulkMessageThread::error);
        down->download({attachment("ID-D", "docs", data.size())}, folder());
        QVERIFY(joinThread(down.get()));

        QCOMPARE(done.size(), unpacked ? 1 : 0);
        QCOMPARE(errors.size(), unpacked ? 0 : 1);
        // readFile() yields the text <missing> for a file that is not there, so the refused rows
        // can be compared in the same line.
        QCOMPARE(readFile(folder() + "/docs/sub/f.txt"), unpacked ? QByteArray("inside") : QByteArray("<missing>"));
        QCOMPARE(QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 unpacked ? QStringList{"docs"} : QStringList());
        // With the listing above this covers both places ../evil.txt could reach: beside docs in
        // the download folder, or beside the download folder itself.
        QCOMPARE(QDir(m_files.dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"in"});
    }

    void endsWithOwner_data()
    {
        QTest::addColumn<bool>("uploading");
        QTest::newRow("upload") << true;
        QTest::newRow("download") << false;
    }

    // The page closes while the server says nothing: the thread stops at
    // once instead of holding the page's end for its reply wait.
    void endsWithOwner()
    {
        QFETCH(bool, uploading);
        FileServer::Knobs knobs;
        knobs.silent = true;
        m_files.server->setKnobs(knobs);
        m_files.server->addFile(QStringLiteral("a.txt"), sample(100, 1), QStringLiteral("ID-A"));
        writeFile(path("out/a.bin"), sample(100, 1));
        auto owner = std::make_unique<QObject>();
        QThread *thread = nullptr;
        if (uploading) {
            // Created with new and a parent: the owner deletes the thread, which is what this test
            // is about. The timeouts keep their defaults, so an upload would wait 30 seconds for a
            // reply.
            auto *up = new SendBulkMessageThread(Host, m_files.server->port(), Site, owner.get());
            up->m_filePaths = QStringList{path("out/a.bin")};
            up->m_fileGuids = QStringList{"FILE-A"};
            up->upload();
            thread = up;
        } else {
            auto *down = new RecvBulkMessageThread(Host, m_files.server->port(), Site, owner.get());
            down->download({attachment("ID-A", "a.txt", 100)}, folder());
            thread = down;
        }
        // Until the request is in: the thread then waits for the answer.
        QTRY_VERIFY(m_files.server->silentBytesRead() > 0);
        // Shows that the thread is still waiting; had it already ended, the checks below would
        // pass without testing anything.
        QVERIFY(thread->isRunning());
        // Ended by the owner's end, not by its reply wait running out.
        const int expired = FileServerLink::expiredWaits();
        // Deletes the thread as a child of the owner, so thread dangles from here on. Qt aborts
        // the program when a running QThread is destroyed, so the thread has to be stopped and
        // finished within this call.
        owner.reset();
        QCOMPARE(FileServerLink::expiredWaits(), expired);
        QCOMPARE(QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

private:
    QString path(const QString &name) const { return m_files.dir->filePath(name); }
    // Has no trailing slash; callers that append a name add the slash themselves.
    QString folder() const { return m_files.dir->filePath(QStringLiteral("in")); }

    // The port is read at the time of the call, so this works only after init() has started the
    // server. Tests that need a refusing port or an owner build the thread themselves.
    std::unique_ptr<SendBulkMessageThread> uploader()
    {
        auto thread = std::make_unique<SendBulkMessageThread>(Host, m_files.server->port(), Site);
        thread->m_timeouts = quick();
        return thread;
    }

    std::unique_ptr<RecvBulkMessageThread> downloader()
    {
        auto thread = std::make_unique<RecvBulkMessageThread>(Host, m_files.server->port(), Site);
        thread->m_timeouts = quick();
        return thread;
    }

    // One object for all tests, started by init() and stopped by cleanup() around each row.
    LoopbackFileServer m_files;
};

// Gives the tests a QCoreApplication, whose event loop serves the file server, without needing a
// display.
QTEST_GUILESS_MAIN(TestBulkThreads)
#include "tst_bulkthreads.moc"
