/*
 * Answers where things lie in a message view by passing each question to the TextFrames helpers or
 * the given layout; it keeps references only, so view and layout must outlive it.
 */
#include "framelocator.h"

#include "Text/textframes.h"

#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <QTextEdit>

FrameLocator::FrameLocator(const QTextEdit &view, const QAbstractTextDocumentLayout &layout)
    : m_view(view)
    , m_layout(layout)
{
}

QPointF FrameLocator::documentPos(const QPoint &viewportPos) const
{
    return TextFrames::documentPos(&m_view, viewportPos);
}

QRectF FrameLocator::frameRect(QTextFrame *frame) const
{
    return m_layout.frameBoundingRect(frame);
}

QTextFrame *FrameLocator::frameAt(const QPointF &docPos) const
{
    // Only the height decides; x is ignored.
    return TextFrames::childAt(m_view.document()->rootFrame(), &m_layout, docPos.y());
}

QTextCharFormat FrameLocator::formatAt(const QPoint &viewportPos) const
{
    return TextFrames::formatAt(&m_view, viewportPos);
}
