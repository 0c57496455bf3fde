#ifndef SHOWNNAME_H
#define SHOWNNAME_H

#include <QChar>
#include <QString>

// Names that the server or a peer chose (files, groups, discussions) as they
// may be shown: a name must not turn what follows it around nor take more
// than its one line.
namespace ShownName {

// Combining marks kept on one character: Vietnamese stacks two, a Tibetan
// cluster a few more; a longer run only draws over the rows around it.
constexpr int MarksPerCharacter = 4;

// The marks and embeddings that reorder the text around them.
bool isDirectionControl(QChar c);

// The name without direction controls, other control characters but the
// tab and noncharacters, each run of line breaks one space, and at most
// MarksPerCharacter combining marks on a character: "invoice\u202Efdp.exe"
// would read "...exe.pdf", "A\nB" would take two lines of a title.
// Everything else stays as sent.
QString clean(const QString &name);

} // namespace ShownName

#endif // SHOWNNAME_H
