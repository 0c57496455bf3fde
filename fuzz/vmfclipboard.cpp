// The "VMF Format" clipboard entry another program may have put there: read
// into text and pictures, nothing when nested too deep, pictures only from
// the client's own folders.
#include "fuzzsupport.h"

#include "Data/boundedxml.h"
#include "Text/vmfclipboard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::ensureApplication(true);
    // One trusted folder with one picture in it, and one file beside it that
    // is not trusted.
    static QTemporaryDir root;
    static const QString trusted = [] {
        QDir(root.path()).mkpath(QStringLiteral("trusted"));
        QFile picture(root.filePath(QStringLiteral("trusted/a.png")));
        picture.open(QIODevice::WriteOnly);
        QFile outside(root.filePath(QStringLiteral("outside.png")));
        outside.open(QIODevice::WriteOnly);
        const QString folder = QFileInfo(root.filePath(QStringLiteral("trusted"))).canonicalFilePath();
        VmfReader::setTrustedFolders({folder});
        return folder;
    }();

    const QByteArray xml = Fuzz::bytes(data, size);
    const VmfReader reader(xml);
    if (BoundedXml::depthCheck(QString::fromUtf8(xml)) != BoundedXml::Check::Within)
        FUZZ_CHECK(reader.items().isEmpty());
    for (const VmfReader::Item &item : reader.items()) {
        if (!item.picture || !VmfReader::isTrustedPath(item.text, nullptr))
            continue;
        const QString file = QFileInfo(item.text).canonicalFilePath();
        FUZZ_CHECK(item.text.startsWith(QLatin1String(":/")) || file.startsWith(trusted + QLatin1Char('/')));
    }
    return 0;
}
