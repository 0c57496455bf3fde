// Names from the server and from peers for files that land on the disk: a
// safe name names one entry right inside its folder.
#include "fuzzsupport.h"

#include "Network/transferpaths.h"

#include <QDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString name = QString::fromUtf8(Fuzz::bytes(data, size));
    const QString safe = TransferPaths::safeFileName(name);
    FUZZ_CHECK(!safe.startsWith(QLatin1Char('.')));
    FUZZ_CHECK(!safe.contains(QLatin1Char('/')) && !safe.contains(QLatin1Char('\\')));
    FUZZ_CHECK(!safe.contains(QChar(0)));
    FUZZ_CHECK(safe.toUtf8().size() <= TransferPaths::MaxNameBytes);
    FUZZ_CHECK(TransferPaths::visibleName(safe) == safe);
    if (!safe.isEmpty()) {
        const QString path = TransferPaths::freePath(QStringLiteral("/nonexistent-fuzz"), safe);
        FUZZ_CHECK(QDir::cleanPath(path).startsWith(QLatin1String("/nonexistent-fuzz/")));
        FUZZ_CHECK(!QDir::cleanPath(path).mid(18).contains(QLatin1Char('/')));
    }
    return 0;
}
