#include "orgdocument.h"

#include "boundedxml.h"
#include "Data/Store/datalog.h"

#include <QBuffer>
#include <QXmlStreamReader>

namespace {

// The tags of the documents, shared instead of allocated per element.
QString sharedTag(const QStringRef &name)
{
    static const QString tags[] = {QStringLiteral("u"),  QStringLiteral("o"),  QStringLiteral("ao"),
                                   QStringLiteral("ro"), QStringLiteral("uo"), QStringLiteral("do"),
                                   QStringLiteral("ui")};
    for (const QString &tag : tags) {
        if (name == tag)
            return tag;
    }
    return name.toString();
}

void readAttributes(const QXmlStreamAttributes &attributes, OrgDocument::Element *element)
{
    for (const QXmlStreamAttribute &attribute : attributes) {
        const QStringRef name = attribute.qualifiedName();
        if (name.size() != 2 || name.at(0) != QLatin1Char('s'))
            continue;
        switch (name.at(1).unicode()) {
        case '1':
            element->s1 = attribute.value().toString();
            break;
        case '2':
            element->s2 = attribute.value().toString();
            break;
        case '3':
            element->s3 = attribute.value().toString();
            break;
        case '4':
            element->s4 = attribute.value().toString();
            break;
        default:
            break;
        }
    }
}

} // namespace

OrgDocument::Element::~Element()
{
    if (children.isEmpty())
        return;
    // Each list's children hand their own lists over before the list goes,
    // so no element's destructor runs inside another's.
    QVector<QVector<Element>> lists;
    lists.append(std::move(children));
    while (!lists.isEmpty()) {
        QVector<Element> list = lists.takeLast();
        // A list shared with a copy is only released here.
        if (!list.isDetached())
            continue;
        for (Element &child : list) {
            if (!child.children.isEmpty())
                lists.append(std::move(child.children));
        }
    }
}

const OrgDocument::Element *OrgDocument::Element::firstChild(const QString &childTag) const
{
    for (const Element &child : children) {
        if (child.tag == childTag)
            return &child;
    }
    return nullptr;
}

namespace {

// Takes the replaced characters out of an element's texts; false when the
// id it is known by carried one, as it then names nothing the server knows.
bool cleanElement(OrgDocument::Element *element)
{
    const QString &id = element->tag == QLatin1String("o") ? element->s2 : element->s1;
    if (id.contains(BoundedXml::Replaced))
        return false;
    for (QString *text : {&element->s1, &element->s2, &element->s3, &element->s4})
        text->remove(BoundedXml::Replaced);
    return true;
}

} // namespace

bool OrgDocument::setContent(const QByteArray &body)
{
    m_root = Element();
    int replaced = 0;
    const QByteArray text = BoundedXml::replaceForbidden(body, &replaced);
    Element root;
    // The open elements, innermost last; each is its parent's last child.
    QVector<Element *> open;
    // Levels of an element left out, with what it holds.
    int skipping = 0;
    int departments = 0;
    int members = 0;
    int leftOut = 0;
    int cleaned = 0;
    int refused = 0;
    QString firstCleaned;
    // Read through a device, the reader decodes a block at a time instead
    // of the whole document into one text twice its size.
    QBuffer device;
    device.setData(text);
    device.open(QIODevice::ReadOnly);
    QXmlStreamReader reader(&device);
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            // No organisation is nearly this deep; a document that is only
            // costs a megabyte of elements for a few kilobytes on the wire.
            if (open.size() + skipping >= BoundedXml::MaxDepth) {
                qCWarning(lcData).nospace() << "refused an organisation document of length " << body.size()
                                            << " nested deeper than " << BoundedXml::MaxDepth << " levels";
                return false;
            }
            if (skipping > 0) {
                ++skipping;
                break;
            }
            Element element;
            element.tag = sharedTag(reader.qualifiedName());
            readAttributes(reader.attributes(), &element);
            if (replaced > 0 && !open.isEmpty()) {
                const bool hadReplaced = element.s1.contains(BoundedXml::Replaced)
                    || element.s2.contains(BoundedXml::Replaced) || element.s3.contains(BoundedXml::Replaced)
                    || element.s4.contains(BoundedXml::Replaced);
                if (hadReplaced && !cleanElement(&element)) {
                    ++refused;
                    skipping = 1;
                    break;
                }
                if (hadReplaced && cleaned++ == 0)
                    firstCleaned = element.tag == QLatin1String("o") ? element.s2 : element.s1;
            }
            // Past what any company has, the rest of the document is left out.
            const bool department = element.tag == QLatin1String("o");
            const bool member = element.tag == QLatin1String("u");
            if ((department && departments >= FieldBounds::Departments)
                || (member && members >= FieldBounds::People)) {
                ++leftOut;
                skipping = 1;
                break;
            }
            departments += department;
            members += member;
            Element *added = &root;
            if (!open.isEmpty()) {
                open.last()->children.append(std::move(element));
                added = &open.last()->children.last();
            } else {
                root = std::move(element);
            }
            open.append(added);
            break;
        }
        case QXmlStreamReader::EndElement:
            if (skipping > 0)
                --skipping;
            else
                open.removeLast();
            break;
        default:
            break;
        }
    }
    if (reader.hasError() || root.tag.isEmpty())
        return false;
    // Once per document, with counts and an id: names may be private.
    if (replaced > 0) {
        qCWarning(lcData).nospace() << "an organisation document carried " << replaced
                                    << " characters XML does not allow: " << cleaned
                                    << " departments or members cleaned (the first: " << firstCleaned << "), "
                                    << refused << " left out for their id";
    }
    if (leftOut > 0) {
        qCWarning(lcData).nospace() << "an organisation document brought more than " << FieldBounds::Departments
                                    << " departments or " << FieldBounds::People << " memberships: "
                                    << leftOut << " more left out";
    }
    m_root = std::move(root);
    return true;
}
