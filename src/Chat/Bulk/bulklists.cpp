/*
 * Turns the receiver and attachment texts of a bulk message into lists and back, and splits a
 * received body into the part to show and the files it names. Writers and readers share the
 * separators and isValidId, so what is written here is read by the same rules. A bad entry is
 * dropped alone and the rest of the text still counts. The functions keep no state between calls.
 * readBody works in a fixed order: cut the surplus files, check the nesting, then parse once while
 * copying.
 */
#include "bulklists.h"

#include "Data/boundedxml.h"
#include "Network/bulkbody.h"
#include "Network/fieldbounds.h"
#include "Text/vmfbody.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

static_assert(int(BulkBody::File) == int(VmfBody::File) && int(BulkBody::Folder) == int(VmfBody::Folder)
                  && int(BulkBody::Picture) == int(VmfBody::Picture),
              "the store cuts bodies by the file types the views read");

namespace BulkLists {

const QLatin1String DepartmentPrefix("Vel_Dept:");

namespace {

const QChar ReceiverSeparator(QLatin1Char(';'));
const QChar EntrySeparator(QLatin1Char('|'));
const QChar FieldSeparator(QLatin1Char('/'));

// Only what would split a value, and the escape itself.
QString encoded(const QString &value)
{
    // The four characters escaped are ASCII with two-digit codes, which is the form decoded()
    // needs: "a/b%.txt" becomes "a%2Fb%25.txt". Leaving '%' alone would let a name that really
    // holds "%2F" come back with a slash.
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        if (c == QLatin1Char('%') || c == ReceiverSeparator || c == EntrySeparator || c == FieldSeparator)
            out += QLatin1Char('%') + QString::number(c.unicode(), 16).toUpper();
        else
            out += c;
    }
    return out;
}

QString decoded(const QString &value)
{
    return QUrl::fromPercentEncoding(value.toUtf8());
}

} // namespace

bool isValidId(const QString &id)
{
    // \A and \z tie the match to the whole text; '$' would also accept an id followed by a line
    // break. The separators, '%' and ':' are outside the set, so a valid id needs no encoding.
    static const QRegularExpression pattern(QStringLiteral("\\A[A-Za-z0-9_.{}\\-]{1,64}\\z"));
    return pattern.match(id).hasMatch();
}

QString writeReceivers(const Receivers &receivers)
{
    QStringList entries;
    for (const QString &id : receivers.persons) {
        if (isValidId(id))
            entries.append(id);
    }
    for (const QString &id : receivers.departments) {
        if (isValidId(id))
            entries.append(DepartmentPrefix + id);
    }
    return entries.join(ReceiverSeparator);
}

Receivers readReceivers(const QString &text)
{
    Receivers receivers;
    for (const QString &entry : text.split(ReceiverSeparator, Qt::SkipEmptyParts)) {
        // No person id can look like a department, since isValidId refuses the ':' of the prefix.
        // "u1;Vel_Dept:d7" gives the person u1 and the department d7.
        if (entry.startsWith(DepartmentPrefix)) {
            const QString id = entry.section(QLatin1Char(':'), -1);
            if (isValidId(id))
                receivers.departments.append(id);
        } else if (isValidId(entry)) {
            receivers.persons.append(entry);
        }
    }
    return receivers;
}

QStringList readReceivedIds(const QString &text)
{
    QStringList ids;
    QSet<QString> seen;
    // "u1;Ann|u2;Bob|u1;Ann" gives u1 and u2. Here ';' parts an id from its name, while in
    // readReceivers it parts whole entries, so the two readers cannot be swapped.
    for (const QString &entry : text.split(EntrySeparator, Qt::SkipEmptyParts)) {
        const QString id = entry.section(ReceiverSeparator, 0, 0);
        if (isValidId(id) && !seen.contains(id)) {
            seen.insert(id);
            ids.append(id);
        }
    }
    return ids;
}

QString writeAttachments(const QList<Attachment> &attachments)
{
    QStringList entries;
    for (const Attachment &a : attachments) {
        // One pass: an encoded name holds '%' that a later arg() would fill.
        entries.append(QStringLiteral("%1/%2/%3/%4/0")
                           .arg(encoded(a.name), QString::number(a.size), QString::number(a.modifiedMicros),
                                encoded(a.guid)));
    }
    return entries.join(EntrySeparator);
}

QList<Attachment> readAttachments(const QString &text)
{
    QList<Attachment> attachments;
    for (const QString &entry : text.split(EntrySeparator, Qt::SkipEmptyParts)) {
        const QStringList fields = entry.split(FieldSeparator);
        // Empty fields are kept by the split, so an entry with an empty name still has five. The
        // fifth is required but not read; writeAttachments puts "0" there, as in
        // "a%2Fb.txt/12/5/g1/0".
        if (fields.size() != 5)
            continue;
        Attachment a;
        a.name = decoded(fields.at(0));
        // Text that is no number reads as 0 and the entry is kept.
        a.size = fields.at(1).toULongLong();
        a.modifiedMicros = fields.at(2).toLongLong();
        a.guid = decoded(fields.at(3));
        attachments.append(a);
    }
    return attachments;
}

Body readBody(const QString &content, int most)
{
    Body body;
    // Cut first: the nesting of what is taken out is never looked at.
    const BulkBody::Kept first = BulkBody::firstFiles(content, most);
    if (BoundedXml::depthCheck(first.body) != BoundedXml::Check::Within)
        return body;
    QXmlStreamReader reader(first.body);
    QXmlStreamWriter writer(&body.shown);
    // Counts the open elements: the root makes it 1 and each part under it 2. Every path that
    // consumes an end element has to lower it, or later parts would no longer be seen at depth 2.
    int depth = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        // The body as sent, without a declaration the reader does not need.
        if (reader.isStartDocument() || reader.isEndDocument())
            continue;
        if (reader.isEndElement())
            --depth;
        // The elements right under the root are the body's parts.
        const bool part = reader.isStartElement() && ++depth == 2;
        if (part && reader.name() == QLatin1String("Text"))
            body.showsSomething = true;
        if (part && reader.name() == QLatin1String("File")) {
            // Fetched before readElementText moves the reader on, because attributes() answers for
            // the current element.
            const QXmlStreamAttributes attributes = reader.attributes();
            const int type = attributes.value(QLatin1String("type")).toInt();
            // Only the start tag is written here; the loop copies the picture's content and end
            // tag as it meets them.
            if (type == VmfBody::Picture) {
                body.showsSomething = true;
                writer.writeCurrentToken(reader);
                continue;
            }
            // This leaves the reader on the element's end tag, which the loop then does not see,
            // so depth is lowered by hand below.
            const QString text = reader.readElementText(QXmlStreamReader::IncludeChildElements);
            --depth;
            if (type != VmfBody::File)
                continue;
            // A peer's name is only ever a name; the id names the stored file.
            const QString name = FieldBounds::line(
                QFileInfo(FieldBounds::cut(attributes.value(QLatin1String("name")).toString(), FieldBounds::FileName))
                    .fileName(),
                FieldBounds::FileName);
            // Takes what follows the first ';', so "x;f1" gives "f1". Text without a ';' gives an
            // empty id, which isValidId refuses along with the file.
            const QString fileId = text.section(QLatin1Char(';'), 1);
            if (name.isEmpty() || name == QLatin1String("..") || !isValidId(fileId))
                continue;
            ++body.listed;
            if (body.files.size() < most)
                body.files.append({name, fileId, attributes.value(QLatin1String("size")).toULongLong()});
            continue;
        }
        writer.writeCurrentToken(reader);
    }
    // A body that breaks off midway has already filled shown and files, so callers must test ok
    // before using either.
    body.ok = !reader.hasError();
    body.listed += first.droppedFiles;
    return body;
}

} // namespace BulkLists
