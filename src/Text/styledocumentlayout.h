#ifndef STYLEDOCUMENTLAYOUT_H
#define STYLEDOCUMENTLAYOUT_H

#include "messageframeproperty.h"

#include <QAbstractTextDocumentLayout>
#include <QMap>
#include <QSizeF>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextOption>

#include <functional>
#include <memory>
#include <vector>

class PersonDirectory;
class QTextFrame;

// Default resolution of the layout: 96 with Qt::AA_Use96Dpi, 100 without a
// screen, else the primary screen's logical resolution.
int myDefaultDpiX();
int myDefaultDpiY();
int myDefaultDpi();

// Layout record of one frame, owned by the frame (QTextFrame::setLayoutData).
// Lengths in logical pixels, kept on the 1/64 px grid text layout uses. Not
// named after Qt's own record: a class of the same name would pass for it.
class StyleFrameData : public QTextFrameLayoutData
{
public:
    QPointF position;  // relative to the parent frame
    QSizeF size;       // margins included
    qreal topMargin = 0;
    qreal bottomMargin = 0;
    qreal leftMargin = 0;
    qreal rightMargin = 0;
    qreal border = 0;
    qreal padding = 0;
    qreal contentsWidth = 0;     // width the content box was given, or the actual one
    qreal givenWidth = -1;       // outer width the frame was last laid out for
    qreal neededWidth = -1;      // widest unwrapped content; -1 when lines depend on width
    bool layoutDirty = true;
};

// What a document that reuses the bubble layout decides for itself.
struct BubbleLayoutPolicy
{
    // Frame property holding the side (MsgSide here, MsgLogSide in favourites).
    int sideProperty = MsgSide;
    // Own messages sit at the right; otherwise every side below a tip sits at the left.
    bool ownAtRight = true;
    // Multi-line right-aligned paragraphs are drawn left-aligned.
    bool leftAlignWrappedRightBlocks = true;
    // A document asking to wrap anywhere still keeps its words whole: a line
    // breaks at a word boundary, and only a word longer than the line splits.
    bool keepWords = true;
    // Paints a bordered frame in place of a border; rect is the frame's
    // outer rectangle in document coordinates.
    std::function<void(QPainter *, QTextFrame *, const StyleFrameData *, const QRectF &clip,
                       const QRectF &rect)>
        decorate;
};

// Chat-bubble layout of the message views.
//
// Design note: this is a layout engine of its own on the public layout API,
// for the documents the views build: a root frame, bordered message frames
// directly in it (and card frames one level deeper), and blocks with text,
// character formats, anchors, images and inline objects. Those documents
// hold no tables, floats, lists or page breaks; a table is laid out as a plain
// frame of its blocks, floats flow inline, and there are no pages. Every
// layout completes inside documentChanged (layoutStatus() is always 100) and
// only the frames a change touched are wrapped again; the others move.
class StyleDocumentLayout : public QAbstractTextDocumentLayout
{
    Q_OBJECT
    Q_PROPERTY(int cursorWidth READ cursorWidth WRITE setCursorWidth)
    Q_PROPERTY(qreal idealWidth READ idealWidth)
    Q_PROPERTY(bool contentHasAlignment READ contentHasAlignment)

public:
    // Bubbles find their senders' names and avatars in people; null for a
    // view of no directory, whose names come from the name map alone.
    StyleDocumentLayout(bool group, QTextDocument *doc, PersonDirectory *people);
    ~StyleDocumentLayout() override;

    // User id -> display name of a group's members; stays the caller's.
    void setNameMap(QMap<QString, QString> *map);
    QMap<QString, QString> *nameMap() const { return m_nameMap; }
    bool isGroup() const { return m_group; }

    void draw(QPainter *painter, const PaintContext &context) override;
    int hitTest(const QPointF &point, Qt::HitTestAccuracy accuracy) const override;
    int pageCount() const override;
    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame *frame) const override;
    QRectF blockBoundingRect(const QTextBlock &block) const override;

    // Width at the page's right that something lies over (a panel over the
    // view): every message is laid out in the rest, own ones at its right
    // edge and tips centred, while a line of text fits there.
    void setCoveredRight(qreal width);
    qreal coveredRight() const { return m_coveredRight; }

    void setCursorWidth(int width) { m_cursorWidth = width; }
    int cursorWidth() const { return m_cursorWidth; }
    void setFixedColumnWidth(int width) { m_fixedColumnWidth = width; }
    void setViewport(const QRectF &viewport) { m_viewport = viewport; }
    void ensureLayouted(qreal) {}
    qreal idealWidth() const { return m_idealWidth; }
    bool contentHasAlignment() const { return m_contentHasAlignment; }
    int layoutStatus() const { return 100; }
    int dynamicPageCount() const { return pageCount(); }
    QSizeF dynamicDocumentSize() const { return documentSize(); }

    // The bubble box of a bordered frame: inside its margins, of its border's width.
    static QRectF bubbleBox(const StyleFrameData *data, const QRectF &frameRect);
    StyleFrameData *frameData(QTextFrame *frame) const;

protected:
    StyleDocumentLayout(const BubbleLayoutPolicy &policy, QTextDocument *doc);

    void documentChanged(int from, int charsRemoved, int charsAdded) override;
    void resizeInlineObject(QTextInlineObject item, int posInDocument, const QTextFormat &format) override;
    void positionInlineObject(QTextInlineObject item, int posInDocument, const QTextFormat &format) override;
    void drawInlineObject(QPainter *painter, const QRectF &rect, QTextInlineObject object, int posInDocument,
                          const QTextFormat &format) override;

private:
    // One child of the root frame, a frame or a block, where it was laid out.
    struct Item
    {
        QTextFrame *frame = nullptr;
        QTextBlock block;
        int start = 0;
        int end = 0;
        qreal top = 0;
        qreal bottom = 0;
        // The flow as it stood in front of the item, so a relayout resumes here.
        qreal yBefore = 0;
        qreal contentsWidthBefore = 0;
        qreal widestBefore = 0;
        qreal prevBottomMargin = 0;
        bool prevIsBlock = false;
        // What the item adds to the flow, so that moving it needs no layout.
        qreal ownWidest = 0;
        qreal ownContentsWidth = 0;
        bool aligned = false;
        // Behind the change being laid out: laid out before, only moved since.
        bool carried = false;
    };
    // Where the layout of a frame's items stands.
    struct Flow
    {
        QTextFrame *frame = nullptr;
        qreal left = 0;
        qreal right = 0;
        qreal y = 0;
        qreal contentsWidth = 0;
        qreal widest = 0;
        qreal prevBottomMargin = 0;
        bool prevIsBlock = false;
        bool relayoutBlocks = true;  // the width changed or the whole flow is new
        bool widthDependent = false; // some line would break elsewhere at another width
        bool noWrap = false;
    };
    struct PaintState;

    void init();
    void relayout(int from, int removed, int length, bool widthOnly);
    // The document's settings the lines depend on are those of the last layout.
    bool sameLayoutSettings() const;
    // Lays out the root's items from index; the change replaced the old
    // positions from..changeEnd, moving what follows by delta.
    void layoutRootFrom(size_t index, int from, int changeEnd, int delta, bool widthOnly, Flow &flow);
    void moveRootItems(size_t index, Flow &flow);
    void collectRootItems(size_t index, int changeEnd, int delta);
    void layoutItem(const Item &item, const Item *previous, const Item *next, Flow &flow, int from, int to,
                    bool widthOnly);
    void layoutFrameItem(Item &item, Flow &flow, bool touched, int from, int to);
    // Where a frame of the side and width starts in the span it is laid out
    // in: own messages at its right where the policy puts them there, tips
    // centred.
    qreal frameLeft(int side, qreal width, const Flow &flow, qreal span) const;
    void layoutBlockItem(Item &item, QTextFrame *previousFrame, QTextFrame *nextFrame, Flow &flow, bool touched);
    // A line break right after a frame continues beside the frame's end.
    void continueBesideFrame(const QTextBlock &block, QTextFrame *previousFrame, Flow &flow);
    void layoutFrame(QTextFrame *frame, qreal outerWidth, int from, int to);
    void layoutBlock(const QTextBlock &block, Flow &flow, bool relayout, bool reuseShaping);
    void finishFlow(Flow &flow);
    std::vector<Item> itemsOf(QTextFrame *frame) const;
    QTextFrame *childFrameAt(QTextFrame *parent, int position) const;
    QPointF frameOffset(QTextFrame *frame) const;
    int frameSide(QTextFrame *frame) const;

    void drawFrame(QPainter *painter, const PaintState &state, QTextFrame *frame, const QPointF &offset) const;
    void drawBlock(QPainter *painter, const PaintState &state, const QTextBlock &block, const QPointF &offset,
                   const QRectF &box, bool noSelection, bool clearSelection) const;
    int hitFrame(QTextFrame *frame, const QPointF &point, Qt::HitTestAccuracy accuracy) const;

    BubbleLayoutPolicy m_policy;
    QMap<QString, QString> *m_nameMap = nullptr;
    PersonDirectory *m_people = nullptr;
    bool m_group = false;
    int m_cursorWidth = 1;
    int m_fixedColumnWidth = -1;
    qreal m_coveredRight = 0;
    QRectF m_viewport;
    qreal m_idealWidth = 0;
    bool m_contentHasAlignment = false;
    QSizeF m_size;
    // Root items in order with their vertical extent, so paints and hit
    // tests find the frames by bisection and a change relays from its place.
    std::vector<Item> m_items;
    int m_itemsRevision = -1;
    qreal m_lastPageWidth = -2;
    QFont m_lastFont;
    int m_lastLength = 0;
    QTextOption m_lastOption;
    qreal m_lastIndentWidth = 0;
    int m_lastFixedColumnWidth = -1;
    int m_relayoutDepth = 0;
    std::vector<QTextBlock> m_shapedBlocks; // keeping their shaping until the outermost pass ends
    qreal m_flowEnd = 0; // where the root's flow ended, below the last item
};

#endif // STYLEDOCUMENTLAYOUT_H
