#ifndef XMLCHARS_H
#define XMLCHARS_H

#include <QChar>
#include <QString>

// The one rule for which characters a document from outside may carry, for
// every reader that cleans one before parsing it: what XML 1.0 allows, less
// the noncharacters U+FDD0 to U+FDEF. XML allows those, but this client
// keeps them for itself (BoundedXml marks what it replaced with one), so one
// that is sent is replaced like a control character: none is ever taken for
// the client's own.
namespace XmlChars {

bool allowed(uint c);

// The length of the well-formed (shortest) UTF-8 sequence at i that spells
// an allowed character, 0 when there is none; never reads at or past end.
int utf8Length(const char *data, int i, int end);

// The length of the character reference ("&#65;", "&#x41;") at from, 0 when
// there is none, never reading at or past end; *code gets the character it
// names, any value past the last character read as one past it (leading
// zeros are no digits of worth, however many).
int reference(const char *data, int from, int end, uint *code);

// Each unit of text that is no allowed character (a lone surrogate, a
// control, a noncharacter) becomes replacement; whether any did.
bool clean(QString &text, QChar replacement = QChar(QChar::ReplacementCharacter));

} // namespace XmlChars

#endif // XMLCHARS_H
