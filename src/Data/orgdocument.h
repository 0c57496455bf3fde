#ifndef ORGDOCUMENT_H
#define ORGDOCUMENT_H

#include <QByteArray>
#include <QString>
#include <QVector>

// An organisation document read into a small element tree: each element's
// tag, the attributes the documents use ("s1" to "s4"; absent ones read as
// empty) and its child elements. Text, comments and other attributes are
// dropped. Reading the whole document first means a document that is not
// well-formed, or that nests deeper than BoundedXml::MaxDepth, is refused
// before anything is changed.
class OrgDocument
{
public:
    struct Element
    {
        QString tag;
        QString s1;
        QString s2;
        QString s3;
        QString s4;
        QVector<Element> children;

        Element() = default;
        Element(const Element &) = default;
        Element(Element &&) = default;
        Element &operator=(const Element &) = default;
        Element &operator=(Element &&) = default;
        // Frees the subtree without recursing, whatever its depth.
        ~Element();

        // The first child element with the tag; null when there is none.
        const Element *firstChild(const QString &childTag) const;
    };

    // False, leaving the document empty, when the body is not well-formed
    // XML with one document element or nests too deep (logged).
    bool setContent(const QByteArray &body);
    bool isNull() const { return m_root.tag.isEmpty(); }
    const Element &documentElement() const { return m_root; }

private:
    Element m_root;
};

#endif // ORGDOCUMENT_H
