/*
 * Builds test documents out of message frames: a spec with defaults for a peer's text message is
 * adjusted by the caller or by the tip helper, then turned into one frame at the document's end.
 */
#ifndef BUBBLEDOCUMENT_H
#define BUBBLEDOCUMENT_H

#include "Text/messageframeproperty.h"

#include <QMap>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QVariant>

// Appends message frames at the end of a document the way the chat view
// does: bordered frames in the root frame with their message properties.
struct BubbleSpec
{
    int side = SidePeer;
    int kind = KindText;
    QString text = QStringLiteral("hello");
    int padding = 5;
    int left = 35;
    int right = 33;
    int top = 2;
    int bottom = 4;
    QMap<int, QVariant> properties;
};

inline QTextFrame *appendBubble(QTextDocument *doc, const BubbleSpec &spec)
{
    QTextCursor cursor(doc);
    // The end lies after the closing edge of the last frame, so repeated calls give sibling
    // frames, not nested ones.
    cursor.movePosition(QTextCursor::End);
    QTextFrameFormat format;
    format.setPosition(QTextFrameFormat::InFlow);
    format.setBorder(1);
    format.setPadding(spec.padding);
    format.setLeftMargin(spec.left);
    format.setRightMargin(spec.right);
    format.setTopMargin(spec.top);
    format.setBottomMargin(spec.bottom);
    format.setProperty(MsgSide, spec.side);
    // A text frame carries no MsgKind property at all, rather than one holding KindText.
    if (spec.kind != KindText)
        format.setProperty(MsgKind, spec.kind);
    // Runs last, so an entry keyed MsgSide here replaces spec.side.
    for (auto it = spec.properties.begin(); it != spec.properties.end(); ++it)
        format.setProperty(it.key(), it.value());
    QTextFrame *frame = cursor.insertFrame(format);
    // insertFrame left the cursor inside the new frame, so the text lands there.
    cursor.insertText(spec.text);
    return frame;
}

inline BubbleSpec tipSpec(const QString &text, int side = SideTip)
{
    BubbleSpec spec;
    spec.side = side;
    spec.text = text;
    spec.padding = 2;
    spec.left = spec.right = spec.top = 0;
    spec.bottom = 2;
    return spec;
}

#endif // BUBBLEDOCUMENT_H
