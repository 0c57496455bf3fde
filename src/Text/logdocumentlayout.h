#ifndef LOGDOCUMENTLAYOUT_H
#define LOGDOCUMENTLAYOUT_H

#include "styledocumentlayout.h"

// What the favourites viewer keeps beside MsgLogSide: an own message's state
// and the message's flag bits, one place above where the chat view has them.
enum FavouriteFrameProperty {
    MsgLogState = QTextFormat::UserProperty + 4,
    MsgLogFlags = QTextFormat::UserProperty + 5
};

// Bit of MsgLogFlags: the message must be signed before it is read.
const int LogMustSign = 0x20000;

// Layout of the favourites viewer: the bubble engine with every message at
// the left (tips centred), the side read from MsgLogSide, and bordered frames
// painted as plain bubbles with the favourites' marks and card faces.
class LogDocumentLayout : public StyleDocumentLayout
{
    Q_OBJECT

public:
    explicit LogDocumentLayout(QTextDocument *doc);

    // Paints a bordered frame in place of its border; rect is the frame's
    // outer rectangle in document coordinates.
    static void drawFrameDecoration(QPainter *painter, QTextFrame *frame, const StyleFrameData *data,
                                    const QRectF &clip, const QRectF &rect);
    // The bubble a bordered frame is painted as, before a tip's icon room
    // is added; empty when there is none.
    static QRectF bubbleRect(const QTextFrameFormat &format, const StyleFrameData *data, const QRectF &rect);
};

#endif // LOGDOCUMENTLAYOUT_H
