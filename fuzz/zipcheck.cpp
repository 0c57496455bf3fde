// A folder's zip from a peer: checked entry by entry, then unpacked beside
// its target. Nothing lands outside the target, nothing half-unpacked stays,
// and the check asks often enough whether to stop.
#include "fuzzsupport.h"

#include "Network/transferpaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// One folder for the whole run, in memory where the system has it: a fresh
// folder on disk per input cost more than the checks.
const QTemporaryDir &workFolder()
{
    static const QTemporaryDir folder(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                                          ? QStringLiteral("/dev/shm/velfuzz-zip-XXXXXX")
                                          : QDir::tempPath() + QStringLiteral("/velfuzz-zip-XXXXXX"));
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::ensureApplication();
    const QTemporaryDir &root = workFolder();
    FUZZ_CHECK(root.isValid());
    const QString zipPath = root.filePath(QStringLiteral("in.zip"));
    {
        QFile zip(zipPath);
        FUZZ_CHECK(zip.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(zip.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size));
    }

    // Asked a bounded number of times: stopping at the first question ends the check.
    int asked = 0;
    const bool stopped = TransferPaths::isSafeZip(zipPath, nullptr, [&asked] { return ++asked > 0; });
    FUZZ_CHECK(!stopped || asked == 0);

    int entries = 0;
    const bool safe = TransferPaths::isSafeZip(zipPath, &entries);
    FUZZ_CHECK(entries <= TransferPaths::MaxZipEntries);

    const QString target = root.filePath(QStringLiteral("out"));
    TransferPaths::UnpackOptions options;
    options.freeBytes = qint64(64) << 20;
    TransferPaths::Unpacked why = TransferPaths::Unpacked::Done;
    const bool unpacked = TransferPaths::extractZip(zipPath, target, &why, options);
    FUZZ_CHECK(!unpacked || safe);
    FUZZ_CHECK(unpacked == (why == TransferPaths::Unpacked::Done));
    if (!unpacked)
        FUZZ_CHECK(!QFileInfo::exists(target));

    // Only the zip and the target are left, and no link inside the target.
    const QStringList left = QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                         | QDir::NoDotAndDotDot);
    FUZZ_CHECK(left == QStringList{QStringLiteral("in.zip")}
               || left == (QStringList{QStringLiteral("in.zip"), QStringLiteral("out")}));
    QDirIterator it(target, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        FUZZ_CHECK(!it.fileInfo().isSymLink());
    }
    // The next input starts from the zip alone.
    FUZZ_CHECK(!QFileInfo::exists(target) || QDir(target).removeRecursively());
    return 0;
}
