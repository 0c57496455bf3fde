#ifndef SHOWNNAME_H
#define SHOWNNAME_H

#include <QChar>
#include <QString>

// Names that the server or a peer chose (files, groups, discussions) as they
// may be shown: a name must not turn what follows it around nor take more
// than its one line.
namespace ShownName {

// The marks and embeddings that reorder the text around them.
bool isDirectionControl(QChar c);

// The name without direction controls, each run of line breaks one space:
// "invoice\u202Efdp.exe" would read "...exe.pdf", "A\nB" would take two
// lines of a title. Everything else stays as sent.
QString clean(const QString &name);

} // namespace ShownName

#endif // SHOWNNAME_H
