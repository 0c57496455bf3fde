#ifndef MESSAGESTOPS_H
#define MESSAGESTOPS_H

#include "Text/messageviewcontext.h"

#include <QList>
#include <QString>

class QTextDocument;

// Where the keyboard can stand in a message view: its links (a file card's
// "Open", a link card) and its pictures, in document order. Emoticons and
// mentions are text, not stops.
namespace MessageStops {

struct Stop
{
    int start = -1;
    int end = -1;
    // A link's target; empty for a picture.
    QString href;
    // A picture's name in the document and the card kind it shows.
    QString picture;
    int pictureKind = 0;
    // The words of a link.
    QString text;

    bool isValid() const { return start >= 0 && end > start; }
    bool isLink() const { return !href.isEmpty(); }
    bool operator==(const Stop &other) const { return start == other.start && end == other.end; }
};

// The stops that lie wholly in [from, to).
QList<Stop> within(const QTextDocument *doc, int from, int to, const EmoticonMap *emoticons);
// The first stop at or after position (forward), or the last one ending at
// or before it; invalid when there is none.
Stop next(const QTextDocument *doc, int position, bool forward, const EmoticonMap *emoticons);

} // namespace MessageStops

#endif // MESSAGESTOPS_H
