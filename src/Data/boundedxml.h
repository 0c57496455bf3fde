#ifndef BOUNDEDXML_H
#define BOUNDEDXML_H

#include "Network/fieldbounds.h"

#include <QByteArray>
#include <QChar>
#include <QString>

class QDomDocument;
class QLoggingCategory;

// XML that others send is read through here before any tree is built: Qt's
// DOM reader recurses once per level of nesting, so a body of a few hundred
// kilobytes could otherwise overflow the stack.
namespace BoundedXml {

// No message, list or notice of ours nests deeper than a few levels.
constexpr int MaxDepth = FieldBounds::Depth;

enum class Check {
    Within,
    TooDeep,
    // A declaration the DOM reader would act on (entities can expand to any
    // depth); no body of ours has one.
    Declaration,
};

// One pass over the tags without recursion. Counts the way the DOM reader
// nests, never less: where the text is broken the reader stops anyway.
Check depthCheck(const QString &xml, int maxDepth = MaxDepth);

// QDomDocument::setContent for text that passes depthCheck; a refusal is
// logged under category and reads like text that does not parse.
bool setContent(QDomDocument &document, const QString &xml, const QLoggingCategory &category);
// The same for bytes, which the DOM reader decodes as it always does.
bool setContent(QDomDocument &document, const QByteArray &xml, const QLoggingCategory &category);

// What a character XML does not allow (a control character, NUL, a byte
// that is no UTF-8) reads as once replaced: a noncharacter, which no sender
// means and ShownName::clean drops.
constexpr QChar Replaced = QChar(0xFDD0);

// The document with each character XmlChars does not allow, raw or as a
// reference (a noncharacter sent among them), replaced by Replaced, so that one
// such character costs its entry, not the whole document; count is set to
// how many were. Documents in UTF-16 or UTF-32 are given back as they are.
QByteArray replaceForbidden(const QByteArray &xml, int *count);

} // namespace BoundedXml

#endif // BOUNDEDXML_H
