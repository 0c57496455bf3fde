#include "orgdocument.h"

#include "boundedxml.h"
#include "Data/Store/datalog.h"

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

bool OrgDocument::setContent(const QByteArray &body)
{
    m_root = Element();
    Element root;
    // The open elements, innermost last; each is its parent's last child.
    QVector<Element *> open;
    QXmlStreamReader reader(body);
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            // No organisation is nearly this deep; a document that is only
            // costs a megabyte of elements for a few kilobytes on the wire.
            if (open.size() >= BoundedXml::MaxDepth) {
                qCWarning(lcData).nospace() << "refused an organisation document of length " << body.size()
                                            << " nested deeper than " << BoundedXml::MaxDepth << " levels";
                return false;
            }
            Element *element = &root;
            if (!open.isEmpty()) {
                open.last()->children.append(Element());
                element = &open.last()->children.last();
            }
            element->tag = sharedTag(reader.qualifiedName());
            readAttributes(reader.attributes(), element);
            open.append(element);
            break;
        }
        case QXmlStreamReader::EndElement:
            open.removeLast();
            break;
        default:
            break;
        }
    }
    if (reader.hasError() || root.tag.isEmpty())
        return false;
    m_root = std::move(root);
    return true;
}
