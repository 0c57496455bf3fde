// Transfers against a file server that is out to harm: blocks that bring
// nothing new or a byte at a time, an upload said to be stored before it was
// sent, folders that unpack to far more than they weigh, files larger than
// the disk; and what lands where the user saves keeps the user's modes.
#include "Network/privatefiles.h"
#include "Network/filesocketforchat.h"
#include "Network/filesocketthreadfordownload.h"
#include "Network/filesocketthreadforupload.h"
#include "Network/imagesocketthreadforupload.h"
#include "Network/transferpaths.h"
#include "fileserver.h"
#include "support/loopbackfileserver.h"
#include "support/steppedtransferclock.h"

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <QDir>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <memory>

namespace {

const QString Site = QStringLiteral("S10001");
const QString Host = QStringLiteral("127.0.0.1");

bool finishes(QThread *thread, int msecs = 20000)
{
    if (thread->isFinished())
        return true;
    QSignalSpy spy(thread, &QThread::finished);
    return spy.wait(msecs) || thread->isFinished();
}

// A zip of one entry of zeros, about 1000:1; its announced size is patched to
// announced unless that is -1.
QByteArray zeroZip(const QString &path, qint64 zeros, qint64 announced = -1)
{
    {
        QuaZip zip(path);
        if (!zip.open(QuaZip::mdCreate))
            return QByteArray();
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(QStringLiteral("zeros.bin"))))
            return QByteArray();
        const QByteArray piece(1 << 20, '\0');
        for (qint64 left = zeros; left > 0; left -= piece.size())
            file.write(piece.constData(), qMin<qint64>(left, piece.size()));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray bytes = file.readAll();
    if (announced >= 0) {
        // The uncompressed size in the local header and in the directory.
        const int central = bytes.lastIndexOf("PK\x01\x02");
        for (int at : {22, central + 24})
            for (int i = 0; i < 4; ++i)
                bytes[at + i] = char((announced >> (8 * i)) & 0xff);
    }
    return bytes;
}

mode_t modeOf(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

} // namespace

class TestHostileTransfer : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        const QString error = m_files.start(Site);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void cleanup() { m_files.stop(); }

    void blocksThatBringNothingStall_data()
    {
        QTest::addColumn<int>("script");
        QTest::newRow("empty blocks") << int(FileServer::DataScript::EmptyBlocks);
        QTest::newRow("the same block again") << int(FileServer::DataScript::RepeatedBlocks);
    }

    // The server keeps talking but the file grows no further: the download
    // ends as a stall, once the (shortened) stall wait has passed, although
    // no single wait for data ever runs out.
    void blocksThatBringNothingStall()
    {
        QFETCH(int, script);
        const QString id = m_files.server->addFile(QStringLiteral("f.bin"), QByteArray(5 * 8192, 'f'));
        FileServer::Knobs knobs;
        knobs.dataScript = FileServer::DataScript(script);
        knobs.blockDelayMsecs = 2;
        m_files.server->setKnobs(knobs);
        FileTransferTimeouts timeouts;
        timeouts.replyMsecs = 5000;
        timeouts.stallMsecs = 300;
        const QString stallText = QStringLiteral("The file server did not answer in time");

        FileSocketForChat down(QStringLiteral("T"), Host, m_files.server->port());
        down.siteId = Site;
        down.timeouts = timeouts;
        down.download(id, QStringLiteral("f.bin"), path("f.bin"), false, false);
        QVERIFY(finishes(&down));
        QCOMPARE(down.transferState, int(FileSocketForChat::Failed));
        QCOMPARE(down.errorText, stallText);

        FileSocketThreadForDownload fetch(Host, m_files.server->port());
        fetch.siteId = Site;
        fetch.timeouts = timeouts;
        QSignalSpy failed(&fetch, &FileSocketThreadForDownload::error);
        fetch.download(id, path("g.bin"));
        QVERIFY(finishes(&fetch));
        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(1).toString(), stallText);
        // Both gave up while the server still talked, not once it fell silent
        // and the reply wait ran out.
        QVERIFY2(m_files.server->dataBlocksSent() < FileServer::LoopBlocks,
                 qPrintable(QString::number(m_files.server->dataBlocksSent())));
        QCOMPARE(entries(QString()), QStringList());
    }

    void blocksThatBringNothingEndWithinTheirBudget_data() { blocksThatBringNothingStall_data(); }

    // With no clock that moves, no wait can run out: what ends the download
    // is the count of blocks that brought nothing, a few more than the file
    // has blocks, however many the server would send.
    void blocksThatBringNothingEndWithinTheirBudget()
    {
        QFETCH(int, script);
        SteppedTransferClock clock;
        const qint64 size = 1 << 20;
        const QString id = m_files.server->addFile(QStringLiteral("f.bin"), QByteArray(int(size), 'f'));
        FileServer::Knobs knobs;
        knobs.dataScript = FileServer::DataScript(script);
        // One block a turn, so the count is what the client took in, not what
        // the server got ahead with.
        knobs.blockDelayMsecs = 1;
        m_files.server->setKnobs(knobs);
        // 64 and one for each of the file's 128 blocks, the first block, and
        // what the server sends before it hears the hang-up; it would send
        // 5000.
        const int most = 64 + 128 + 1 + 100;

        FileSocketForChat down(QStringLiteral("T"), Host, m_files.server->port());
        down.siteId = Site;
        down.download(id, QStringLiteral("f.bin"), path("f.bin"), false, false);
        QVERIFY(finishes(&down));
        QCOMPARE(down.transferState, int(FileSocketForChat::Failed));
        QCOMPARE(down.errorText, QStringLiteral("The file server did not answer in time"));
        const int first = m_files.server->dataBlocksSent();
        QVERIFY2(first <= most, qPrintable(QString::number(first)));

        FileSocketThreadForDownload fetch(Host, m_files.server->port());
        fetch.siteId = Site;
        QSignalSpy failed(&fetch, &FileSocketThreadForDownload::error);
        fetch.download(id, path("g.bin"));
        QVERIFY(finishes(&fetch));
        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(1).toString(), QStringLiteral("The file server did not answer in time"));
        QVERIFY2(m_files.server->dataBlocksSent() - first <= most, qPrintable(QString::number(m_files.server->dataBlocksSent() - first)));
        QCOMPARE(entries(QString()), QStringList());
    }

    // One new byte every 20 s restarted the 30 s wait for ever. The file
    // must grow by a good deal within each wait, so two steps of 20 s end
    // both kinds of download, in whatever order the byte and the step land.
    void trickleCannotHoldADownloadOpen()
    {
        SteppedTransferClock clock;
        const QString id = m_files.server->addFile(QStringLiteral("f.bin"), QByteArray(5 * 8192, 'f'));
        FileServer::Knobs knobs;
        knobs.dataScript = FileServer::DataScript::Trickle;
        m_files.server->setKnobs(knobs);
        const auto trickleTwice = [this, &clock](int before) {
            // The first block has gone: the download waits for data.
            QTRY_COMPARE(m_files.server->dataBlocksSent(), before + 1);
            for (int step = 0; step < 2; ++step) {
                clock.advance(20000);
                m_files.server->trickle();
            }
        };

        FileSocketForChat down(QStringLiteral("T"), Host, m_files.server->port());
        down.siteId = Site;
        down.download(id, QStringLiteral("f.bin"), path("f.bin"), false, false);
        trickleTwice(0);
        QVERIFY(finishes(&down));
        QCOMPARE(down.transferState, int(FileSocketForChat::Failed));
        QCOMPARE(down.errorText, QStringLiteral("The file server did not answer in time"));

        FileSocketThreadForDownload fetch(Host, m_files.server->port());
        fetch.siteId = Site;
        QSignalSpy failed(&fetch, &FileSocketThreadForDownload::error);
        const int sent = m_files.server->dataBlocksSent();
        fetch.download(id, path("g.bin"));
        trickleTwice(sent);
        QVERIFY(finishes(&fetch));
        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(1).toString(), QStringLiteral("The file server did not answer in time"));
        QCOMPARE(entries(QString()), QStringList());
    }

    // "Stored" after the first chunk, while most of the file has not left:
    // no upload thread takes that for the result. The server reads no more,
    // so the file (larger than what the system queues) cannot all leave.
    void storedBeforeTheLastChunkIsNoResult()
    {
        const QByteArray data(16 << 20, 'u');
        QFile file(path("u.bin"));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(data) == data.size());
        file.close();
        FileServer::Knobs knobs;
        knobs.doneAfterFirstChunk = true;
        m_files.server->setKnobs(knobs);

        FileSocketForChat chat(QStringLiteral("T"), Host, m_files.server->port());
        chat.siteId = Site;
        chat.upload(path("u.bin"), QStringLiteral("u.bin"), QStringLiteral("MINE"), false);
        QVERIFY(finishes(&chat));
        QCOMPARE(chat.transferState, int(FileSocketForChat::Failed));
        QCOMPARE(chat.errorText, QStringLiteral("Unknow error"));
        QVERIFY(chat.doneBytes < quint64(data.size()));

        FileSocketThreadForUpLoad up(Host, m_files.server->port());
        up.siteId = Site;
        QSignalSpy failed(&up, &FileSocketThreadForUpLoad::error);
        QSignalSpy stored(&up, &FileSocketThreadForUpLoad::down);
        up.upload(path("u.bin"));
        QVERIFY(finishes(&up));
        QCOMPARE(up.state, int(FileSocketThreadForUpLoad::Failed));
        QCOMPARE(stored.count(), 0);
        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(1).toString(), QStringLiteral("Unknow error"));

        ImageSocketThreadForUpLoad pictures(Host, m_files.server->port());
        pictures.siteId = Site;
        ImageInfo picture;
        picture.fileName = QStringLiteral("p.png");
        picture.fileId = QStringLiteral("P1");
        picture.data = data;
        pictures.upload({picture});
        QVERIFY(finishes(&pictures));
        QVERIFY(pictures.uploadedIndexes.isEmpty());
    }

    void zipBombFolders_data()
    {
        QTest::addColumn<qint64>("announced");
        QTest::addColumn<QString>("text");
        QTest::newRow("expands too much")
            << qint64(-1) << "The folder could not be unpacked: the archive expands too much";
        QTest::newRow("announces less than it holds")
            << qint64(4096) << "The folder could not be unpacked: the archive is damaged or unsafe";
    }

    // A received folder whose zip would fill the disk is refused with its
    // reason; nothing of it stays, beside the target or inside it.
    void zipBombFolders()
    {
        QFETCH(qint64, announced);
        QFETCH(QString, text);
        const QByteArray bomb =
            zeroZip(path("bomb.zip"), TransferPaths::ExpansionFloor + (1 << 20), announced);
        QVERIFY(!bomb.isEmpty() && bomb.size() < 1 << 20);
        QFile::remove(path("bomb.zip"));
        const QString id = m_files.server->addFile(QStringLiteral("bomb"), bomb);
        QDir().mkpath(path("recv"));

        FileSocketForChat down(QStringLiteral("T"), Host, m_files.server->port());
        down.siteId = Site;
        down.download(id, QStringLiteral("bomb"), path("recv/bomb"), true, false);
        QVERIFY(finishes(&down));
        QCOMPARE(down.transferState, int(FileSocketForChat::Failed));
        QCOMPARE(down.errorText, text);
        QCOMPARE(entries("recv"), QStringList());

        FileSocketThreadForDownload fetch(Host, m_files.server->port());
        fetch.siteId = Site;
        fetch.isFolder = true;
        QSignalSpy failed(&fetch, &FileSocketThreadForDownload::error);
        fetch.download(id, path("recv/bomb"));
        QVERIFY(finishes(&fetch));
        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(1).toString(), text);
        QCOMPARE(entries("recv"), QStringList());
    }

    // A file larger than the free space is refused before its first byte,
    // saying so, instead of failing somewhere in the middle.
    void fileLargerThanTheDisk()
    {
        const QString id = m_files.server->addFile(QStringLiteral("f.bin"), QByteArray(20000, 'x'));
        FileServer::Knobs knobs;
        knobs.announcedSize = QStringLiteral("4000000000000000"); // 4 PB
        m_files.server->setKnobs(knobs);
        const QString text = QStringLiteral("There is not enough disk space");

        FileSocketForChat down(QStringLiteral("T"), Host, m_files.server->port());
        down.siteId = Site;
        down.download(id, QStringLiteral("f.bin"), path("f.bin"), false, false);
        QVERIFY(finishes(&down));
        QCOMPARE(down.errorText, text);
        QCOMPARE(down.transferState, int(FileSocketForChat::Failed));

        FileSocketThreadForDownload fetch(Host, m_files.server->port());
        fetch.siteId = Site;
        QSignalSpy failed(&fetch, &FileSocketThreadForDownload::error);
        fetch.download(id, path("g.bin"));
        QVERIFY(finishes(&fetch));
        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(1).toString(), text);
        QCOMPARE(entries(QString()), QStringList());
    }

    // The process runs owner-only, but a file or folder the user saves from a
    // chat follows the umask the user started with; the program's own
    // downloads stay owner-only.
    void savedFilesFollowTheUsersUmask()
    {
        const mode_t before = ::umask(022);
        const auto restore = qScopeGuard([before] { ::umask(before); });
        PrivateFiles::restrictProcess();

        const QString fileId = m_files.server->addFile(QStringLiteral("f.bin"), QByteArray(10000, 'f'));
        FileSocketForChat down(QStringLiteral("T"), Host, m_files.server->port());
        down.siteId = Site;
        down.download(fileId, QStringLiteral("f.bin"), path("f.bin"), false, false);
        QVERIFY(finishes(&down));
        QCOMPARE(down.transferState, int(FileSocketForChat::Done));
        QCOMPARE(modeOf(path("f.bin")), mode_t(0644));

        QByteArray zip;
        {
            const QString zipPath = path("folder.zip");
            QuaZip archive(zipPath);
            QVERIFY(archive.open(QuaZip::mdCreate));
            for (const char *name : {"sub/", "sub/a.txt"}) {
                QuaZipFile entry(&archive);
                QVERIFY(entry.open(QIODevice::WriteOnly, QuaZipNewInfo(QString::fromLatin1(name))));
                entry.write(QByteArray(name).endsWith('/') ? QByteArray() : QByteArray("a"));
            }
            archive.close();
            QFile file(zipPath);
            QVERIFY(file.open(QIODevice::ReadOnly));
            zip = file.readAll();
            file.remove();
        }
        const QString folderId = m_files.server->addFile(QStringLiteral("folder"), zip);
        FileSocketForChat folder(QStringLiteral("T"), Host, m_files.server->port());
        folder.siteId = Site;
        folder.download(folderId, QStringLiteral("folder"), path("folder"), true, false);
        QVERIFY(finishes(&folder));
        QCOMPARE(folder.transferState, int(FileSocketForChat::Done));
        QCOMPARE(modeOf(path("folder")), mode_t(0755));
        QCOMPARE(modeOf(path("folder/sub")), mode_t(0755));
        QCOMPARE(modeOf(path("folder/sub/a.txt")), mode_t(0644));

        // Unpacked into a folder the user has: what was there keeps its modes.
        QDir().mkpath(path("mine"));
        QFile own(path("mine/own.txt"));
        QVERIFY(own.open(QIODevice::WriteOnly));
        own.close();
        QCOMPARE(modeOf(path("mine/own.txt")), mode_t(0600));
        FileSocketForChat merged(QStringLiteral("T"), Host, m_files.server->port());
        merged.siteId = Site;
        merged.download(folderId, QStringLiteral("folder"), path("mine"), true, false);
        QVERIFY(finishes(&merged));
        QCOMPARE(merged.transferState, int(FileSocketForChat::Done));
        QCOMPARE(modeOf(path("mine/sub/a.txt")), mode_t(0644));
        QCOMPARE(modeOf(path("mine/own.txt")), mode_t(0600));
        QCOMPARE(modeOf(path("mine")), mode_t(0700));

        FileSocketThreadForDownload fetch(Host, m_files.server->port());
        fetch.siteId = Site;
        fetch.download(fileId, path("cache.bin"));
        QVERIFY(finishes(&fetch));
        QCOMPARE(fetch.state, int(FileSocketThreadForDownload::Done));
        QCOMPARE(modeOf(path("cache.bin")), mode_t(0600));
    }

private:
    QString path(const QString &relative) const { return m_files.dir->filePath(relative); }
    QStringList entries(const QString &relative) const
    {
        return QDir(path(relative)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }

    LoopbackFileServer m_files;
};

QTEST_GUILESS_MAIN(TestHostileTransfer)
#include "tst_hostiletransfer.moc"
