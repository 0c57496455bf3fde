// Painting and hit tests of the bubble layout: both find the root's items
// by bisection over their vertical extents.
#include "styledocumentlayout.h"

#include "textflow.h"

#include <QPainter>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

using namespace TextFlow;

// Paints the laid-out document and maps points back to text positions. Both walks start at the
// root frame and go down through nested frames, passing coordinates relative to the parent at each
// level. For the root they search m_items, whose extents must be current and in ascending order;
// for inner frames they rebuild the item list, as those records are not kept after layout. Drawing
// and hit testing lay out the whole document first if there are no root items yet.
struct StyleDocumentLayout::PaintState
{
    // Held by reference, so the state is valid only during the draw call that built it.
    const PaintContext &context;
    bool clipValid;
};

// ---------------------------------------------------------------- painting

void StyleDocumentLayout::draw(QPainter *painter, const PaintContext &context)
{
    QTextFrame *root = document()->rootFrame();
    if (m_items.empty() || frameData(root)->layoutDirty)
        relayout(0, 0, document()->characterCount(), false);
    const PaintState state{context, context.clip.isValid()};
    drawFrame(painter, state, root, QPointF());
}

// The offset is the parent's origin in document coordinates. The order matters: background, then
// decoration, then contents, each painting over the one before. A frame not laid out yet is
// skipped, since its size would be stale.
void StyleDocumentLayout::drawFrame(QPainter *painter, const PaintState &state, QTextFrame *frame,
                                    const QPointF &offset) const
{
    const StyleFrameData *d = frameData(frame);
    if (d->layoutDirty)
        return;
    const bool isRoot = !frame->parentFrame();
    const QPointF origin = offset + d->position;
    const QRectF rect(origin, d->size);
    const QRectF &clip = state.context.clip;
    // Marks and badges reach beside a bubble: only the vertical extent decides.
    if (state.clipValid && (rect.top() > clip.bottom() || rect.bottom() < clip.top()))
        return;

    const QTextFrameFormat format = frame->frameFormat();
    const QBrush background = format.background();
    if (background.style() != Qt::NoBrush) {
        if (isRoot && state.clipValid) {
            QBrush brush = background;
            // The brush is scaled to the device, not to the clip, so a gradient defined from 0 to
            // 1 spans the whole device and partial repaints line up.
            if (brush.gradient() && painter->device())
                brush.setTransform(QTransform::fromScale(painter->device()->width(), painter->device()->height()));
            painter->fillRect(clip, brush);
        } else {
            const qreal b = d->border;
            painter->fillRect(rect.adjusted(d->leftMargin + b, d->topMargin + b, -(d->rightMargin + b),
                                            -(d->bottomMargin + b)),
                              background);
        }
    }
    // An empty std::function throws when called, so a policy without a decorator has to be caught
    // here.
    if (!isRoot && d->border != 0 && m_policy.decorate)
        m_policy.decorate(painter, frame, d, clip, rect);

    const bool bordered = !isRoot && d->border != 0;
    // An unbordered frame gets a null box, which drawBlock takes as no box to clip to.
    const QRectF box = bordered ? bubbleBox(d, rect) : QRectF();
    const bool noSelection = bordered && format.hasProperty(MsgNoSelection);

    if (isRoot) {
        // Only the message frames show; the lines between them never do.
        size_t first = 0;
        if (state.clipValid) {
            // Finds the first item ending below the clip's top. With bottoms at 40, 90 and 150 and
            // a clip from 90, painting starts at the third; the loop then ends at the first item
            // that begins below the clip.
            auto it = std::upper_bound(m_items.begin(), m_items.end(), clip.top(),
                                       [](qreal y, const Item &item) { return y < item.bottom; });
            first = size_t(it - m_items.begin());
        }
        for (size_t i = first; i < m_items.size(); ++i) {
            const Item &item = m_items[i];
            if (state.clipValid && item.top > clip.bottom())
                break;
            if (item.frame)
                drawFrame(painter, state, item.frame, origin);
        }
        return;
    }

    const std::vector<Item> items = itemsOf(frame);
    QTextFrame *previousFrame = nullptr;
    for (const Item &item : items) {
        if (item.frame) {
            drawFrame(painter, state, item.frame, origin);
            previousFrame = item.frame;
            continue;
        }
        const bool afterFrame = isEmptyBlockAfterFrame(item.block, previousFrame);
        drawBlock(painter, state, item.block, origin, box, noSelection, afterFrame);
        // Cleared so that only a block directly behind a frame can count as the empty one beside
        // it, which is drawn without selection.
        previousFrame = nullptr;
    }
}

void StyleDocumentLayout::drawBlock(QPainter *painter, const PaintState &state, const QTextBlock &block,
                                    const QPointF &offset, const QRectF &box, bool noSelection,
                                    bool clearSelection) const
{
    QTextLayout *layout = block.layout();
    const QRectF bounds = layout->boundingRect().translated(layout->position() + offset);
    const QRectF &contextClip = state.context.clip;
    // Widened by the cursor on both sides, so a caret at the edge of a line is still painted when
    // only its strip is repainted.
    if (state.clipValid && !bounds.adjusted(-m_cursorWidth, 0, m_cursorWidth, 0).intersects(contextClip))
        return;

    QRectF clip = contextClip;
    if (state.clipValid && box.isValid())
        clip = contextClip & box;

    const QTextBlockFormat format = block.blockFormat();
    const QBrush background = format.background();
    if (background.style() != Qt::NoBrush)
        painter->fillRect(bounds, background);

    QVector<QTextLayout::FormatRange> selections;
    if (!noSelection && !clearSelection)
        selections = blockSelections(block, state.context.selections);

    // Clip and pen are changed below and must not carry over to the next block.
    painter->save();
    if (clip.isValid() && box.isValid())
        painter->setClipRect(clip, Qt::IntersectClip);
    painter->setPen(state.context.palette.color(QPalette::Text));
    layout->draw(painter, offset, selections, clip.isValid() ? clip : QRectF());
    const int cursor = state.context.cursorPosition;
    // The length includes the paragraph separator, so a cursor behind the last character still
    // belongs to this block and the position after that to the next. A negative cursor matches no
    // block.
    if (cursor >= block.position() && cursor < block.position() + block.length())
        layout->drawCursor(painter, offset, cursor - block.position(), m_cursorWidth);
    painter->restore();
}

// ---------------------------------------------------------------- hit tests

int StyleDocumentLayout::hitTest(const QPointF &point, Qt::HitTestAccuracy accuracy) const
{
    QTextFrame *root = document()->rootFrame();
    // A hit test may come before the first paint, so it can trigger the layout itself despite
    // being const.
    if (m_items.empty())
        const_cast<StyleDocumentLayout *>(this)->relayout(0, 0, document()->characterCount(), false);
    return hitFrame(root, point, accuracy);
}

// Takes the point in the parent's coordinates and recurses with it relative to this frame. An
// exact hit returns -1 when nothing lies under the point; a fuzzy one settles for a nearby
// position.
int StyleDocumentLayout::hitFrame(QTextFrame *frame, const QPointF &point, Qt::HitTestAccuracy accuracy) const
{
    const StyleFrameData *d = frameData(frame);
    const QPointF local = point - d->position;
    const bool isRoot = !frame->parentFrame();
    std::vector<Item> nested;
    if (!isRoot) {
        // Nested flows are small: their extents come from their layouts.
        nested = itemsOf(frame);
        for (size_t i = 0; i < nested.size(); ++i) {
            Item &item = nested[i];
            if (item.frame) {
                const StyleFrameData *cd = frameData(item.frame);
                item.top = cd->position.y();
                item.bottom = item.top + cd->size.height();
                continue;
            }
            const QTextLayout *layout = item.block.layout();
            QTextFrame *next = i + 1 < nested.size() ? nested[i + 1].frame : nullptr;
            QTextFrame *previous = i > 0 ? nested[i - 1].frame : nullptr;
            // Empty blocks around frames keep zero height here as they do in the root's items, so
            // the skip below treats both alike.
            item.top = item.bottom = layout->position().y();
            if (!isEmptyBlockBeforeFrame(item.block, item.block.blockFormat(), next)
                && !isEmptyBlockAfterFrame(item.block, previous))
                item.bottom = item.top + layout->boundingRect().bottom();
        }
    }
    const std::vector<Item> &items = isRoot ? m_items : nested;
    if (items.empty())
        return accuracy == Qt::ExactHit ? -1 : frame->firstPosition();

    // Above the content: the frame's start; the empty lines around frames
    // take no room and are never hit.
    if (accuracy == Qt::FuzzyHit && local.y() < d->topMargin + d->border + d->padding)
        return frame->firstPosition();
    // The first item reaching below the point.
    auto it = std::lower_bound(items.begin(), items.end(), local.y(),
                               [](const Item &item, qreal y) { return item.bottom < y; });
    // The last item is never skipped, so the search still has one to answer with.
    while (it != items.end() && !it->frame && it->top == it->bottom && it + 1 != items.end())
        ++it;
    // Below a block's lines but within its room: the next item's start.
    if (it != items.end() && !it->frame) {
        const QTextLayout *layout = it->block.layout();
        if (local.y() > layout->position().y() + layout->boundingRect().bottom())
            ++it;
    }
    if (it == items.end())
        return accuracy == Qt::ExactHit ? -1 : frame->lastPosition(); else if (it->top > local.y() && accuracy == Qt::ExactHit) {
        return -1;
    }
    if (it->frame) {
        const StyleFrameData *cd = frameData(it->frame);
        // Extents in the list are vertical only, so an exact hit also checks the sides; a point
        // beside a bubble is a miss, while a fuzzy hit goes into the frame.
        if (accuracy == Qt::ExactHit && !QRectF(cd->position, cd->size).contains(local))
            return -1;
        return hitFrame(it->frame, local, accuracy);
    }
    return TextFlow::hitBlock(it->block, local, accuracy);
}
