/*
 * Walks the text fragments of a document and turns its links and pictures into stops, in document
 * order. One function gathers the stops of a range and the other takes the first or last of them,
 * so both directions follow the same rules. Nothing is kept between calls, so stops found before
 * an edit may no longer fit the text.
 */
#include "messagestops.h"

#include "Text/messageframeproperty.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextImageFormat>

namespace MessageStops {

QList<Stop> within(const QTextDocument *doc, int from, int to, const EmoticonMap *emoticons)
{
    QList<Stop> stops;
    if (!doc || from >= to)
        return stops;
    Stop link;
    // A link stays open until something other than its continuation follows. It is then kept only
    // if it lies wholly in the range, and the reset makes a call with no link open harmless.
    auto endLink = [&] {
        if (link.isValid() && link.start >= from && link.end <= to)
            stops << link;
        link = Stop();
    };
    // Starts at the block that holds from, so a link begun before it is seen at its full length
    // and left out.
    for (QTextBlock block = doc->findBlock(from); block.isValid() && block.position() < to; block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            const int start = fragment.position();
            const int end = start + fragment.length();
            const QString href = format.isAnchor() ? format.anchorHref() : QString();
            // A link split over fragments (its format changes inside) stays one.
            if (!href.isEmpty() && link.href == href && link.end == start) {
                // A link at 10 to 14 followed by a fragment at 14 to 18 with the same target
                // becomes one stop, 10 to 18.
                link.end = end;
                link.text += fragment.text();
                continue;
            }
            endLink();
            if (!href.isEmpty()) {
                link.start = start;
                link.end = end;
                link.href = href;
                link.text = fragment.text();
                continue;
            }
            if (format.objectType() != QTextFormat::ImageObject)
                continue;
            const QString name = format.toImageFormat().name();
            if (emoticons && emoticons->contains(name))
                continue;
            // Equal pictures side by side share a fragment: each is a stop.
            for (int at = start; at < end; ++at) {
                // Three pictures in a fragment at 20 to 23, asked for from 21 to 23, give stops at
                // 21 and 22.
                if (at < from || at + 1 > to)
                    continue;
                Stop picture;
                picture.start = at;
                picture.end = at + 1;
                picture.picture = name;
                picture.pictureKind = format.property(MsgKind).toInt();
                stops << picture;
            }
        }
        endLink();
    }
    endLink();
    return stops;
}

Stop next(const QTextDocument *doc, int position, bool forward, const EmoticonMap *emoticons)
{
    if (!doc)
        return Stop();
    const int end = doc->characterCount();
    // From a stop at 10 to 14, a caller passes 14 to go forward and 10 to go back, so that stop is
    // not found again.
    const QList<Stop> stops = forward ? within(doc, position, end, emoticons) : within(doc, 0, position, emoticons);
    if (stops.isEmpty())
        return Stop();
    return forward ? stops.first() : stops.last();
}

} // namespace MessageStops
