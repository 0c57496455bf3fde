/*
 * Streams the XML of a group's member list into a local list, which reaches the caller only once
 * the whole document has parsed.
 */
#include "memberlist.h"

#include <QXmlStreamReader>

bool MemberList::read(const QString &xml, QList<ListedMember> *members)
{
    members->clear();
    QXmlStreamReader reader(xml);
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("l"))
        return false;
    QList<ListedMember> found;
    while (reader.readNextStartElement()) {
        const QXmlStreamAttributes attributes = reader.attributes();
        found.append({attributes.value(QLatin1String("s1")).toString().toUpper(),
                      attributes.value(QLatin1String("s3")).toString(),
                      attributes.value(QLatin1String("n4")).toInt()});
        // Moves on to the member's end tag; otherwise the next readNextStartElement() would stop
        // there, return false and end the list after one member.
        reader.skipCurrentElement();
    }
    // Whatever follows the root must parse too.
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError())
        return false;
    *members = found;
    return true;
}
