// A download over a loopback connection whose server answers with the
// input: file information, then data blocks. Nothing is left at the target
// unless the whole file came, and then it has exactly the announced size.
#include "fuzzsupport.h"
#include "loopbackpeer.h"

#include "Network/filedownload.h"
#include "Network/fileserverlink.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    Fuzz::ensureApplication();
    // Never destroyed: its thread serves until the process ends.
    static Fuzz::LoopbackPeer &server = *new Fuzz::LoopbackPeer;

    // Two bytes of size the message announced (the information must agree),
    // one of flags, then what the server sends.
    const qint64 announced = (qint64(data[0]) << 8) | data[1];
    const bool folder = data[2] & 1;
    server.answerNext(Fuzz::bytes(data + 3, size - 3));

    static QTemporaryDir root;
    const QString target = root.filePath(QStringLiteral("received"));
    {
        const std::atomic<bool> cancel{false};
        FileTransferTimeouts timeouts;
        timeouts.connectMsecs = 2000;
        timeouts.replyMsecs = 2000;
        timeouts.stallMsecs = 2000;
        FileServerLink link(&cancel, timeouts);
        FUZZ_CHECK(link.connectTo(QStringLiteral("127.0.0.1"), server.port()));
        FileDownload download(link, QStringLiteral("fuzz"));
        download.expectedSize = announced;
        std::atomic<quint64> progress{0};
        std::atomic<quint64> total{0};
        download.progress = &progress;
        download.total = &total;
        FileDownload::Outcome outcome = download.requestInformation(QStringLiteral("FILE-ID"));
        if (outcome == FileDownload::Done) {
            FUZZ_CHECK(download.size() == announced);
            outcome = download.receive(target, folder, QStringLiteral(".tmp"));
            FUZZ_CHECK(progress.load() <= quint64(download.size()));
        }
        if (outcome == FileDownload::Done) {
            const QFileInfo info(target);
            FUZZ_CHECK(folder ? info.isDir() : info.isFile() && info.size() == download.size());
        } else {
            FUZZ_CHECK(!QFileInfo::exists(target));
        }
        // Only the target, if anything: no temporary companion stays.
        const QStringList left = QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        FUZZ_CHECK(left.isEmpty() || left == QStringList{QStringLiteral("received")});
        if (QFileInfo(target).isDir())
            QDir(target).removeRecursively();
        else
            QFile::remove(target);
    }
    server.finish();
    return 0;
}
