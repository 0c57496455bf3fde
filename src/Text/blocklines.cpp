#include "blocklines.h"

#include "textflow.h"

#include <QStyle>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>

namespace TextFlow {

qreal breakBlockLines(const QTextBlock &block, QTextOption option, bool noWrap, const LineBounds &bounds,
                      int fixedColumnWidth, bool leftAlignWrappedRight)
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
    if (format.nonBreakableLines() || noWrap)
        option.setWrapMode(QTextOption::ManualWrap);
    layout->setTextOption(option);
    const bool wordOrAnywhere = option.wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere;

    qreal y = bounds.top;
    QTextLine lastLine;
    layout->beginLayout();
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
        if (fixedColumnWidth != -1)
            line.setNumColumns(fixedColumnWidth, width);
        else
            line.setLineWidth(width);
        if (fixedColumnWidth == -1 && grid(line.naturalTextWidth()) > width) {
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

} // namespace TextFlow
