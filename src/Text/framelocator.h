#ifndef FRAMELOCATOR_H
#define FRAMELOCATOR_H

#include <QPointF>
#include <QRectF>
#include <QTextCharFormat>

class QAbstractTextDocumentLayout;
class QTextEdit;
class QTextFrame;

// Where things sit in a message view whose cards are the root frame's
// children: the document point under the mouse, the card there and its box,
// the character format under the mouse.
class FrameLocator
{
public:
    FrameLocator(const QTextEdit &view, const QAbstractTextDocumentLayout &layout);

    QPointF documentPos(const QPoint &viewportPos) const;
    QRectF frameRect(QTextFrame *frame) const;
    // The card at a document point; null between cards.
    QTextFrame *frameAt(const QPointF &docPos) const;
    QTextCharFormat formatAt(const QPoint &viewportPos) const;

private:
    const QTextEdit &m_view;
    const QAbstractTextDocumentLayout &m_layout;
};

#endif // FRAMELOCATOR_H
