/*
 * Lays out a document as one column of root blocks and frames, redoing as little as it can after
 * an edit. A change enters through documentChanged, which ignores it or runs relayout: that picks
 * an item to resume at, refreshes m_items, sends the items through one running Flow, then
 * publishes the size and the area to repaint. Items remember the flow state in front of them,
 * which lets a pass start in the middle and lets untouched items behind an edit merely shift. The
 * queries read the positions a pass left in frame data and block layouts.
 */
#include "styledocumentlayout.h"

#include "blocklines.h"
#include "bubbledecoration.h"
#include "imageobjecthandler.h"
#include "textflow.h"

#include <QPainter>
#include <QTextDocument>
#include <QScopeGuard>
#include <QTextLayout>

#include <algorithm>
#include <limits>

namespace {

const qreal Unlimited = 8388607; // the largest length text layout knows, in px

} // namespace

using namespace TextFlow;

StyleDocumentLayout::StyleDocumentLayout(bool group, QTextDocument *doc, PersonDirectory *people)
    : QAbstractTextDocumentLayout(doc)
    , m_people(people)
    , m_group(group)
{
    // Captures this and not the values, so a map given later through setNameMap is the one used at
    // the next paint.
    m_policy.decorate = [this](QPainter *painter, QTextFrame *frame, const StyleFrameData *data, const QRectF &clip,
                               const QRectF &rect) {
        BubbleDecoration::paint(painter, frame, data, clip, rect, m_group, m_nameMap, m_people);
    };
    init();
}

StyleDocumentLayout::StyleDocumentLayout(const BubbleLayoutPolicy &policy, QTextDocument *doc)
    : QAbstractTextDocumentLayout(doc)
    , m_policy(policy)
{
    init();
}

StyleDocumentLayout::~StyleDocumentLayout() = default;

void StyleDocumentLayout::init()
{
    auto *handler = new ImageObjectHandler(this);
    // Needed before the first layout: resizeInlineObject gives no size to an object whose type has
    // no handler.
    registerHandler(QTextFormat::ImageObject, handler);
}

void StyleDocumentLayout::setNameMap(QMap<QString, QString> *map)
{
    m_nameMap = map;
}

StyleFrameData *StyleDocumentLayout::frameData(QTextFrame *frame) const
{
    // A layout installed before this one leaves records of its own kind.
    auto *data = dynamic_cast<StyleFrameData *>(frame->layoutData());
    if (!data) {
        data = new StyleFrameData;
        // The frame owns its layout data, so this also deletes the foreign record it replaces.
        frame->setLayoutData(data);
    }
    return data;
}

int StyleDocumentLayout::frameSide(QTextFrame *frame) const
{
    return messageSide(frame->frameFormat(), m_policy.sideProperty);
}

// Binary search over the direct children, which relies on them being in document order and not
// overlapping. With children at 5 to 9 and 12 to 20, position 10 passes the first, falls short of
// the second and gives null: it belongs to the parent itself.
QTextFrame *StyleDocumentLayout::childFrameAt(QTextFrame *parent, int position) const
{
    const QList<QTextFrame *> children = parent->childFrames();
    int lo = 0;
    int hi = children.size() - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        QTextFrame *child = children.at(mid);
        if (position < child->firstPosition())
            hi = mid - 1;
        else if (position > child->lastPosition())
            lo = mid + 1;
        else
            return child;
    }
    return nullptr;
}

// Lists direct children only: a nested frame is one item, whatever it contains. Ends are
// inclusive, so a block at 10 with length 6, its separator counted, runs from 10 to 15.
std::vector<StyleDocumentLayout::Item> StyleDocumentLayout::itemsOf(QTextFrame *frame) const
{
    std::vector<Item> items;
    for (QTextFrame::iterator it = frame->begin(); !it.atEnd(); ++it) {
        Item item;
        if (QTextFrame *child = it.currentFrame()) {
            item.frame = child;
            item.start = child->firstPosition();
            item.end = child->lastPosition();
        } else {
            item.block = it.currentBlock();
            item.start = item.block.position();
            item.end = item.start + item.block.length() - 1;
        }
        items.push_back(item);
    }
    return items;
}

// Frame positions are relative to the parent, so they are summed on the way up. The root has no
// parent and adds nothing.
QPointF StyleDocumentLayout::frameOffset(QTextFrame *frame) const
{
    QPointF offset;
    for (QTextFrame *f = frame; f && f->parentFrame(); f = f->parentFrame())
        offset += frameData(f)->position;
    return offset;
}

// The right and bottom edges stop one border width inside the margins. A frame 100 wide with
// margins 10 and 20 and border 2 gives a width of 100 - 4 - 30 + 2 = 68, from 10 to 78.
QRectF StyleDocumentLayout::bubbleBox(const StyleFrameData *data, const QRectF &frameRect)
{
    const qreal b = data->border;
    return QRectF(frameRect.left() + data->leftMargin, frameRect.top() + data->topMargin,
                  frameRect.width() - 2 * b - data->leftMargin - data->rightMargin + b,
                  frameRect.height() - 2 * b - data->topMargin - data->bottomMargin + b);
}

// ---------------------------------------------------------------- layout

void StyleDocumentLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    QTextDocument *doc = document();
    const int length = doc->characterCount();
    // Page size changes arrive as a change of the whole, unchanged document.
    const bool whole = from == 0 && charsRemoved == 0 && charsAdded == length && m_lastLength == length;
    // A new default font rules out both shortcuts, the early return and the width-only pass, since
    // it can change the shape of the text itself.
    const bool sameFont = doc->defaultFont() == m_lastFont;
    const bool widthOnly = whole && sameFont && doc->pageSize().width() != m_lastPageWidth;
    // The view sets the same page size again after its scroll bar showed:
    // nothing the lines depend on changed.
    if (whole && sameFont && !widthOnly && !m_items.empty() && sameLayoutSettings())
        return;
    relayout(from, charsRemoved, charsAdded, widthOnly);
}

void StyleDocumentLayout::setCoveredRight(qreal width)
{
    width = std::max<qreal>(0, width);
    if (width == m_coveredRight)
        return;
    m_coveredRight = width;
    // The lines stay; the tips move.
    if (!m_items.empty())
        relayout(0, 0, 0, true);
}

// Compares with what the last relayout stored at its end. The root's layoutDirty mark, which
// relayout clears, forces a new pass even when all the settings are equal.
bool StyleDocumentLayout::sameLayoutSettings() const
{
    const QTextDocument *doc = document();
    const QTextOption option = doc->defaultTextOption();
    return option.alignment() == m_lastOption.alignment() && option.wrapMode() == m_lastOption.wrapMode()
        && option.flags() == m_lastOption.flags() && option.textDirection() == m_lastOption.textDirection()
        && option.useDesignMetrics() == m_lastOption.useDesignMetrics()
        && option.tabStopDistance() == m_lastOption.tabStopDistance() && option.tabs() == m_lastOption.tabs()
        && doc->indentWidth() == m_lastIndentWidth && m_fixedColumnWidth == m_lastFixedColumnWidth
        && !frameData(doc->rootFrame())->layoutDirty;
}

void StyleDocumentLayout::relayout(int from, int removed, int length, bool widthOnly)
{
    // The passes a change sets off (the view answers a new size with a new
    // width, and that again when its scroll bar shows) share the shaping of
    // long blocks; once the outermost pass ends, it is dropped.
    ++m_relayoutDepth;
    const auto release = qScopeGuard([this] {
        if (--m_relayoutDepth > 0)
            return;
        for (const QTextBlock &block : m_shapedBlocks) {
            if (block.isValid())
                releaseShaping(block.layout());
        }
        m_shapedBlocks.clear();
    });
    QTextDocument *doc = document();
    QTextFrame *root = doc->rootFrame();
    StyleFrameData *rd = frameData(root);
    const QTextFrameFormat format = root->frameFormat();
    const qreal pageWidth = doc->pageSize().width();
    const bool noWrap = pageWidth < 0;

    const qreal oldHeight = m_size.height();
    const qreal top = truncated(format.topMargin());
    const qreal bottom = truncated(format.bottomMargin());
    const qreal left = truncated(format.leftMargin());
    const qreal right = truncated(format.rightMargin());
    const qreal border = truncated(format.border());
    const qreal padding = truncated(format.padding());
    // Must be worked out before the assignments below overwrite the values of the last pass. New
    // geometry shifts or narrows the whole column, so it makes the pass start at the first item
    // and lay the blocks out again.
    const bool geometryChanged = top != rd->topMargin || bottom != rd->bottomMargin || left != rd->leftMargin
        || right != rd->rightMargin || border != rd->border || padding != rd->padding;
    const bool widthChanged = pageWidth != m_lastPageWidth;
    rd->topMargin = top;
    rd->bottomMargin = bottom;
    rd->leftMargin = left;
    rd->rightMargin = right;
    rd->border = border;
    rd->padding = padding;

    const qreal outer = noWrap ? Unlimited : pageWidth;
    // The width left for content. A page of 400 with border 1, padding 4 and side margins of 10
    // leaves 400 - 10 - 20 = 370, and the flow then runs from 15 to 385.
    const qreal given = outer - 2 * (border + padding) - left - right;

    // Resume at the item in front of the first one the change reaches: its
    // rules depend on what follows it.
    size_t index = 0;
    if (!geometryChanged && !widthChanged && !m_items.empty()) {
        auto it = std::upper_bound(m_items.begin(), m_items.end(), from,
                                   [](int pos, const Item &item) { return pos < item.start; });
        // The search finds the first item starting after the change, one step back is the item
        // holding it, and two steps back the one in front. With items starting at 0, 10, 20 and
        // 30, a change at 25 finds index 3 and resumes at 1. A change at 5 would give -1, hence
        // the signed type and the clamp to 0.
        index = size_t(std::max<ptrdiff_t>(0, (it - m_items.begin()) - 2));
    }
    if (geometryChanged)
        widthOnly = false;

    Flow flow;
    flow.frame = root;
    flow.left = left + border + padding;
    flow.right = flow.left + (noWrap ? Unlimited : given);
    flow.noWrap = noWrap;
    flow.relayoutBlocks = widthChanged || geometryChanged;
    if (index == 0) {
        flow.y = top + border + padding;
        m_contentHasAlignment = false;
    } else {
        // Restores the flow as it stood in front of this item, with the widths and the bottom
        // margin of what came before, so that the items above need not be visited.
        const Item &resume = m_items[index];
        flow.y = resume.yBefore;
        flow.contentsWidth = resume.contentsWidthBefore;
        flow.widest = resume.widestBefore;
        flow.prevBottomMargin = resume.prevBottomMargin;
        flow.prevIsBlock = resume.prevIsBlock;
    }
    // Taken now because the pass below rebuilds m_items from index on.
    const qreal restartY = index < m_items.size() ? m_items[index].yBefore : 0;
    layoutRootFrom(index, from, from + removed, length - removed, widthOnly, flow);
    // Stored before finishFlow and only after the pass, because moveRootItems still needs the end
    // of the previous pass to work out the new one.
    m_flowEnd = flow.y;
    finishFlow(flow);

    // Without wrapping, the given width is derived from the Unlimited length, so it is left out
    // and the content alone decides. The ideal width further down leaves it out in both cases.
    const qreal actual = std::max({noWrap ? qreal(0) : given, flow.widest, flow.contentsWidth});
    rd->contentsWidth = given > 0 ? actual : given;
    rd->size = QSizeF(actual + 2 * (border + padding) + left + right, flow.y + padding + border + bottom);
    rd->givenWidth = outer;
    rd->layoutDirty = false;
    m_idealWidth = std::max(flow.widest, flow.contentsWidth) + 2 * (border + padding) + left + right;
    m_lastPageWidth = pageWidth;
    m_lastFont = doc->defaultFont();
    m_lastLength = doc->characterCount();
    m_lastOption = doc->defaultTextOption();
    m_lastIndentWidth = doc->indentWidth();
    m_lastFixedColumnWidth = m_fixedColumnWidth;

    // All that the next pass compares with is stored by now, and has to be: a view may answer
    // documentSizeChanged with a new page width, which enters relayout again from inside the emit.
    const QSizeF oldSize = m_size;
    m_size = rd->size;
    if (m_size != oldSize)
        emit documentSizeChanged(m_size);
    const qreal updateTop = index == 0 ? 0 : restartY;
    // Covers the taller of the old and new heights, so what a shrinking document leaves behind is
    // repainted too. Going from 500 to 300 with a restart at 200 repaints 301 from there down.
    emit update(QRectF(0, updateTop, 1e9, std::max(oldHeight, m_size.height()) - updateTop + 1));
}

void StyleDocumentLayout::layoutRootFrom(size_t index, int from, int changeEnd, int delta, bool widthOnly,
                                         Flow &flow)
{
    // The end of the added characters in new positions, while changeEnd is the end of the removed
    // ones in old positions. Replacing 3 characters at 10 with 5 gives changeEnd 13, delta 2 and
    // to 15.
    const int to = changeEnd + delta;
    // A new width leaves the items as they are, unless an edit whose change
    // is still to come (inside an edit block) moved them.
    const int revision = document()->revision();
    // The list is complete before any item is laid out, because layoutItem is also given the next
    // item. When a width-only pass has to collect again, the largest int as change end means no
    // old item counts as lying behind the change, so all are built anew.
    if (!widthOnly || index != 0 || m_items.empty() || revision != m_itemsRevision)
        collectRootItems(index, widthOnly ? std::numeric_limits<int>::max() : changeEnd, delta);
    m_itemsRevision = revision;
    bool previousCarried = false;
    for (size_t i = index; i < m_items.size(); ++i) {
        // The mark is good for one pass and is cleared as it is read. Two carried items in a row
        // are needed before the rest may just move, since the first of them can have a new
        // neighbour in front.
        const bool carried = m_items[i].carried;
        m_items[i].carried = false;
        // Past the first item behind the change, met in the flow it was left
        // in, the rest only moves: a change costs what it touched, not what
        // follows it.
        if (carried && previousCarried && !widthOnly && !flow.relayoutBlocks
            && flow.prevIsBlock == m_items[i].prevIsBlock && flow.prevBottomMargin == m_items[i].prevBottomMargin) {
            moveRootItems(i, flow);
            return;
        }
        const Item *previous = i > 0 ? &m_items[i - 1] : nullptr;
        const Item *next = i + 1 < m_items.size() ? &m_items[i + 1] : nullptr;
        layoutItem(m_items[i], previous, next, flow, from, to, widthOnly);
        previousCarried = carried;
    }
}

// Shifts the remaining items without laying them out. If the first stood at 240 and the flow now
// arrives at 260, everything moves by 20 and an old end of 900 becomes 920. The running widths are
// rebuilt from each item's own, because an edit above may have changed the maximum that reaches
// them.
void StyleDocumentLayout::moveRootItems(size_t index, Flow &flow)
{
    const qreal dy = flow.y - m_items[index].yBefore;
    for (size_t i = index; i < m_items.size(); ++i) {
        Item &item = m_items[i];
        item.carried = false;
        item.yBefore += dy;
        item.top += dy;
        item.bottom += dy;
        item.widestBefore = flow.widest;
        item.contentsWidthBefore = flow.contentsWidth;
        if (dy != 0) {
            if (item.frame) {
                // Moving the frame is enough: what it contains is placed relative to it.
                frameData(item.frame)->position.ry() += dy;
            } else {
                QTextLayout *layout = item.block.layout();
                layout->setPosition(layout->position() + QPointF(0, dy));
            }
        }
        flow.widest = std::max(flow.widest, item.ownWidest);
        flow.contentsWidth = std::max(flow.contentsWidth, item.ownContentsWidth);
        if (item.aligned)
            m_contentHasAlignment = true;
    }
    flow.y = m_flowEnd + dy;
}

void StyleDocumentLayout::collectRootItems(size_t index, int changeEnd, int delta)
{
    // Read before the resize below drops the item it comes from.
    const int startPosition = index < m_items.size() ? m_items[index].start : 0;
    // The items behind the change are the same ones, moved by delta.
    std::vector<Item> behind;
    for (size_t i = index; i < m_items.size(); ++i) {
        // Strictly behind: an item that starts right at the end of the change may have been merged
        // or split by it, so it is built again.
        if (m_items[i].start > changeEnd) {
            behind.assign(m_items.begin() + ptrdiff_t(i), m_items.end());
            break;
        }
    }
    m_items.resize(index);
    QTextDocument *doc = document();
    const QList<QTextFrame *> children = doc->rootFrame()->childFrames();
    // Positions only grow: the frames are passed in order, not searched for.
    auto child = std::lower_bound(children.begin(), children.end(), startPosition,
                                  [](QTextFrame *frame, int position) { return frame->lastPosition() < position; });
    const int end = doc->characterCount();
    for (int position = startPosition; position < end;) {
        // A picture inserted with a position (as HTML brings it) owns a
        // frame that holds no text: it stays inline and is no item.
        while (child != children.end() && (*child)->lastPosition() < position)
            ++child;
        if (!behind.empty() && position >= behind.front().start + delta) {
            const Item &first = behind.front();
            // The old items are taken back only if the first one is met exactly where delta puts
            // it: one from 50 must turn up at 52 after a net gain of 2, as the same frame, or as
            // the same block with no frame covering that position. Otherwise they are all dropped
            // and the walk goes on to the end of the document.
            const bool same = position == first.start + delta
                && (first.frame ? child != children.end() && *child == first.frame
                                    && first.frame->firstPosition() == position
                                : !(child != children.end() && (*child)->firstPosition() <= position)
                                    && doc->findBlock(position) == first.block);
            if (same) {
                for (Item &item : behind) {
                    item.start += delta;
                    item.end += delta;
                    item.carried = true;
                    m_items.push_back(item);
                }
                return;
            }
            behind.clear();
        }
        Item item;
        if (child != children.end() && (*child)->firstPosition() <= position) {
            item.frame = *child;
            item.start = item.frame->firstPosition();
            item.end = item.frame->lastPosition();
            ++child;
        } else {
            item.block = doc->findBlock(position);
            item.start = item.block.position();
            item.end = item.start + item.block.length() - 1;
        }
        // An item ending before the current position, as an invalid block does, would never move
        // the walk forward, so the loop stops here.
        if (item.end < position)
            break;
        position = item.end + 1;
        m_items.push_back(item);
    }
}

// ---------------------------------------------------------------- queries

int StyleDocumentLayout::pageCount() const
{
    // Text is not broken into pages: relayout uses only the width of the page size.
    return 1;
}

QSizeF StyleDocumentLayout::documentSize() const
{
    return m_size;
}

QRectF StyleDocumentLayout::frameBoundingRect(QTextFrame *frame) const
{
    if (!frame)
        return QRectF();
    if (!frame->parentFrame())
        return QRectF(QPointF(), frameData(frame)->size);
    return QRectF(frameOffset(frame->parentFrame()) + frameData(frame)->position, frameData(frame)->size);
}

QRectF StyleDocumentLayout::blockBoundingRect(const QTextBlock &block) const
{
    if (!block.isValid())
        return QRectF();
    // Descends to the innermost frame around the block, since the block's layout position is
    // relative to that frame. The offset of the whole chain then brings it to document
    // coordinates.
    QTextFrame *frame = document()->rootFrame();
    while (QTextFrame *child = childFrameAt(frame, block.position()))
        frame = child;
    const QTextLayout *layout = block.layout();
    QRectF rect = layout->boundingRect();
    // Keeps only the size of the layout's own rectangle. The corner becomes the layout's origin,
    // to which repaintObject adds its line coordinates.
    rect.moveTopLeft(layout->position() + frameOffset(frame));
    return rect;
}

void StyleDocumentLayout::resizeInlineObject(QTextInlineObject item, int posInDocument, const QTextFormat &format)
{
    const QTextCharFormat charFormat = format.toCharFormat();
    QTextObjectInterface *handler = handlerForObject(charFormat.objectType());
    if (!handler)
        return;
    const QSizeF size = handler->intrinsicSize(document(), posInDocument, format);
    item.setWidth(size.width());
    // Splits the height around the baseline. With a height of 20 and an x-height of 8, halfX is 4,
    // so the ascent is 12 and the descent 8, and the object's middle stands 2 above the baseline.
    // The two always add up to the full height.
    if (charFormat.verticalAlignment() == QTextCharFormat::AlignMiddle) {
        const qreal halfX = QFontMetricsF(charFormat.font()).xHeight() / 2;
        item.setAscent((size.height() + halfX) / 2);
        item.setDescent((size.height() - halfX) / 2);
    } else {
        item.setDescent(0);
        item.setAscent(size.height());
    }
}

void StyleDocumentLayout::positionInlineObject(QTextInlineObject, int, const QTextFormat &)
{
    // Objects never float in these documents.
}

void StyleDocumentLayout::drawInlineObject(QPainter *painter, const QRectF &rect, QTextInlineObject object,
                                           int posInDocument, const QTextFormat &format)
{
    // The base class looks up the handler registered in init and lets it draw.
    QAbstractTextDocumentLayout::drawInlineObject(painter, rect, object, posInDocument, format);
}
