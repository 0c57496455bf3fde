#ifndef TEXTFLOW_H
#define TEXTFLOW_H

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextFormat>
#include <QTextFrame>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

// Measures shared by the bubble layout's flows.
namespace TextFlow {

// Text layout keeps lengths on a 1/64 px grid.
inline qreal grid(qreal value)
{
    return std::round(value * 64) / 64;
}

// Frame margins, border and padding are taken to the grid by truncation.
inline qreal truncated(qreal value)
{
    return qreal(qint64(value * 64)) / 64;
}

struct LineMetrics
{
    qreal adjustment = 0; // how far the line is drawn above its slot
    qreal height = 0;     // the room the line takes in the flow
};

// A line takes its height rounded up to whole pixels, except the last line
// of a block, which takes its exact height.
inline LineMetrics lineMetrics(const QTextBlockFormat &format, const QTextLine &line, bool last)
{
    const qreal raw = std::ceil(line.ascent() + line.descent() + line.leading());
    LineMetrics metrics;
    metrics.height = grid(format.lineHeight(raw, 1.0));
    switch (format.lineHeightType()) {
    case QTextBlockFormat::FixedHeight:
        metrics.adjustment = grid(line.ascent() + qMax(line.leading(), qreal(0))) - grid(metrics.height * 4 / 5);
        break;
    case QTextBlockFormat::MinimumHeight:
        metrics.adjustment = grid(line.height()) - metrics.height;
        break;
    default:
        break;
    }
    if (last)
        metrics.height = grid(format.lineHeight(line.height(), 1.0));
    return metrics;
}

inline bool isEmptyBlockBeforeFrame(const QTextBlock &block, const QTextBlockFormat &format, QTextFrame *next)
{
    return next && block.isValid() && block.length() == 1
        && !format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)
        && !format.hasProperty(QTextFormat::BackgroundBrush) && next->firstPosition() == block.position() + 1;
}

inline bool isEmptyBlockAfterFrame(const QTextBlock &block, QTextFrame *previous)
{
    return previous && block.isValid() && block.length() == 1 && block.position() == previous->lastPosition() + 1;
}


// The parts of the selections that fall into a block, for its layout.
inline QVector<QTextLayout::FormatRange>
blockSelections(const QTextBlock &block, const QVector<QAbstractTextDocumentLayout::Selection> &selections)
{
    QVector<QTextLayout::FormatRange> ranges;
    const int blockStart = block.position();
    const int blockEnd = blockStart + block.length();
    for (const QAbstractTextDocumentLayout::Selection &selection : selections) {
        const int start = selection.cursor.selectionStart();
        const int end = selection.cursor.selectionEnd();
        if (start >= blockEnd || end <= blockStart || start == end)
            continue;
        QTextLayout::FormatRange range;
        range.start = std::max(start, blockStart) - blockStart;
        range.length = std::min(end, blockEnd) - blockStart - range.start;
        range.format = selection.format;
        ranges.append(range);
    }
    return ranges;
}

// Hit test inside one block, with the point relative to its frame.
inline int hitBlock(const QTextBlock &block, const QPointF &point, Qt::HitTestAccuracy accuracy)
{
    const QTextLayout *layout = block.layout();
    const QPointF local = point - layout->position();
    const int count = layout->lineCount();
    if (count == 0)
        return accuracy == Qt::ExactHit ? -1 : block.position();
    if (accuracy == Qt::FuzzyHit) {
        if (local.y() < layout->lineAt(0).y())
            return block.position();
        const QTextLine last = layout->lineAt(count - 1);
        if (local.y() >= last.y() + last.height())
            return block.position() + block.length() - 1;
    }
    int index = count - 1;
    for (int i = 0; i < count; ++i) {
        const QTextLine line = layout->lineAt(i);
        if (local.y() < line.y() + line.height()) {
            index = i;
            break;
        }
    }
    const QTextLine line = layout->lineAt(index);
    if (accuracy == Qt::ExactHit) {
        const QRectF text = line.naturalTextRect();
        if (local.y() < text.top() || local.y() >= text.bottom() || local.x() < text.left() || local.x() > text.right())
            return -1;
        return block.position() + line.xToCursor(local.x(), QTextLine::CursorOnCharacter);
    }
    // Between two lines: the start of the lower one.
    if (local.y() < line.y())
        return block.position() + line.textStart();
    return block.position() + line.xToCursor(local.x(), QTextLine::CursorBetweenCharacters);
}

} // namespace TextFlow

#endif // TEXTFLOW_H
