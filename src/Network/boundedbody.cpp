#include "boundedbody.h"

#include "fieldbounds.h"
#include "messagestate.h"
#include "xmlchars.h"

#include <QVector>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <limits>
#include <memory>
#include <utility>

namespace BoundedBody {

namespace {

// No element the client writes comes near these; they keep the markup of a
// cut body as small as its text.
constexpr int NameChars = 32;           // an element's or attribute's name
constexpr int AttributesPerElement = 8;
constexpr int AttributeChars = 16384;   // names and values of all attributes but file names

const QString RefusedBody = QStringLiteral("<VMF><Cut refused=\"1\"/></VMF>");
const QString MarkerName = QStringLiteral("Cut");
const QString FileElement = QStringLiteral("File");
const char *const CountNames[] = {"chars", "faces", "pictures", "files"};
// Written last into every marker of this version's. Older versions wrote
// markers without it, and believed one a sender had written: such a marker
// counts only what the body kept up to its bound shows was cut. No older
// version cut a bulk message's body, so a marker without the stamp in one
// it stored is a sender's and says nothing.
const QLatin1String StampName("by");
const QLatin1String StampValue("client");
enum { Chars, Faces, Pictures, Files, Counts };
constexpr int PictureType = 2; // as the views read a file element's "type"

// The padding of zero bytes at the end goes; what XML cannot carry becomes
// U+FFFD, so the body stays one document. Whether anything changed.
bool clean(QString &text)
{
    int end = text.size();
    while (end > 0 && text.at(end - 1).isNull())
        --end;
    const bool trimmed = end < text.size();
    text.truncate(end);
    return XmlChars::clean(text) || trimmed;
}

qint64 added(qint64 a, qint64 b)
{
    constexpr qint64 most = std::numeric_limits<int>::max();
    return qMin(most, a + b);
}

bool isCount(const QStringRef &text, qint64 *value)
{
    bool ok = false;
    *value = text.toLongLong(&ok);
    // Only the form the writer gives: no sign, no leading zero, not zero.
    return ok && *value > 0 && text.at(0) != QLatin1Char('0') && text.at(0) != QLatin1Char('+');
}

// How a cut is asked for: where the body comes from and its shape.
struct Request
{
    Origin origin = Origin::Outside;
    Shape shape = Shape::Message;
};

class Cutter
{
public:
    Cutter(const QString &body, qint64 beyond, bool writing, const Request &request)
        // A body read in part ends in a '<' of its own, so that its last
        // text comes out before the reader stops.
        : m_reader(beyond > 0 ? body + QLatin1Char('<') : body)
        , m_size(body.size())
        , m_writer(writing ? std::make_unique<QXmlStreamWriter>(&m_out) : nullptr)
        , m_writing(writing)
        , m_truncated(beyond > 0)
        , m_trusted(request.origin == Origin::Client)
        , m_bulk(request.shape == Shape::Bulk)
    {
        m_reader.setNamespaceProcessing(false);
        m_left[Chars] = beyond;
        m_changed = m_truncated;
    }

    // Whether the body needs a cut; when writing, the cut body is output().
    bool run();
    QString output() const { return m_refused ? RefusedBody : m_out; }

private:
    enum Kind : quint8 { Kept, FileKind, Marker };

    bool stopped() const { return m_refused || (!m_writing && m_changed); }
    void change() { m_changed = true; }
    void refuse()
    {
        m_refused = true;
        m_changed = true;
    }
    void startElement();
    void endElement();
    void skip(bool count);
    void readMarker();
    bool believable(int which) const;
    void writeAttributes(bool file);
    void flush();
    void keepText(const QString &text);
    bool keepPlain(const QString &text, int from, int to);
    void writeFileContent();
    void writeMarker();
    void writeText(const QString &text, int from, int length);

    QString m_out;
    QXmlStreamReader m_reader;
    const qint64 m_size;
    qint64 m_read = 0; // units the reader has gone past
    const std::unique_ptr<QXmlStreamWriter> m_writer;
    const bool m_writing;
    const bool m_truncated;
    // Whether a marker in the body is the client's own (a stored row's, or
    // one this client's worker wrote); any other is dropped unread.
    const bool m_trusted;
    // A bulk message lists its files apart, up to their own bound; their
    // attributes do not share the budget of the body's other elements.
    const bool m_bulk;
    bool m_changed = false;
    bool m_refused = false;
    bool m_markerSeen = false;
    QVector<Kind> m_open;
    QString m_pending; // text not yet handed on: runs around what is left out join
    QString m_fileText;
    qint64 m_left[Counts] = {};
    qint64 m_doubtful[Counts] = {}; // a marker's counts an older version may have taken from a sender
    int m_charsLeft = FieldBounds::MessageChars;
    int m_attributesLeft = AttributeChars;
    int m_faces = 0;
    int m_pictures = 0;
    int m_files = 0;
    int m_parts = 0;
};

bool Cutter::run()
{
    while (!m_reader.atEnd() && !stopped()) {
        switch (m_reader.readNext()) {
        case QXmlStreamReader::StartDocument:
            // The declaration is not written again.
            if (!m_reader.documentVersion().isEmpty())
                change();
            break;
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
        case QXmlStreamReader::EntityReference:
            change();
            break;
        case QXmlStreamReader::StartElement:
            startElement();
            break;
        case QXmlStreamReader::EndElement:
            endElement();
            break;
        case QXmlStreamReader::Characters:
            if (m_open.isEmpty())
                break;
            if (m_open.last() == Marker || (m_markerSeen && m_open.size() == 1))
                change();
            m_pending += m_reader.text();
            break;
        default:
            break;
        }
        if (!m_reader.hasError())
            m_read = m_reader.characterOffset();
    }
    if (m_refused || (!m_writing && m_changed))
        return true;
    if (m_reader.hasError()) {
        // A body read in part ends where the reader stops; any other is no document.
        if (!m_truncated || m_open.isEmpty()) {
            refuse();
            return true;
        }
        m_left[Chars] = added(m_left[Chars], qMax<qint64>(0, m_size - m_read));
        while (!m_open.isEmpty())
            endElement();
    } else if (m_open.size() > 0) {
        refuse();
        return true;
    }
    return m_changed;
}

void Cutter::startElement()
{
    const QStringRef name = m_reader.qualifiedName();
    if (m_open.size() + 1 > FieldBounds::Depth) {
        refuse();
        return;
    }
    // Read without namespaces, so a prefix may name none: such a name would
    // not parse where the body is shown. No body of ours has one.
    if (name.contains(QLatin1Char(':'))) {
        if (m_open.isEmpty()) {
            refuse();
        } else {
            change();
            skip(false);
        }
        return;
    }
    if (m_open.isEmpty()) {
        if (name.size() > NameChars) {
            refuse();
            return;
        }
        m_open.append(Kept);
        if (m_writing)
            m_writer->writeStartElement(name.toString());
        writeAttributes(false);
        return;
    }
    const Kind parent = m_open.last();
    if (parent != Kept) {
        // Nothing belongs inside a file offer or the marker.
        change();
        skip(false);
        return;
    }
    if (m_open.size() == 1 && m_markerSeen)
        change(); // the marker is the last child
    if (name == MarkerName && !m_trusted) {
        // The client's own element: whoever else writes one is not believed.
        change();
        skip(false);
        return;
    }
    if (m_open.size() == 1 && name == MarkerName) {
        readMarker();
        return;
    }
    if (name.size() > NameChars) {
        change();
        skip(true);
        return;
    }
    if (name == FileElement) {
        const bool picture = m_reader.attributes().value(QLatin1String("type")).toInt() == PictureType;
        int &taken = picture ? m_pictures : m_files;
        const int files = m_bulk ? FieldBounds::BulkAttachments : FieldBounds::MessageFiles;
        if (taken >= (picture ? FieldBounds::MessagePictures : files)) {
            change();
            skip(true);
            return;
        }
        ++taken;
        flush();
        m_open.append(FileKind);
        m_fileText.clear();
        if (m_writing)
            m_writer->writeStartElement(name.toString());
        writeAttributes(true);
        return;
    }
    // Past the end of the text nothing but files is kept.
    if (m_charsLeft == 0 || m_parts >= FieldBounds::MessageParts) {
        change();
        skip(true);
        return;
    }
    ++m_parts;
    flush();
    m_open.append(Kept);
    if (m_writing)
        m_writer->writeStartElement(name.toString());
    writeAttributes(false);
}

void Cutter::endElement()
{
    const Kind kind = m_open.takeLast();
    if (kind == Marker)
        return;
    if (kind == FileKind) {
        m_fileText += m_pending;
        m_pending.clear();
        writeFileContent();
    } else {
        flush();
        if (m_open.isEmpty())
            writeMarker();
    }
    if (m_writing)
        m_writer->writeEndElement();
}

// Past the element that starts now, counting what it held as left out.
// A file offer's text is its name, counted with the offer.
void Cutter::skip(bool count)
{
    int depth = 1;
    int inFile = 0; // the depth of the outermost file element, 0 outside one
    const auto countFile = [&] {
        if (!count || m_reader.name() != FileElement)
            return;
        const bool picture = m_reader.attributes().value(QLatin1String("type")).toInt() == PictureType;
        ++m_left[picture ? Pictures : Files];
        if (inFile == 0)
            inFile = depth;
    };
    countFile();
    while (depth > 0 && !m_reader.atEnd()) {
        switch (m_reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (m_open.size() + depth + 1 > FieldBounds::Depth) {
                refuse();
                return;
            }
            ++depth;
            countFile();
            break;
        case QXmlStreamReader::EndElement:
            if (depth-- == inFile)
                inFile = 0;
            break;
        case QXmlStreamReader::Characters:
            if (count && inFile == 0)
                m_left[Chars] = added(m_left[Chars], m_reader.text().size());
            break;
        default:
            break;
        }
    }
}

// A marker of an earlier cut: its counts go into this one's.
void Cutter::readMarker()
{
    if (m_markerSeen)
        change();
    m_markerSeen = true;
    m_open.append(Marker);
    const QXmlStreamAttributes attributes = m_reader.attributes();
    if (attributes.size() == 1 && attributes.first().qualifiedName() == QLatin1String("refused")
        && attributes.first().value() == QLatin1String("1")) {
        refuse();
        return;
    }
    int next = 0;
    bool stamped = false;
    qint64 counts[Counts] = {};
    for (const QXmlStreamAttribute &attribute : attributes) {
        if (!stamped && next > 0 && attribute.qualifiedName() == StampName && attribute.value() == StampValue) {
            stamped = true;
            continue;
        }
        int which = Chars;
        while (which < Counts && attribute.qualifiedName() != QLatin1String(CountNames[which]))
            ++which;
        qint64 value = 0;
        if (stamped || which == Counts || which < next || !isCount(attribute.value(), &value)) {
            change();
            continue;
        }
        next = which + 1;
        counts[which] = value;
    }
    if (!stamped)
        change(); // written again, stamped, with what is believed of it
    for (int which = Chars; which < Counts; ++which) {
        qint64 &into = stamped ? m_left[which] : m_doubtful[which];
        into = added(into, counts[which]);
    }
}

// Whether an older version's marker may have counted that kind: only when
// what is kept of it reached its bound.
bool Cutter::believable(int which) const
{
    if (m_bulk)
        return false;
    switch (which) {
    case Chars:
        return m_charsLeft == 0 || m_truncated || m_parts >= FieldBounds::MessageParts;
    case Faces:
        return m_faces >= FieldBounds::MessageEmoticons;
    case Pictures:
        return m_pictures >= FieldBounds::MessagePictures;
    default:
        return m_files >= FieldBounds::MessageFiles;
    }
}

void Cutter::writeAttributes(bool file)
{
    int kept = 0;
    const QXmlStreamAttributes attributes = m_reader.attributes();
    for (const QXmlStreamAttribute &attribute : attributes) {
        const QStringRef name = attribute.qualifiedName();
        if (kept >= AttributesPerElement || name.size() > NameChars || name.contains(QLatin1Char(':'))) {
            change();
            continue;
        }
        QString value;
        if (file && name == QLatin1String("name")) {
            // Shown and saved under: one line, and no direction override
            // to turn "cod.exe" into "exe.doc".
            value = ShownName::clean(FieldBounds::middleCut(attribute.value(), FieldBounds::FileName));
        } else {
            value = FieldBounds::cut(attribute.value().toString(), FieldBounds::Name);
            const int cost = name.size() + value.size();
            if (file && m_bulk) {
                // Bounded by the files' bound, its attributes' count and each one's length.
            } else if (cost > m_attributesLeft) {
                change();
                continue;
            } else {
                m_attributesLeft -= cost;
            }
        }
        if (value.size() < attribute.value().size())
            change();
        ++kept;
        if (m_writing)
            m_writer->writeAttribute(name.toString(), value);
    }
}

void Cutter::flush()
{
    if (m_pending.isEmpty())
        return;
    const QString text = std::exchange(m_pending, QString());
    if (m_open.last() == FileKind)
        m_fileText += text;
    else
        keepText(text);
}

// Keeps what fits of the text, from its start: its emoticon codes while
// there are fewer than the bound (the rest are taken out), its characters
// while the text's bound lasts.
void Cutter::keepText(const QString &text)
{
    const int size = text.size();
    int from = 0;
    QChar last; // the last character kept
    while (from < size) {
        if (m_charsLeft == 0) {
            m_left[Chars] = added(m_left[Chars], size - from);
            change();
            return;
        }
        int at = text.indexOf(QLatin1String("/:"), from);
        int length = 0;
        while (at >= 0 && (length = FieldBounds::emoticonCodeLength(text, at)) == 0)
            at = text.indexOf(QLatin1String("/:"), at + 1);
        const int plainEnd = at < 0 ? size : at;
        if (!keepPlain(text, from, plainEnd))
            return;
        if (plainEnd > from)
            last = text.at(plainEnd - 1);
        if (at < 0)
            return;
        from = at + length;
        if (m_faces >= FieldBounds::MessageEmoticons) {
            ++m_left[Faces];
            change();
            // What is kept on either side must not join into a code.
            while (last == QLatin1Char('/') && from < size && text.at(from) == QLatin1Char(':')) {
                ++from;
                m_left[Chars] = added(m_left[Chars], 1);
            }
        } else if (length <= m_charsLeft) {
            ++m_faces;
            m_charsLeft -= length;
            last = text.at(from - 1);
            writeText(text, at, length);
        } else {
            m_left[Chars] = added(m_left[Chars], size - at);
            m_charsLeft = 0;
            change();
            return;
        }
    }
}

// Whether all of [from, to) was kept.
bool Cutter::keepPlain(const QString &text, int from, int to)
{
    if (to <= from)
        return true;
    int take = qMin(to - from, m_charsLeft);
    if (take < to - from && take > 0 && text.at(from + take - 1).isHighSurrogate())
        --take;
    writeText(text, from, take);
    m_charsLeft -= take;
    if (take == to - from)
        return true;
    m_left[Chars] = added(m_left[Chars], text.size() - (from + take));
    m_charsLeft = 0;
    change();
    return false;
}

// "name;id": the name cut as the attribute is, the id as long as a name.
void Cutter::writeFileContent()
{
    const QString text = std::exchange(m_fileText, QString());
    const int split = text.indexOf(QLatin1Char(';'));
    QString kept;
    if (split < 0) {
        kept = FieldBounds::middleCut(QStringRef(&text), FieldBounds::FileName);
    } else {
        kept = FieldBounds::middleCut(text.leftRef(split), FieldBounds::FileName) + QLatin1Char(';')
            + FieldBounds::cut(text.mid(split + 1), FieldBounds::Name);
    }
    if (kept.size() < text.size())
        change();
    writeText(kept, 0, kept.size());
}

// A carriage return is written as a reference: read again as it stands it
// would join the line feed after it into one character.
void Cutter::writeText(const QString &text, int from, int length)
{
    if (!m_writing)
        return;
    const int end = from + length;
    while (from < end) {
        int cr = text.indexOf(QLatin1Char('\r'), from);
        if (cr < 0 || cr >= end)
            cr = end;
        if (cr > from)
            m_writer->writeCharacters(text.mid(from, cr - from));
        if (cr < end)
            m_writer->writeEntityReference(QStringLiteral("#13"));
        from = cr + 1;
    }
}

void Cutter::writeMarker()
{
    qint64 left[Counts];
    bool any = false;
    for (int which = Chars; which < Counts; ++which) {
        const bool believed = believable(which);
        if (m_doubtful[which] > 0 && !believed)
            change();
        left[which] = added(m_left[which], believed ? m_doubtful[which] : 0);
        any = any || left[which] > 0;
    }
    if (!any || !m_writing)
        return;
    m_writer->writeEmptyElement(MarkerName);
    for (int which = Chars; which < Counts; ++which) {
        if (left[which] > 0)
            m_writer->writeAttribute(QLatin1String(CountNames[which]), QString::number(left[which]));
    }
    m_writer->writeAttribute(StampName, StampValue);
}

QString cutClean(const QString &body, qint64 beyond, const Request &request)
{
    if (body.isEmpty() && beyond == 0)
        return body;
    // A cleaned body is one like any other: written again only when cut.
    if (beyond == 0) {
        if (body == RefusedBody && request.origin == Origin::Client)
            return body;
        // Most bodies need nothing: read once, nothing written.
        Cutter check(body, 0, false, request);
        if (!check.run())
            return body;
    }
    Cutter cutter(body, beyond, true, request);
    cutter.run();
    return cutter.output();
}

// The bytes decoded no further than maxBytes and cleaned; the units left
// beyond and whether cleaning changed anything come with it.
QString decoded(const QByteArray &bytes, int maxBytes, qint64 *beyond, bool *changed)
{
    int end = qMin(bytes.size(), qMax(0, maxBytes));
    *beyond = 0;
    if (end < bytes.size()) {
        // Not inside a character: its continuation bytes stay with it.
        while (end > 0 && (uchar(bytes.at(end)) & 0xC0) == 0x80)
            --end;
        for (int i = end; i < bytes.size(); ++i) {
            const uchar byte = uchar(bytes.at(i));
            *beyond += (byte & 0xC0) != 0x80;
            *beyond += byte >= 0xF0; // beyond the first plane: two units
        }
    }
    QString text = QString::fromUtf8(bytes.constData(), end);
    *changed = clean(text);
    return text;
}

} // namespace

bool cuts(Conversation::Kind conversation, int msgType)
{
    if (conversation == Conversation::Group)
        return true;
    return conversation == Conversation::Person && msgType != MessageKind::Bulk
        && msgType != MessageKind::Application;
}

QString text(const QByteArray &bytes, int maxBytes, qint64 *unitsBeyond)
{
    qint64 beyond = 0;
    bool changed = false;
    const QString kept = decoded(bytes, maxBytes, &beyond, &changed);
    if (unitsBeyond)
        *unitsBeyond = beyond;
    return kept;
}

QString read(const QByteArray &body, Origin origin, Shape shape)
{
    qint64 beyond = 0;
    bool cleaned = false;
    const QString text = decoded(body, FieldBounds::MessageRead, &beyond, &cleaned);
    return cutClean(text, beyond, {origin, shape});
}

QString cut(const QString &body, Shape shape)
{
    if (body.size() <= FieldBounds::MessageRead) {
        QString text = body;
        clean(text);
        return cutClean(text, 0, {Origin::Client, shape});
    }
    return cutStart(body, 0, shape);
}

QString cutStart(const QString &start, qint64 unitsBeyond, Shape shape)
{
    QString text = start;
    qint64 beyond = unitsBeyond;
    if (text.size() > FieldBounds::MessageRead) {
        int end = FieldBounds::MessageRead;
        if (text.at(end - 1).isHighSurrogate())
            --end;
        beyond = added(beyond, text.size() - end);
        text.truncate(end);
    }
    clean(text);
    return cutClean(text, beyond, {Origin::Client, shape});
}

QByteArray cut(const QByteArray &body, Shape shape)
{
    qint64 beyond = 0;
    bool cleaned = false;
    const QString text = decoded(body, FieldBounds::MessageRead, &beyond, &cleaned);
    const QString kept = cutClean(text, beyond, {Origin::Outside, shape});
    if (!cleaned && beyond == 0 && kept.isSharedWith(text))
        return body;
    return kept.toUtf8();
}

} // namespace BoundedBody
