#include "cutnotice.h"

#include "Network/fieldbounds.h"

#include <QDomElement>

#include <limits>

const QLatin1String CutNotice::Tag("Cut");

namespace {

qint64 count(const QDomElement &marker, const char *name)
{
    bool ok = false;
    const qint64 n = marker.attribute(QLatin1String(name)).toLongLong(&ok);
    return ok && n > 0 ? n : 0;
}

// tr()'s count is an int; a count past it is shown as the most it holds.
int shown(qint64 n)
{
    return int(qMin<qint64>(n, std::numeric_limits<int>::max()));
}

} // namespace

CutNotice CutNotice::of(const QDomElement &root)
{
    CutNotice notice;
    const QDomElement marker = root.lastChildElement(Tag);
    if (marker.isNull())
        return notice;
    notice.refused = count(marker, "refused") > 0;
    notice.chars = count(marker, "chars");
    notice.faces = count(marker, "faces");
    notice.pictures = count(marker, "pictures");
    notice.files = count(marker, "files");
    return notice;
}

QString CutNotice::takeChars(const QString &text, int *left)
{
    if (text.size() <= *left) {
        *left -= text.size();
        return text;
    }
    const QString kept = FieldBounds::cut(text, *left);
    chars += text.size() - kept.size();
    *left = 0;
    return kept;
}

QStringList CutNotice::lines() const
{
    QStringList lines;
    if (chars > 0)
        lines << tr("%Ln more characters were not shown", nullptr, shown(chars));
    if (faces > 0)
        lines << tr("%Ln more emoticons were not shown", nullptr, shown(faces));
    if (pictures > 0)
        lines << tr("%Ln more pictures were not shown", nullptr, shown(pictures));
    if (files > 0)
        lines << tr("%Ln more files were offered", nullptr, shown(files));
    return lines;
}

QString CutNotice::refusedLine()
{
    return tr("This message could not be shown.");
}
