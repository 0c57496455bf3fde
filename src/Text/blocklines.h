#ifndef BLOCKLINES_H
#define BLOCKLINES_H

#include <QTextOption>

class QTextBlock;
class QTextLayout;

namespace TextFlow {

// Where a block's lines go: between the flow's edges, with the block's
// layout placed at (left, top), less the block's own margins and indent.
struct LineBounds
{
    qreal left = 0;
    qreal right = 0;
    qreal top = 0;
    qreal innerLeft = 0;
    qreal innerRight = 0;
};

// Breaks a block into lines as Qt's own layout does: lines on the text
// grid, the first one indented, a word too long for its line broken
// anywhere, and, when asked, a right-aligned block of several lines set
// left. Returns the y below the last line. A long block keeps its shaping
// for the next call, which reuses it when asked to: when the block's text
// and formats are those of the last call.
qreal breakBlockLines(const QTextBlock &block, QTextOption option, bool noWrap, const LineBounds &bounds,
                      int fixedColumnWidth, bool leftAlignWrappedRight, bool reuseShaping);

// Drops the shaping a long block kept, leaving its lines.
void releaseShaping(QTextLayout *layout);

} // namespace TextFlow

#endif // BLOCKLINES_H
