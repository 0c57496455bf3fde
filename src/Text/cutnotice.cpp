#include "cutnotice.h"

#include "Text/vmfbody.h"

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

const QString FileTag = QStringLiteral("File");

// What the user may save: a file or a folder.
bool isOffer(int type)
{
    return type == VmfBody::File || type == VmfBody::Folder;
}

// One more element of a kind of which *shown are shown, at most most; one
// past them is counted in *left.
bool admit(int *shown, int most, qint64 *left)
{
    if (*shown >= most) {
        ++*left;
        return false;
    }
    ++*shown;
    return true;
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

QString CutNotice::takeChars(const QString &text)
{
    if (text.size() <= m_charsLeft) {
        m_charsLeft -= text.size();
        return text;
    }
    int end = FieldBounds::cut(text, m_charsLeft).size();
    // A code the cut falls in starts at the last "/:" before it: its
    // letters hold no other.
    const int code = end > 0 ? text.lastIndexOf(QLatin1String("/:"), end - 1) : -1;
    if (code >= 0 && code + FieldBounds::emoticonCodeLength(text, code) > end)
        end = code;
    chars += text.size() - end;
    m_charsLeft = 0;
    return text.left(end);
}

bool CutNotice::admitFile(int type)
{
    if (isOffer(type))
        return admit(&m_offers, FieldBounds::MessageFiles, &files);
    if (type == VmfBody::Picture)
        return admit(&m_pictures, FieldBounds::MessagePictures, &pictures);
    return true;
}

void CutNotice::countOffersAfter(const QDomElement &element)
{
    if (element.isNull())
        return;
    for (QDomElement e = element.nextSiblingElement(FileTag); !e.isNull(); e = e.nextSiblingElement(FileTag))
        files += isOffer(e.attribute(QStringLiteral("type")).toInt()) ? 1 : 0;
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
