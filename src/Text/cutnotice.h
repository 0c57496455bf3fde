#ifndef CUTNOTICE_H
#define CUTNOTICE_H

#include <QCoreApplication>
#include <QStringList>

class QDomElement;

// What a message shows of the parts of its body that were left out: the
// body's own marker (the counts the cut at arrival wrote in it, last inside
// the body) and what a view leaves out past its own bounds, as the lines
// that follow the message's content.
class CutNotice
{
    Q_DECLARE_TR_FUNCTIONS(CutNotice)

public:
    // The marker of a body: "<Cut chars= faces= pictures= files=/>", and
    // "<Cut refused="1"/>" for a body that could not be read at all.
    static const QLatin1String Tag;

    // The marker among root's children; nothing when it has none. Counts
    // that are not numbers, or negative, read as none.
    static CutNotice of(const QDomElement &root);

    bool refused = false;
    qint64 chars = 0;
    qint64 faces = 0;
    qint64 pictures = 0;
    qint64 files = 0;

    // What of text fits in *left characters, which shrinks by it; what does
    // not is counted as left out.
    QString takeChars(const QString &text, int *left);

    // One line for each kind of which something was left out.
    QStringList lines() const;
    // What stands in place of a refused message.
    static QString refusedLine();
};

#endif // CUTNOTICE_H
