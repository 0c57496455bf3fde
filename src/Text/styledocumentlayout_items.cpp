// One item of the root's flow laid out: a message frame with its bubble,
// or a block of text beside or below the frames.
#include "styledocumentlayout.h"

#include "blocklines.h"
#include "bubbledecoration.h"
#include "imageobjecthandler.h"
#include "textflow.h"

#include <QScopeGuard>
#include <QStyle>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// Places items one after another in a flow that carries the running y, the widest content and the
// margin still pending from the previous block. layoutItem snapshots the flow and hands over to a
// frame or a block routine; layoutFrame opens a fresh flow inside the frame and runs its own items
// through layoutItem again, so cards within bubbles take the same path. Results end up in
// StyleFrameData, in the QTextLayout of each block and in the Item. Items must be laid out in
// document order, since each one starts from the state the previous one left.
const qreal CardFlowDrop = 52;     // file and folder cards start their text below the card head
const qreal CardFlowWidth = 247;
const qreal VoiceFlowWidth = 100;
const qreal FileCardWidth = 250;
const qreal ClipCardWidth = 100;
const qreal MinimumBubbleHeight = 27;
const qreal MinimumTipSpan = 80; // a tip narrower than this would wrap at every word
// A bubble keeps 68 px of margins beside its text: narrower than this, the
// part in sight would hold a few letters a line.
const qreal MinimumBubbleSpan = 160;
const QChar LineSeparator(0x2028);

} // namespace

using namespace TextFlow;

// Lays out one item and records both the flow in front of it and what it added. The Item is
// written to although it arrives as const. The range from..to is inclusive at both ends, and a
// width-only pass counts no item as touched, so unchanged text can keep its shaping.
void StyleDocumentLayout::layoutItem(const Item &constItem, const Item *previous, const Item *next, Flow &flow,
                                     int from, int to, bool widthOnly)
{
    Item &item = const_cast<Item &>(constItem);
    item.yBefore = flow.y;
    item.contentsWidthBefore = flow.contentsWidth;
    item.widestBefore = flow.widest;
    item.prevBottomMargin = flow.prevBottomMargin;
    item.prevIsBlock = flow.prevIsBlock;
    item.aligned = false;
    const bool touched = !widthOnly && item.start <= to && item.end >= from;
    const qreal widestBefore = flow.widest;
    const qreal contentsWidthBefore = flow.contentsWidth;
    // Both maxima restart at zero so the item's own share can be read off afterwards. With 200
    // before and an item 150 wide, ownWidest becomes 150 and the flow goes back to 200.
    flow.widest = 0;
    flow.contentsWidth = 0;
    // A scope guard, because it has to run after whichever routine below did the layout and needs
    // the values that routine left in the flow.
    const auto account = qScopeGuard([&] {
        item.ownWidest = flow.widest;
        item.ownContentsWidth = flow.contentsWidth;
        flow.widest = std::max(widestBefore, flow.widest);
        flow.contentsWidth = std::max(contentsWidthBefore, flow.contentsWidth);
    });

    if (item.frame)
        layoutFrameItem(item, flow, touched, from, to);
    else
        layoutBlockItem(item, previous ? previous->frame : nullptr, next ? next->frame : nullptr, flow, touched);
}

// Chooses the width a frame may use, has layoutFrame size it, then places it and advances the flow
// by its full height, margins included.
void StyleDocumentLayout::layoutFrameItem(Item &item, Flow &flow, bool touched, int from, int to)
{
    QTextFrame *frame = item.frame;
    StyleFrameData *d = frameData(frame);
    // Marking the frame dirty defeats both early returns in layoutFrame, which otherwise compare
    // widths only and would miss a text change.
    if (touched)
        d->layoutDirty = true;
    const int side = frameSide(frame);
    const qreal room = flow.right - flow.left;
    // Every message wraps within the part of the page in sight, so nothing
    // lies under what covers the rest; only where that part is too narrow
    // for a line of text does a frame take the whole page.
    const qreal shown = room - m_coveredRight;
    // With room 400 and 250 covered, 150 is in sight: a tip, needing 80, is laid out in those 150,
    // while a bubble, needing 160, gets the full 400. Only frames directly in the root look at the
    // cover; a nested card already lives inside a narrowed frame.
    const qreal minimum = side >= SideTip ? MinimumTipSpan : MinimumBubbleSpan;
    const bool besideCover = m_coveredRight > 0 && shown >= minimum && flow.frame == document()->rootFrame();
    // For an untouched frame the range runs from the largest int to -1, which no item can overlap,
    // so layoutItem finds nothing touched inside it.
    const qreal span = besideCover ? shown : room;
    // An untouched frame's blocks keep their text: only their lines may move.
    layoutFrame(frame, span, touched ? from : std::numeric_limits<int>::max(), touched ? to : -1);
    if (side >= (m_policy.ownAtRight ? SideOwn : SideTip) && flow.frame == document()->rootFrame()) {
        m_contentHasAlignment = true;
        item.aligned = true;
    }
    d->position = QPointF(frameLeft(side, d->size.width(), flow, span), flow.y);
    item.top = flow.y;
    flow.y += d->size.height();
    item.bottom = flow.y;
    flow.widest = std::max(flow.widest, d->size.width());
    // A block after a frame gets no margin above it, because margins collapse between neighbouring
    // blocks only.
    flow.prevIsBlock = false;
    flow.prevBottomMargin = 0;
    // One nested frame whose lines depend on the width makes the enclosing frame depend on it too,
    // so neither takes the shortcut for unbroken lines.
    if (d->neededWidth < 0)
        flow.widthDependent = true;
}

qreal StyleDocumentLayout::frameLeft(int side, qreal width, const Flow &flow, qreal span) const
{
    // A frame as wide as its span or wider starts at the left edge; the formulas below would push
    // it out to the left.
    if (span <= width)
        return flow.left;
    if (side == SideOwn && m_policy.ownAtRight)
        return flow.left + span - width;
    if (side >= SideTip) {
        // Centred, in whole sixty-fourths of a pixel.
        const qint64 half = qint64(std::round((span - width) * 64)) / 2;
        return flow.left + qreal(half) / 64;
    }
    return flow.left;
}

// Handles three cases: an empty block before a frame, an empty block after one, and ordinary text.
// Both empty kinds are still laid out, so that they have lines and a position, but take no height
// in the flow.
void StyleDocumentLayout::layoutBlockItem(Item &item, QTextFrame *previousFrame, QTextFrame *nextFrame, Flow &flow,
                                          bool touched)
{
    const QTextBlock &block = item.block;
    const QTextBlockFormat format = block.blockFormat();
    QTextLayout *layout = block.layout();
    // A block without lines has nothing to reuse, so it is broken into lines even if neither its
    // text nor the width changed.
    const bool relayout = touched || flow.relayoutBlocks || layout->lineCount() == 0;
    const qreal before = flow.y;

    if (isEmptyBlockBeforeFrame(block, format, nextFrame)) {
        // Must be worked out before layoutBlock, which overwrites prevIsBlock and prevBottomMargin
        // with this block's own values.
        const qreal collapse = flow.prevIsBlock ? std::max(format.topMargin(), flow.prevBottomMargin) : 0;
        layoutBlock(block, flow, relayout, !touched);
        flow.y = grid(before + collapse);
        // Equal top and bottom mark an item without height; hitFrame steps over such blocks.
        item.top = item.bottom = flow.y;
        return;
    }
    if (isEmptyBlockAfterFrame(block, previousFrame)) {
        layoutBlock(block, flow, relayout, !touched);
        const StyleFrameData *pd = frameData(previousFrame);
        // The line goes to the frame's right edge with its bottom on the frame's bottom. The flow
        // is then put back as if the block were not there, so the next item starts directly below
        // the frame.
        layout->setPosition(QPointF(pd->position.x() + pd->size.width(),
                                    pd->position.y() + pd->size.height() - layout->boundingRect().height()));
        flow.y = before;
        flow.prevIsBlock = false;
        flow.prevBottomMargin = 0;
        item.top = item.bottom = flow.y;
        return;
    }
    layoutBlock(block, flow, relayout, !touched);
    if (previousFrame && block.length() >= 2 && block.text().startsWith(LineSeparator)
        && block.position() == previousFrame->lastPosition() + 1 && layout->lineCount() > 0)
        continueBesideFrame(block, previousFrame, flow);
    // The top stays where the flow stood even if the first line was lifted beside the frame, so
    // the extents of neighbouring items do not overlap.
    item.top = before;
    item.bottom = flow.y;
}

void StyleDocumentLayout::continueBesideFrame(const QTextBlock &block, QTextFrame *previousFrame, Flow &flow)
{
    QTextLayout *layout = block.layout();
    QTextLine first = layout->lineAt(0);
    const qreal lift = lineMetrics(block.blockFormat(), first, layout->lineCount() == 1).height;
    flow.y -= lift;
    layout->setPosition(layout->position() - QPointF(0, lift));
    const StyleFrameData *pd = frameData(previousFrame);
    // Line positions are relative to their layout, so the layout's position, already lifted, is
    // subtracted.
    first.setPosition(QPointF(pd->position.x() + pd->size.width(), pd->position.y() + pd->size.height() - lift)
                      - layout->position());
}

// Either breaks the block's lines anew or only moves them to the current y, then updates what the
// flow knows about widths and margins.
void StyleDocumentLayout::layoutBlock(const QTextBlock &block, Flow &flow, bool relayout, bool reuseShaping)
{
    const QTextBlockFormat format = block.blockFormat();
    QTextLayout *layout = block.layout();
    // Margins only separate blocks: none above the first, none below the last.
    const qreal margin = flow.prevIsBlock ? std::max(format.topMargin(), flow.prevBottomMargin) : 0;
    flow.y = grid(flow.y + margin);

    const Qt::LayoutDirection direction = block.textDirection();
    const qreal indent = format.indent() * document()->indentWidth();
    const qreal totalLeft = format.leftMargin() + (direction == Qt::LeftToRight ? indent : 0);
    const qreal totalRight = format.rightMargin() + (direction == Qt::RightToLeft ? indent : 0);
    layout->setPosition(QPointF(flow.left, flow.y));

    if (relayout) {
        LineBounds bounds;
        bounds.left = flow.left;
        bounds.right = flow.right;
        bounds.top = flow.y;
        bounds.innerLeft = totalLeft;
        bounds.innerRight = totalRight;
        QTextOption option = document()->defaultTextOption();
        if (m_policy.keepWords && option.wrapMode() == QTextOption::WrapAnywhere)
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        flow.y = breakBlockLines(block, option, flow.noWrap, bounds, m_fixedColumnWidth,
                                 m_policy.leftAlignWrappedRightBlocks, reuseShaping);
        if (layout->cacheEnabled())
            m_shapedBlocks.push_back(block);
    } else {
        // The lines keep their places within the layout, whose origin has just moved, so the
        // flow's end is read back from the last line.
        const int count = layout->lineCount();
        if (count > 0) {
            const QTextLine line = layout->lineAt(count - 1);
            const LineMetrics metrics = lineMetrics(format, line, false);
            flow.y = grid(layout->position().y() + line.y() + metrics.adjustment
                          + lineMetrics(format, line, true).height);
        }
    }

    const QTextOption option = layout->textOption();
    const Qt::Alignment horizontal = QStyle::visualAlignment(direction, option.alignment()) & Qt::AlignHorizontal_Mask;
    // Each separator forces a break. Text with two of them has three lines at any width; a fourth
    // means that some line wrapped.
    const int forcedLines = block.text().count(LineSeparator) + 1;
    if ((horizontal != Qt::AlignLeft && layout->lineCount() > 0) || layout->lineCount() > forcedLines)
        flow.widthDependent = true;
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        flow.contentsWidth = std::max(flow.contentsWidth, grid(line.x() + line.naturalTextWidth() + totalRight));
    }
    flow.prevIsBlock = true;
    flow.prevBottomMargin = format.bottomMargin();
}

void StyleDocumentLayout::finishFlow(Flow &)
{
    // The last block's bottom margin adds nothing, as between blocks only.
}

// Sizes a frame and everything in it. Positions inside count from the frame's own corner, so the
// caller can move the frame by setting its position alone.
void StyleDocumentLayout::layoutFrame(QTextFrame *frame, qreal parentWidth, int from, int to)
{
    StyleFrameData *d = frameData(frame);
    const QTextFrameFormat format = frame->frameFormat();
    const QTextLength widthLength = format.width();
    const qreal outer = widthLength.type() == QTextLength::VariableLength ? parentWidth : widthLength.value(parentWidth);
    if (!d->layoutDirty && d->givenWidth == outer)
        return;

    const qreal margins = d->leftMargin + d->rightMargin + 2 * (d->border + d->padding);
    const qreal given = outer - margins;
    const int kind = format.property(MsgKind).toInt();
    const bool fixedFlow = kind == KindFile || kind == KindFolder || kind == KindVoice;
    // With 120 needed and 68 of margins, going from an outer width of 300 to 250 leaves 232 and
    // then 182, both enough, so no line moves. At 180 only 112 remain and the frame is laid out in
    // full.
    if (!d->layoutDirty && (fixedFlow || (d->neededWidth >= 0 && given >= d->neededWidth
                                          && d->givenWidth - margins >= d->neededWidth))) {
        // Lines that broke nowhere stay as they are; only the box follows the width.
        qreal natural = d->neededWidth;
        qreal actual = d->size.width() - margins;
        // Kinds with a fixed box width keep it. A fixed flow may arrive here with neededWidth at
        // -1, which must not become a width.
        if (kind != KindFile && kind != KindFolder && kind != KindVoice && kind != KindVideo)
            actual = std::min(given, natural);
        d->contentsWidth = given > 0 ? actual : given;
        d->size.setWidth(actual + margins);
        d->givenWidth = outer;
        return;
    }

    d->topMargin = truncated(format.topMargin());
    d->bottomMargin = truncated(format.bottomMargin());
    d->leftMargin = truncated(format.leftMargin());
    d->rightMargin = truncated(format.rightMargin());
    d->border = truncated(format.border());
    d->padding = truncated(format.padding());
    const qreal inset = d->border + d->padding;
    const qreal contents = outer - 2 * inset - d->leftMargin - d->rightMargin;

    Flow flow;
    flow.frame = frame;
    flow.left = d->leftMargin + inset;
    flow.right = flow.left + contents;
    flow.y = d->topMargin + inset;
    flow.relayoutBlocks = true;
    // The text lane of these kinds does not follow the outer width, which is why the shortcut
    // above may keep their lines at any width.
    if (kind == KindFile || kind == KindFolder) {
        flow.y += CardFlowDrop;
        flow.right = flow.left + CardFlowWidth;
    } else if (kind == KindVoice) {
        flow.right = flow.left + VoiceFlowWidth;
    }

    // Nested frames are laid out whole: they are small cards.
    std::vector<Item> items = itemsOf(frame);
    // Without this a nested frame of unchanged width would return early and keep lines from before
    // the edit.
    for (QTextFrame *child : frame->childFrames())
        frameData(child)->layoutDirty = true;
    for (size_t i = 0; i < items.size(); ++i) {
        const Item *previous = i > 0 ? &items[i - 1] : nullptr;
        const Item *next = i + 1 < items.size() ? &items[i + 1] : nullptr;
        layoutItem(items[i], previous, next, flow, from, to, false);
    }
    finishFlow(flow);

    const qreal natural = std::max(flow.widest, flow.contentsWidth);
    qreal actual;
    switch (kind) {
    case KindFile:
    case KindFolder:
        actual = FileCardWidth;
        break;
    case KindVoice:
    case KindVideo:
        actual = ClipCardWidth;
        break;
    default:
        // A bubble shrinks to its text: 232 available and 120 needed give a content box of 120.
        actual = std::min(contents, natural);
        break;
    }
    d->contentsWidth = contents > 0 ? actual : contents;
    // flow.y already contains the top margin and upper inset, so only the lower ones are added. A
    // fixed height in the format replaces the measured one.
    qreal height = flow.y + inset + d->bottomMargin;
    if (format.height().type() == QTextLength::FixedLength)
        height = d->topMargin + 2 * inset + format.height().rawValue() + d->bottomMargin;
    if (frameSide(frame) < SideTip)
        height = std::max(height, MinimumBubbleHeight);
    d->size = QSizeF(actual + 2 * inset + d->leftMargin + d->rightMargin, height);
    // -1 forces a full layout on the next change of width, except for the kinds with a fixed flow.
    d->neededWidth = flow.widthDependent ? -1 : natural;
    d->givenWidth = outer;
    d->layoutDirty = false;
}
