/*
 * Turns the in-memory company into the XML byte arrays that message handlers attach to their
 * packets. Each function builds one whole document in a fresh Writer: it opens a root element,
 * walks a list in its given order, closes the root and takes the bytes. The company is only read
 * and nothing is cached, so a document shows the state at the moment of the call. The organisation
 * tree and the presence list skip ids that match nobody, while the user list and the group list
 * rely on the company's id lists agreeing with its stored records.
 */
#include "companydocuments.h"

#include <QXmlStreamWriter>

namespace {

// Keeps an XML stream writer together with the buffer it fills. The stream writer holds a pointer
// to that buffer, so both must live in the same object; the arrow operator passes calls straight
// on to the stream writer.
class Writer
{
public:
    Writer() : m_xml(&m_out) {}
    QXmlStreamWriter *operator->() { return &m_xml; }
    QXmlStreamWriter &xml() { return m_xml; }
    // QXmlStreamWriter holds back the end of a start tag or empty element until its next call,
    // since attributes may still follow. The root element must therefore be ended before this is
    // called, or the last tag would be incomplete.
    QByteArray finish() { return m_out; }

private:
    // Must stay declared before m_xml: members are constructed in declaration order, and m_xml is
    // given the address of this array to write into.
    QByteArray m_out;
    QXmlStreamWriter m_xml;
};

// Writes one department and, by recursion, everything below it. Only a top department carries its
// parent id; for the others the nesting of the elements already tells the parent. The children
// lists must form a tree, because a department below itself would make the recursion endless.
void writeDepartment(QXmlStreamWriter &xml, const Company &company, const QString &id, bool top)
{
    const Company::Department *d = company.department(id);
    if (!d)
        return;
    xml.writeStartElement(QStringLiteral("o"));
    if (top)
        xml.writeAttribute(QStringLiteral("s1"), d->parentId);
    xml.writeAttribute(QStringLiteral("s2"), d->id);
    xml.writeAttribute(QStringLiteral("s3"), d->name);
    xml.writeAttribute(QStringLiteral("s4"), QString::number(d->order));
    // Members come before the sub-departments. The order index belongs to the membership and not
    // to the person, so someone in two departments can have a different position in each.
    for (const auto &member : d->members) {
        const Company::Person *p = company.person(member.first);
        if (!p)
            continue;
        xml.writeEmptyElement(QStringLiteral("u"));
        xml.writeAttribute(QStringLiteral("s1"), p->id);
        xml.writeAttribute(QStringLiteral("s2"), p->name);
        xml.writeAttribute(QStringLiteral("s3"), QString::number(member.second));
    }
    for (const QString &child : d->children)
        writeDepartment(xml, company, child, false);
    xml.writeEndElement();
}

} // namespace

QByteArray CompanyDocuments::organisation(const Company &company)
{
    Writer w;
    w->writeStartElement(QStringLiteral("r"));
    w->writeStartElement(QStringLiteral("ao"));
    for (const QString &id : company.topDepartments())
        writeDepartment(w.xml(), company, id, true);
    w->writeEndElement();
    w->writeEndElement();
    return w.finish();
}

QByteArray CompanyDocuments::userList(const Company &company)
{
    Writer w;
    w->writeStartElement(QStringLiteral("l"));
    // The ids come from the company's own ordered list, so each is expected to have a person
    // record and the lookup is used without a null check.
    for (const QString &id : company.personIds()) {
        const Company::Person *p = company.person(id);
        w->writeStartElement(QStringLiteral("u"));
        w->writeAttribute(QStringLiteral("s1"), p->id);
        w->writeAttribute(QStringLiteral("s2"), p->name);
        w->writeAttribute(QStringLiteral("s5"), p->avatarPath);
        w->writeAttribute(QStringLiteral("s7"), p->tel);
        w->writeAttribute(QStringLiteral("s8"), p->mobile);
        w->writeAttribute(QStringLiteral("s9"), p->shortNumber);
        w->writeAttribute(QStringLiteral("s10"), p->email);
        w->writeAttribute(QStringLiteral("s11"), p->position);
        w->writeAttribute(QStringLiteral("s12"), p->room);
        w->writeAttribute(QStringLiteral("s13"), p->initials);
        w->writeAttribute(QStringLiteral("s14"), p->fullSpell);
        w->writeAttribute(QStringLiteral("s15"), QString::number(p->sex));
        w->writeAttribute(QStringLiteral("s16"), QString::number(p->birthday));
        w->writeAttribute(QStringLiteral("s17"), QString::number(p->accountState));
        w->writeAttribute(QStringLiteral("s18"), p->brandId);
        // The signature is a child element, not an attribute, so it has to follow the last
        // attribute. An empty one is left out altogether.
        if (!p->signature.isEmpty())
            w->writeTextElement(QStringLiteral("n"), p->signature);
        w->writeEndElement();
    }
    w->writeEndElement();
    return w.finish();
}

// Answers the fields in the order they were asked for. A name that is not known here yields no
// element, so "JOB,XYZ" gives a single "i" for JOB, whereas a known field with no value still
// gives an empty "i".
QByteArray CompanyDocuments::profile(const Company::Person &person, const QStringList &fields)
{
    Writer w;
    w->writeStartElement(QStringLiteral("r"));
    for (const QString &field : fields) {
        QString value;
        if (field == QLatin1String("NAME"))
            value = person.name;
        else if (field == QLatin1String("JOB"))
            value = person.position;
        else if (field == QLatin1String("OPHONE"))
            value = person.tel;
        else if (field == QLatin1String("MOBILE"))
            value = person.mobile;
        else if (field == QLatin1String("BIRTHDAY"))
            value = QString::number(person.birthday);
        else if (field == QLatin1String("ROOMNUM"))
            value = person.room;
        else if (field == QLatin1String("SEX"))
            value = QString::number(person.sex);
        else if (field == QLatin1String("EMAIL"))
            value = person.email;
        else if (field == QLatin1String("NOTE"))
            value = person.signature;
        else
            continue;
        w->writeStartElement(QStringLiteral("i"));
        w->writeAttribute(QStringLiteral("s1"), field);
        w->writeCharacters(value);
        w->writeEndElement();
    }
    w->writeEndElement();
    return w.finish();
}

QByteArray CompanyDocuments::contacts(const Company::Account &account)
{
    Writer w;
    w->writeStartElement(QStringLiteral("l"));
    // The default category is never listed: the client makes it for contacts without one.
    for (const Company::Category &c : account.categories) {
        if (c.id.isEmpty())
            continue;
        w->writeEmptyElement(QStringLiteral("g"));
        w->writeAttribute(QStringLiteral("s1"), c.id);
        w->writeAttribute(QStringLiteral("s2"), c.name);
    }
    // A second pass, so that all categories stand before the contacts that refer to them. Contacts
    // of the default category get an empty "s3", and a user filed in two categories is written
    // twice.
    for (const Company::Category &c : account.categories) {
        for (const QString &userId : c.userIds) {
            w->writeEmptyElement(QStringLiteral("u"));
            w->writeAttribute(QStringLiteral("s1"), userId);
            w->writeAttribute(QStringLiteral("s2"), QString());
            w->writeAttribute(QStringLiteral("s3"), c.id);
        }
    }
    w->writeEndElement();
    return w.finish();
}

QByteArray CompanyDocuments::groupList(const Company &company, const QString &userId)
{
    Writer w;
    w->writeStartElement(QStringLiteral("l"));
    for (const QString &id : company.groupsOf(userId)) {
        const Company::Group *g = company.group(id);
        // The owner's name is looked up on each call, so a renamed person shows at once. An owner
        // id without a person gives an empty name instead of dropping the group.
        const Company::Person *owner = company.person(g->ownerId);
        w->writeStartElement(QStringLiteral("g"));
        w->writeAttribute(QStringLiteral("s1"), g->id);
        w->writeAttribute(QStringLiteral("s2"), g->name);
        w->writeAttribute(QStringLiteral("s4"), g->ownerId);
        w->writeAttribute(QStringLiteral("s5"), company.siteId());
        w->writeAttribute(QStringLiteral("s6"), owner ? owner->name : QString());
        w->writeAttribute(QStringLiteral("s17"), QString::number(g->created));
        w->writeAttribute(QStringLiteral("n3"), QString::number(g->kind));
        w->writeAttribute(QStringLiteral("n13"), QString::number(g->number));
        w->writeAttribute(QStringLiteral("n18"), QStringLiteral("0"));
        w->writeTextElement(QStringLiteral("s15"), g->description);
        w->writeEndElement();
    }
    w->writeEndElement();
    return w.finish();
}

QByteArray CompanyDocuments::memberList(const Company::Group &group)
{
    Writer w;
    w->writeStartElement(QStringLiteral("l"));
    for (const Company::GroupMember &m : group.members) {
        w->writeEmptyElement(QStringLiteral("m"));
        w->writeAttribute(QStringLiteral("s1"), m.userId);
        w->writeAttribute(QStringLiteral("s3"), m.card);
        // The role tells administrators (1) from the rest. It does not mark the owner, who is
        // named by the group's owner id and may well have role 0 here.
        w->writeAttribute(QStringLiteral("n4"), QString::number(m.role));
    }
    w->writeEndElement();
    return w.finish();
}

QByteArray CompanyDocuments::presence(const Company &company, const QStringList &userIds,
                                      const QHash<QString, QList<Company::Terminal>> &live)
{
    Writer w;
    w->writeStartElement(QStringLiteral("l"));
    for (const QString &id : userIds) {
        const Company::Person *p = company.person(id);
        if (!p)
            continue;
        // An entry in the live map replaces the stored terminals completely, even when its list is
        // empty; the two are never merged.
        const QList<Company::Terminal> terminals = live.value(id, p->terminals);
        QStringList types;
        QStringList states;
        // Types and states are parallel lists and must keep the same length and order. Terminals
        // of type 1 online and type 4 away become "1;4" and "1;2".
        for (const Company::Terminal &t : terminals) {
            types.append(QString::number(t.type));
            states.append(QString::number(t.state));
        }
        // Somebody without any terminal is reported as one offline desktop, so neither list is
        // ever empty.
        if (types.isEmpty()) {
            types.append(QStringLiteral("1"));
            states.append(QStringLiteral("0"));
        }
        w->writeEmptyElement(QStringLiteral("u"));
        w->writeAttribute(QStringLiteral("s1"), id);
        w->writeAttribute(QStringLiteral("s2"), types.join(QLatin1Char(';')));
        w->writeAttribute(QStringLiteral("s3"), states.join(QLatin1Char(';')));
    }
    w->writeEndElement();
    return w.finish();
}

QByteArray CompanyDocuments::webApps(const Company &company)
{
    Writer w;
    w->writeStartElement(QStringLiteral("l"));
    // The window key is written twice, as "s1" and "s14". With the default size of 800 by 600,
    // "s8" reads {width:800,height:600}.
    for (const Company::WebApp &a : company.webApps()) {
        w->writeEmptyElement(QStringLiteral("a"));
        w->writeAttribute(QStringLiteral("s1"), a.windowKey);
        w->writeAttribute(QStringLiteral("s2"), QString::number(a.kind));
        w->writeAttribute(QStringLiteral("s4"), a.name);
        w->writeAttribute(QStringLiteral("s5"), a.address);
        w->writeAttribute(QStringLiteral("s6"), QString::number(a.openMode));
        w->writeAttribute(QStringLiteral("s7"), a.iconPath);
        // Unquoted names, as the server's own configuration writes them.
        w->writeAttribute(QStringLiteral("s8"),
                          QStringLiteral("{width:%1,height:%2}").arg(a.width).arg(a.height));
        w->writeAttribute(QStringLiteral("s11"), QString());
        w->writeAttribute(QStringLiteral("s12"), QStringLiteral("0"));
        w->writeAttribute(QStringLiteral("s13"), QString::number(a.time));
        w->writeAttribute(QStringLiteral("s14"), a.windowKey);
        w->writeAttribute(QStringLiteral("s15"), QStringLiteral("0"));
    }
    w->writeEndElement();
    return w.finish();
}

QByteArray CompanyDocuments::faces(const Company::Account &account)
{
    Writer w;
    w->writeStartElement(QStringLiteral("l"));
    for (const Company::Face &f : account.faces) {
        w->writeEmptyElement(QStringLiteral("f"));
        w->writeAttribute(QStringLiteral("s1"), f.id);
        w->writeAttribute(QStringLiteral("s2"), f.guid);
        // The time the emoticon was added is written as the stored number, with no conversion of
        // its unit.
        w->writeAttribute(QStringLiteral("s5"), QString::number(f.added));
    }
    w->writeEndElement();
    return w.finish();
}
