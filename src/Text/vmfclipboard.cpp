/*
 * Turns a range of a document into clipboard data and turns such markup back into a list of items.
 * The writer walks blocks or frames, collects text in m_pending, and flushes it to the markup
 * before each picture so that order is kept; finish comes last and returns plain text alone or
 * markup with a readable version. The reader does its parsing in the constructor. Its static path
 * check compares a file's real location with a list of folders, which can be replaced for the
 * whole process.
 */
#include "vmfclipboard.h"

#include "messageframeproperty.h"
#include "movieregistry.h"

#include "Data/appsettings.h"
#include "Data/boundedxml.h"
#include "View/viewlog.h"
#include "Text/messagefiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QMovie>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QUrl>
#include <QXmlStreamReader>

const char VmfWriter::MimeType[] = "VMF Format";

namespace {

QStringList &overrideFolders()
{
    static QStringList folders;
    return folders;
}

// Kept apart from the list, so that an empty list can also be an override.
bool &overrideSet()
{
    static bool set = false;
    return set;
}

// Qt marks line and paragraph ends inside a document with these two separators.
QString readableText(QString text)
{
    text.replace(QChar(0x2028), QLatin1Char('\n'));
    text.replace(QChar(0x2029), QLatin1Char('\n'));
    return text;
}

} // namespace

VmfWriter::VmfWriter(const QTextDocument *doc, const EmoticonMap &emoticons, int start, int end)
    : m_doc(doc)
    , m_emoticons(emoticons)
    , m_start(start)
    , m_end(end)
{
}

QString VmfWriter::escape(QString text)
{
    // The ampersand goes first; done later, it would turn a fresh "&lt;" into "&amp;lt;".
    text.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    text.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    text.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return text;
}

// Creates the folder if needed and limits it to its owner on every call. The reader's default
// folder list includes it, so pictures saved here pass its path check.
QString VmfWriter::pictureFolder()
{
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/VELMOR5");
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

QString VmfWriter::savePicture(const QImage &image)
{
    const QString folder = pictureFolder();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyMMddhhmmsszzz"));
    QString path = QStringLiteral("%1/%2.png").arg(folder, stamp);
    // Never reuse a name: a picture of the same millisecond gets a suffix.
    for (int n = 1; n < 1000; ++n) {
        QFile file(path);
        // NewOnly makes the open fail when the file exists, so testing and claiming the name are
        // one step.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            image.save(&file, "PNG");
            break;
        }
        path = QStringLiteral("%1/%2_%3.png").arg(folder, stamp).arg(n);
    }
    return path;
}

// Separates blocks without starting the output with a newline. After a flushed picture m_pending
// is empty but m_result is not, so the break is still added; a run of empty blocks gives just one.
void VmfWriter::lineBreak()
{
    if ((!m_pending.isEmpty() || !m_result.isEmpty()) && !m_pending.endsWith(QLatin1Char('\n')))
        m_pending += QLatin1Char('\n');
}

void VmfWriter::flush()
{
    if (m_pending.isEmpty())
        return;
    m_result += QStringLiteral("<Text>%1</Text>").arg(escape(m_pending));
    m_readable += m_pending;
    m_pending.clear();
}

void VmfWriter::appendPicture(const QString &path)
{
    QString quoted = escape(path);
    // escape leaves quotes alone, but the path also stands inside a quoted attribute.
    quoted.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    m_result += QStringLiteral("<Img src = \"%1\">%1</Img>").arg(quoted);
    m_readable += tr("[picture]");
}

// Prefers a file that already exists. Otherwise an animation gives its running movie's file name,
// or failing that its own name, and a still picture is written from the document's resources to a
// new file.
QString VmfWriter::picturePath(const QTextCharFormat &format) const
{
    const QString name = format.toImageFormat().name();
    const QString path = QDir::toNativeSeparators(name);
    if (QFileInfo::exists(path))
        return path;
    if (format.objectType() == GifObjectType) {
        if (QMovie *movie = MovieRegistry::liveMovie(format.property(QTextFormat::UserProperty)))
            return movie->fileName();
        return path;
    }
    const QVariant resource = m_doc->resource(QTextDocument::ImageResource, QUrl(path));
    const QImage image = resource.value<QImage>();
    return QDir::toNativeSeparators(savePicture(image));
}

// Returns false once a fragment reaches past the end of the range, which tells the caller to stop.
bool VmfWriter::visitBlock(const QTextBlock &block)
{
    lineBreak();
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.isValid())
            continue;
        const int f = fragment.position();
        const int n = fragment.length();
        if (f <= m_end) {
            const QTextCharFormat format = fragment.charFormat();
            const int type = format.objectType();
            if (type == QTextFormat::ImageObject || type == GifObjectType) {
                // Equal objects side by side share one fragment.
                for (int i = 0; i < n; ++i) {
                    // The range is half open: the object at m_start is taken, the one at m_end is
                    // not.
                    if (f + i < m_start || f + i >= m_end)
                        continue;
                    const QString name = format.toImageFormat().name();
                    // A known emoticon joins the surrounding text under its name instead of
                    // becoming a picture element.
                    if (m_emoticons.contains(name)) {
                        m_pending += name;
                    } else {
                        flush();
                        appendPicture(picturePath(format));
                    }
                    // Cleared for emoticons too, so finish writes markup even when no picture was
                    // added.
                    m_textOnly = false;
                }
            } else if (type == MentionObjectType) {
                for (int i = 0; i < n; ++i) {
                    if (f + i >= m_start && f + i < m_end)
                        m_pending += format.stringProperty(QTextFormat::AnchorName);
                }
            } else {
                // For a fragment at 10 of length 8 and the range 12 to 15, offset is 2 and count
                // is 3: characters 12, 13 and 14. For a fragment wholly before the range, offset
                // lies past its text and mid returns nothing.
                const int offset = qMax(0, m_start - f);
                const int count = qMin(n, m_end - f - offset);
                if (count > 0)
                    m_pending += readableText(fragment.text().mid(offset, count));
            }
        }
        // A fragment ending exactly at m_end does not stop the walk. The next block then adds at
        // most a newline, which finish removes.
        if (f + n > m_end)
            return false;
    }
    return true;
}

void VmfWriter::writeBlocks()
{
    if (m_start >= m_end)
        return;
    for (QTextBlock block = m_doc->findBlock(m_start); block.isValid(); block = block.next()) {
        // Hidden and right-aligned blocks are left out, but the walk goes on past them.
        if (!block.isVisible() || (block.blockFormat().alignment() & Qt::AlignRight))
            continue;
        if (!visitBlock(block))
            return;
    }
}

// Works on the root's direct child frames, and on the blocks directly inside each.
void VmfWriter::writeFrames()
{
    if (m_start >= m_end)
        return;
    const QList<QTextFrame *> frames = m_doc->rootFrame()->childFrames();
    const int count = frames.size();
    if (count == 0)
        return;
    int lo = 0;
    int hi = count - 1;
    // Halves the list to find where the range begins. When m_start falls between two frames the
    // search may settle on the one before it, which the lastPosition test below then skips.
    int mid = hi / 2;
    if (count >= 2) {
        do {
            if (m_start < frames.at(mid)->firstPosition())
                hi = mid - 1;
            else if (m_start <= frames.at(mid)->lastPosition())
                break;
            else
                lo = mid + 1;
            mid = (lo + hi) / 2;
        } while (hi > lo);
    }
    for (int i = qMax(0, mid); i < count; ++i) {
        QTextFrame *frame = frames.at(i);
        if (frame->frameFormat().hasProperty(MsgNoSelection) || frame->lastPosition() < m_start)
            continue;
        for (QTextFrame::iterator it = frame->begin(); !it.atEnd(); ++it) {
            if (it.currentFrame())
                continue;
            // Leaves this frame only. Frames after the range are still visited, but add no more
            // than one newline, removed in finish.
            if (!visitBlock(it.currentBlock()))
                break;
        }
    }
}

// Returns a new object that nothing here keeps, so the caller must take it over.
QMimeData *VmfWriter::finish()
{
    auto *mime = new QMimeData;
    if (!m_pending.isEmpty()) {
        // Drops the break that lineBreak may have left after the last content.
        if (m_pending.endsWith(QLatin1Char('\n')))
            m_pending.chop(1);
        if (m_textOnly) {
            // Not escaped, because this text goes out as plain text without markup.
            m_result += m_pending;
            m_readable += m_pending;
            m_pending.clear();
        } else {
            flush();
        }
    }
    if (m_textOnly) {
        mime->setText(m_result);
        return mime;
    }
    mime->setData(QLatin1String(MimeType), QStringLiteral("<VMF>%1</VMF>").arg(m_result).toUtf8());
    // Other programs get what a person reads, never the markup.
    mime->setText(m_readable);
    return mime;
}

VmfReader::VmfReader(const QByteArray &xml)
{
    // Reading an element's text recurses once per level of nesting: a
    // clipboard from another program could otherwise overflow the stack.
    if (BoundedXml::depthCheck(QString::fromUtf8(xml)) != BoundedXml::Check::Within) {
        qCWarning(lcView) << "Clipboard content refused: nested too deep or with a declaration";
        return;
    }
    QXmlStreamReader reader(xml);
    // The root's name is not checked; the loop below visits its direct children.
    if (!reader.readNextStartElement())
        return;
    // Carried from element to element: a Font applies to the texts after it and changes only the
    // attributes it has. After one with a name and size 12, another with only size 15 keeps the
    // name.
    QTextCharFormat format;
    format.setFontWeight(QFont::Normal);
    while (reader.readNextStartElement()) {
        const QStringRef tag = reader.name();
        const QXmlStreamAttributes attributes = reader.attributes();
        if (tag == QLatin1String("Font")) {
            if (attributes.hasAttribute(QLatin1String("clr"))) {
                QColor color;
                color.setNamedColor(attributes.value(QLatin1String("clr")).toString());
                format.setForeground(QBrush(color));
            }
            if (attributes.hasAttribute(QLatin1String("name")))
                format.setFontFamily(attributes.value(QLatin1String("name")).toString());
            if (attributes.hasAttribute(QLatin1String("size")))
                format.setFontPointSize(attributes.value(QLatin1String("size")).toString().toInt(nullptr, 10));
            // Moves to the element's end; otherwise the loop would take its children for siblings.
            reader.skipCurrentElement();
        } else if (tag == QLatin1String("Text")) {
            Item item;
            // Text inside nested elements is joined in, where the default would raise an error.
            item.text = reader.readElementText(QXmlStreamReader::IncludeChildElements);
            item.format = format;
            m_items.append(item);
        } else if (tag == QLatin1String("Img")) {
            Item item;
            item.picture = true;
            // Only the attribute counts; the path repeated as content is skipped.
            item.text = QDir::fromNativeSeparators(attributes.value(QLatin1String("src")).toString());
            m_items.append(item);
            reader.skipCurrentElement();
        } else {
            reader.skipCurrentElement();
        }
    }
    // A document that does not parse inserts nothing at all.
    if (reader.hasError())
        m_items.clear();
}

// Replaces the default folders completely, for the rest of the process; an empty list leaves only
// resource paths accepted.
void VmfReader::setTrustedFolders(const QStringList &folders)
{
    overrideFolders() = folders;
    overrideSet() = true;
}

QStringList VmfReader::trustedFolders(AppSettings *settings)
{
    if (overrideSet())
        return overrideFolders();
    // Without settings this is the only folder.
    QStringList folders{VmfWriter::pictureFolder()};
    if (settings) {
        folders << QFileInfo(settings->baseDataPath()).path() << settings->dataPath() << settings->downloadPath()
                << settings->expressionPath();
    }
    return folders;
}

bool VmfReader::isTrustedPath(const QString &path, AppSettings *settings)
{
    // Qt resources are part of the program and have no place on disk to resolve.
    if (path.startsWith(QLatin1String(":/")))
        return true;
    // Resolves links and ".." parts, so the comparison uses the real location. It is empty when
    // the file does not exist.
    const QString file = QFileInfo(path).canonicalFilePath();
    if (file.isEmpty())
        return false;
    for (const QString &folder : trustedFolders(settings)) {
        const QString root = QFileInfo(folder).canonicalFilePath();
        // The added slash keeps a folder "pic" from matching "pictures". An empty root, from a
        // folder that does not exist, must be skipped because the bare slash would match every
        // absolute Unix path.
        if (!root.isEmpty() && file.startsWith(root + QLatin1Char('/')))
            return true;
    }
    return false;
}
