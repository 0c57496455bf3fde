#include "blocklines.h"

#include "textflow.h"

#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <memory>

namespace TextFlow {

namespace {

// From this length on a block keeps its shaping between the passes of one
// change: shaping is most of a long paragraph's layout.
const int LongBlock = 65536;

// A run of characters without a place to break (a hostile message of
// 80,000 characters) may be longer than a line from this length on.
const int LongRun = 256;

// Qt measures the whole word in front of which it may break a line, again
// for every line, so lines into a long run would cost the square of its
// length. A line starting into one breaks anywhere, as Qt does when the
// run is longer than the line; only a run that ends inside the line is
// broken again at word boundaries, once.
class LongRuns
{
public:
    explicit LongRuns(const QString &text)
        : m_finder(QTextBoundaryFinder::Line, text)
        , m_size(text.size())
    {
    }

    // The first place after position where a line may break; positions
    // only grow, so the text is walked once.
    int nextBreak(int position)
    {
        while (m_next != -1 && m_next <= position)
            m_next = m_finder.toNextBoundary();
        return m_next == -1 ? m_size : m_next;
    }

private:
    QTextBoundaryFinder m_finder;
    int m_size;
    int m_next = 0;
};

} // namespace

qreal breakBlockLines(const QTextBlock &block, QTextOption option, bool noWrap, const LineBounds &bounds,
                      int fixedColumnWidth, bool leftAlignWrappedRight, bool reuseShaping)
{
    const QTextBlockFormat format = block.blockFormat();
    QTextLayout *layout = block.layout();
    const Qt::LayoutDirection direction = block.textDirection();
    option.setTextDirection(direction);
    option.setTabs(format.tabPositions());
    Qt::Alignment alignment = option.alignment();
    if (format.hasProperty(QTextFormat::BlockAlignment))
        alignment = format.alignment();
    option.setAlignment(QStyle::visualAlignment(direction, alignment));
    // Without any room (a view not sized yet) every character would take a
    // line of its own, a line per character of a long text only to be broken
    // again once the view has its width. Such lines stay unbroken.
    const bool noRoom = fixedColumnWidth == -1
        && grid(bounds.right - bounds.innerRight) - grid(bounds.left + bounds.innerLeft) <= 0;
    if (format.nonBreakableLines() || noWrap || noRoom)
        option.setWrapMode(QTextOption::ManualWrap);
    layout->setTextOption(option);
    const bool wordOrAnywhere = option.wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere;

    qreal y = bounds.top;
    QTextLine lastLine;
    if (reuseShaping && layout->cacheEnabled()) {
        // Only the lines go; the check rebuilds the shaping should the
        // document have dropped it.
        layout->isValidCursorPosition(0);
        layout->clearLayout();
    } else {
        layout->beginLayout();
    }
    layout->setCacheEnabled(block.length() >= LongBlock);
    std::unique_ptr<LongRuns> longRuns;
    if (wordOrAnywhere && fixedColumnWidth == -1 && !noRoom && block.length() > LongRun)
        longRuns.reset(new LongRuns(block.text()));
    bool first = true;
    for (;;) {
        QTextLine line = layout->createLine();
        if (!line.isValid())
            break;
        line.setLeadingIncluded(true);
        qreal l = grid(bounds.left + bounds.innerLeft);
        qreal r = grid(bounds.right - bounds.innerRight);
        if (first) {
            const qreal textIndent = format.textIndent();
            if (direction == Qt::LeftToRight)
                l += textIndent;
            else
                r -= textIndent;
            first = false;
        }
        const qreal width = r - l;
        const int next = longRuns ? longRuns->nextBreak(line.textStart()) : -1;
        if (fixedColumnWidth != -1) {
            line.setNumColumns(fixedColumnWidth, width);
        } else if (next - line.textStart() > LongRun) {
            option.setWrapMode(QTextOption::WrapAnywhere);
            layout->setTextOption(option);
            line.setLineWidth(width);
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout->setTextOption(option);
            if (line.textStart() + line.textLength() >= next)
                line.setLineWidth(width);
        } else {
            line.setLineWidth(width);
        }
        if (fixedColumnWidth == -1 && !noRoom && grid(line.naturalTextWidth()) > width) {
            // Nothing fits: break the line anywhere, however wide that makes it.
            if (wordOrAnywhere) {
                option.setWrapMode(QTextOption::WrapAnywhere);
                layout->setTextOption(option);
            }
            line.setLineWidth(std::max(line.naturalTextWidth(), width));
            if (wordOrAnywhere) {
                option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
                layout->setTextOption(option);
            }
        }
        const LineMetrics metrics = lineMetrics(format, line, false);
        line.setPosition(QPointF(l - bounds.left, y - bounds.top - metrics.adjustment));
        y += metrics.height;
        lastLine = line;
    }
    layout->endLayout();
    if (lastLine.isValid()) {
        const LineMetrics wrapped = lineMetrics(format, lastLine, false);
        y += lineMetrics(format, lastLine, true).height - wrapped.height;
    }

    const Qt::Alignment visual = option.alignment() & Qt::AlignHorizontal_Mask;
    if (leftAlignWrappedRight && layout->lineCount() >= 2 && (visual & Qt::AlignRight)) {
        option.setAlignment((option.alignment() & ~Qt::AlignHorizontal_Mask) | Qt::AlignLeft);
        layout->setTextOption(option);
    }
    return y;
}

void releaseShaping(QTextLayout *layout)
{
    if (!layout->cacheEnabled())
        return;
    layout->setCacheEnabled(false);
    // A layout that keeps no shaping drops it after drawing; nothing lies
    // in this clip, far above its first line.
    QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&pixel);
    layout->draw(&painter, QPointF(), {}, QRectF(layout->position() - QPointF(0, 100000), QSizeF(1, 1)));
}

} // namespace TextFlow
