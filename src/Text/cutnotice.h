#ifndef CUTNOTICE_H
#define CUTNOTICE_H

#include "Network/fieldbounds.h"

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

    // What of text fits in the characters the message has left, which
    // shrink by it; what does not is counted as left out. An emoticon code
    // is kept whole or left out, never shown as a shorter one.
    QString takeChars(const QString &text);
    // Whether a file element of this type is shown: past the message's
    // pictures or file offers it is only counted as left out.
    bool admitFile(int type);
    // Counts the file offers among the siblings after element, where the
    // walk over a body ended: they are not shown.
    void countOffersAfter(const QDomElement &element);

    // One line for each kind of which something was left out.
    QStringList lines() const;
    // What stands in place of a refused message.
    static QString refusedLine();

private:
    int m_charsLeft = FieldBounds::MessageChars;
    int m_pictures = 0; // picture elements shown
    int m_offers = 0;   // file and folder offers shown
};

#endif // CUTNOTICE_H
