/*
 * Turns a member list document into entries of id, card and role by handing ListReader a callback
 * that runs once per kept entry.
 */
#include "memberlist.h"

#include "Data/Store/datalog.h"
#include "listreader.h"

bool MemberList::read(const QByteArray &body, QList<ListedMember> *members)
{
    members->clear();
    ListReader list(body);
    QList<ListedMember> found;
    const auto take = [&found](const QXmlStreamAttributes &attributes) {
        found.append({attributes.value(QLatin1String("s1")).toString().toUpper(),
                      FieldBounds::line(attributes.value(QLatin1String("s3")).toString(), FieldBounds::Name),
                      attributes.value(QLatin1String("n4")).toInt()});
    };
    // The empty tag list accepts every child of the root. A list cut at MaxMembers still counts as
    // Read and keeps its first members.
    const ListReader::Outcome outcome = list.readEntries({lcData, "member list", "members"}, MaxMembers, {}, take);
    if (outcome != ListReader::Outcome::Read)
        return false;
    *members = found;
    return true;
}

bool MemberList::read(const QString &xml, QList<ListedMember> *members)
{
    return read(xml.toUtf8(), members);
}
