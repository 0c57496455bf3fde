#include "memberlist.h"

#include "Data/Store/datalog.h"
#include "listreader.h"

bool MemberList::read(const QByteArray &body, QList<ListedMember> *members)
{
    members->clear();
    ListReader list(body);
    if (!list.readNextStartElement() || list.reader().name() != QLatin1String("l"))
        return false;
    QList<ListedMember> found;
    bool cut = false;
    while (list.readNextStartElement()) {
        if (found.size() == MaxMembers) {
            cut = true;
            break;
        }
        const QXmlStreamAttributes attributes = list.reader().attributes();
        found.append({attributes.value(QLatin1String("s1")).toString().toUpper(),
                      FieldBounds::line(attributes.value(QLatin1String("s3")).toString(), FieldBounds::Name),
                      attributes.value(QLatin1String("n4")).toInt()});
        list.skipCurrentElement();
    }
    // Whatever follows the root must parse too, as far as it is read.
    while (!cut && !list.reader().atEnd())
        list.readNext();
    if (list.hasError() && !cut)
        return false;
    if (cut)
        qCWarning(lcData) << "member list cut to its first" << MaxMembers << "members";
    if (list.replaced())
        qCWarning(lcData) << "member list:" << list.replaced() << "characters XML cannot carry replaced";
    *members = found;
    return true;
}

bool MemberList::read(const QString &xml, QList<ListedMember> *members)
{
    return read(xml.toUtf8(), members);
}
