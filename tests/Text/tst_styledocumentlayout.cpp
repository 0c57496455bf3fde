// Geometry of the bubble layout: sides, kinds, card widths and offsets,
// minimum heights, the empty lines between frames, relayout and hit tests.
#include "Text/styledocumentlayout.h"
#include "support/bubbledocument.h"

#include <QScreen>
#include <QSignalSpy>

#include <cmath>
#include <functional>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextTable>

namespace {

// The tests check exact pixel positions, so the document width is fixed. The root margin takes 4
// on both sides, which leaves a Room of 492, from x = 4 to x = 496.
const qreal Width = 500;
const qreal Left = 4;           // the root frame's default margin
const qreal Room = Width - 2 * Left;

// A document with the bubble layout installed and its width set. Tests append bubbles and read the
// geometry straight back, without running an event loop.
struct ViewDocument
{
    QTextDocument doc;
    // A plain pointer that is not deleted here: once installed, the layout belongs to doc and
    // lives as long as it does.
    StyleDocumentLayout *layout;

    ViewDocument()
    {
        doc.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 10));
        layout = new StyleDocumentLayout(false, &doc, nullptr);
        // This replaces the layout the document had, which Qt deletes. It has to come before the
        // width is set, so that the width reaches the layout under test.
        doc.setDocumentLayout(layout);
        doc.setTextWidth(Width);
    }

    QRectF rect(QTextFrame *frame) const { return layout->frameBoundingRect(frame); }
};

// Eight words of 40 letters, each with a space after it, 328 characters in all. That is too long
// for one line at the widths used here, and the spaces give it places to break.
QString longText()
{
    return QString(40, QLatin1Char('x')).append(QLatin1Char(' ')).repeated(8);
}

using DocumentChange = std::function<void(QTextDocument *)>;

// Two layouts of a block agree line for line.
void compareLines(const QTextLayout *actual, const QTextLayout *expected)
{
    // The counts are compared first because the loop uses one index for both layouts; a shorter
    // expected layout would otherwise be read past its end.
    QCOMPARE(actual->lineCount(), expected->lineCount());
    for (int i = 0; i < actual->lineCount(); ++i) {
        const QTextLine a = actual->lineAt(i);
        const QTextLine e = expected->lineAt(i);
        QCOMPARE(a.textStart(), e.textStart());
        QCOMPARE(a.textLength(), e.textLength());
        QCOMPARE(a.position(), e.position());
        QCOMPARE(a.naturalTextWidth(), e.naturalTextWidth());
    }
}

} // namespace

// Lets addColumn and QFETCH carry the function type in a QVariant. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(DocumentChange)

class TestStyleDocumentLayout : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls a slot ending in _data first, then runs the slot of the same name once for each
    // row it added. The two names must stay in step.
    void placesFramesBySide_data();
    void placesFramesBySide();
    void wideFramesStayLeft();
    void sizesFramesByKind_data();
    void sizesFramesByKind();
    void givesBubblesMinimumHeight();
    void emptyLinesBetweenFramesTakeNoRoom();
    void cursorMovesDownOutOfBubble();
    void wrappedRightBlocksDrawLeft();
    void layoutCompletesInsideTheChange();
    void followsWidthAndContentChanges();
    void appendsLeaveEarlierFramesAlone();
    void widthChangeInsideAnEditBlock();
    void sameSettingsAgainLayOutNothing_data();
    void sameSettingsAgainLayOutNothing();
    void longTextWithoutRoomStaysUnbroken();
    void nestedFramesAndTables();
    void hitTestsSkipCollapsedLines();
    void defaultResolution();
};

// A missing side, zero and negative numbers mean left, 1 means right, and 2 or more means centre,
// even for values without a name. The aligned column is what contentHasAlignment() must report:
// true as soon as the frame is not on the left.
void TestStyleDocumentLayout::placesFramesBySide_data()
{
    QTest::addColumn<QVariant>("side");
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("aligned");
    QTest::newRow("absent") << QVariant() << "left" << false;
    QTest::newRow("peer") << QVariant(0) << "left" << false;
    QTest::newRow("negative") << QVariant(-3) << "left" << false;
    QTest::newRow("own") << QVariant(1) << "right" << true;
    // A side stored as a bool has to read as the number 1, so it gives the same result as the row
    // above.
    QTest::newRow("own as bool") << QVariant(true) << "right" << true;
    QTest::newRow("tip") << QVariant(2) << "centre" << true;
    QTest::newRow("divider") << QVariant(3) << "centre" << true;
    QTest::newRow("icon tip") << QVariant(4) << "centre" << true;
    QTest::newRow("beyond") << QVariant(9) << "centre" << true;
}

void TestStyleDocumentLayout::placesFramesBySide()
{
    QFETCH(QVariant, side);
    QFETCH(QString, where);
    QFETCH(bool, aligned);
    ViewDocument view;
    BubbleSpec spec;
    spec.text = QStringLiteral("odd");
    QTextFrame *frame = appendBubble(&view.doc, spec);
    QTextFrameFormat format = frame->frameFormat();
    // The bubble may come with a side of its own. Clearing it first makes the "absent" row a frame
    // without the property, not one with a default value.
    format.clearProperty(MsgSide);
    if (side.isValid())
        format.setProperty(MsgSide, side);
    // Setting the format lays the frame out again at once, so the rectangle read next already
    // reflects the new side.
    frame->setFrameFormat(format);

    const QRectF r = view.rect(frame);
    if (where == QLatin1String("left")) {
        QCOMPARE(r.left(), Left);
    } else if (where == QLatin1String("right")) {
        QCOMPARE(r.right(), Left + Room);
    } else {
        // Centring works in whole 64ths of a pixel, as Qt's fixed point numbers do, and the
        // integer division drops an odd 64th. With 100.046875 free, that is 6403 / 2 = 3201 units,
        // or 50.015625, so the frame starts at 54.015625.
        const qint64 half = qint64(std::round((Room - r.width()) * 64)) / 2;
        QCOMPARE(r.left(), Left + qreal(half) / 64);
    }
    QCOMPARE(view.layout->contentHasAlignment(), aligned);
}

// A frame on the own side whose text cannot fit is cut to the 492 of the room. No free space is
// left to shift it by, so it starts at the left margin although its side asks for the right.
void TestStyleDocumentLayout::wideFramesStayLeft()
{
    ViewDocument view;
    BubbleSpec spec;
    spec.side = SideOwn;
    spec.text = longText();
    QTextFrame *frame = appendBubble(&view.doc, spec);
    QTextCursor cursor(&view.doc);
    cursor.setPosition(frame->firstPosition());
    QTextBlockFormat unbroken;
    // Without this the text would wrap and the lines would fit. As one unbroken line its natural
    // width is far beyond the room, which is what forces the cap.
    unbroken.setNonBreakableLines(true);
    cursor.setBlockFormat(unbroken);
    QCOMPARE(view.rect(frame).left(), Left);
    QCOMPARE(view.rect(frame).width(), Room);
}

// Three numbers describe a kind: the width of the content box, the width lines are broken at, and
// how far the first line is pushed down. They vary separately: a video has a box of 100 but still
// breaks its caption at the full width.
void TestStyleDocumentLayout::sizesFramesByKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qreal>("contentWidth"); // -1: the text's own width
    QTest::addColumn<qreal>("flowWidth");    // width lines are laid out in
    QTest::addColumn<qreal>("textTop");      // first line below the content top

    // What a bubble leaves for its lines: 492 less the side margins 35 and 33, less border 1 and
    // padding 4 on both sides, which gives 414.
    const qreal given = Room - 35 - 33 - 2 * (1 + 4);
    QTest::newRow("text") << int(KindText) << "short" << -1.0 << given << 0.0;
    QTest::newRow("file") << int(KindFile) << "Open" << 250.0 << 247.0 << 52.0;
    QTest::newRow("folder") << int(KindFolder) << "Open" << 250.0 << 247.0 << 52.0;
    QTest::newRow("voice") << int(KindVoice) << "" << 100.0 << 100.0 << 0.0;
    QTest::newRow("video") << int(KindVideo) << "clip" << 100.0 << given << 0.0;
    QTest::newRow("link") << int(KindLink) << "title" << -1.0 << given << 0.0;
    // A kind the layout does not know has to be sized like plain text.
    QTest::newRow("unknown kind") << 17 << "short" << -1.0 << given << 0.0;
}

void TestStyleDocumentLayout::sizesFramesByKind()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(qreal, contentWidth);
    QFETCH(qreal, flowWidth);
    QFETCH(qreal, textTop);
    ViewDocument view;
    BubbleSpec spec;
    spec.kind = kind;
    spec.text = text;
    spec.padding = 4;
    spec.bottom = 3;
    // Padding 4 and bottom 3 are set above; the other numbers in the checks below, margins 35, 33
    // and 2 and border 1, come from the spec's defaults.
    QTextFrame *frame = appendBubble(&view.doc, spec);

    const StyleFrameData *d = view.layout->frameData(frame);
    const QTextBlock block = view.doc.findBlock(frame->firstPosition());
    // The voice row has no text, yet its block must still have a line, or there would be nothing
    // to read a width from.
    const QTextLine line = block.layout()->lineAt(0);
    // The text's own width is rounded up to the next 64th, so that the box is not narrower than
    // its line: 30.3 becomes 1940 / 64 = 30.3125.
    if (contentWidth < 0)
        contentWidth = std::ceil(line.naturalTextWidth() * 64) / 64;
    // The frame's width counts its margins too. For a file card that is 250 + 10 + 35 + 33 = 328.
    // The tolerance of two 64ths allows for rounding on the way.
    QVERIFY(qAbs(d->size.width() - (contentWidth + 2 * (1 + 4) + 35 + 33)) < 1.0 / 32);
    QCOMPARE(line.width(), flowWidth);
    const QRectF frameRect = view.rect(frame);
    const QRectF blockRect = view.layout->blockBoundingRect(block);
    // The block's top is measured from the frame's outer edge: margin 2, border 1, padding 4, then
    // the drop of the kind. For a file card the text starts 59 below the frame's top.
    QCOMPARE(blockRect.top() - frameRect.top(), 2 + 1 + 4 + textTop);
    QCOMPARE(blockRect.left() - frameRect.left(), 35 + 1 + 4.0);
    // The drop of file cards counts in the frame's height.
    QVERIFY(frameRect.height() >= 2 + 1 + 4 + textTop + line.height() + 4 + 1 + 3);
}

// Bubbles of both sides are raised to a height of 27, while tips and dividers keep the height of
// their text.
void TestStyleDocumentLayout::givesBubblesMinimumHeight()
{
    ViewDocument view;
    BubbleSpec bare;
    // Padding and margins are taken away so that one short line stays below 27 and the minimum
    // decides the height.
    bare.padding = bare.left = bare.right = bare.top = bare.bottom = 0;
    bare.text = QStringLiteral("x");
    QTextFrame *peer = appendBubble(&view.doc, bare);
    bare.side = SideOwn;
    QTextFrame *own = appendBubble(&view.doc, bare);
    QTextFrame *tip = appendBubble(&view.doc, tipSpec(QStringLiteral("12:00")));
    QTextFrame *divider = appendBubble(&view.doc, tipSpec(QStringLiteral("history"), SideHistory));

    QCOMPARE(view.rect(peer).height(), 27.0);
    QCOMPARE(view.rect(own).height(), 27.0);
    const qreal line = view.doc.findBlock(tip->firstPosition()).layout()->lineAt(0).height();
    QVERIFY(view.rect(tip).height() < 27);
    // A tip is its line, rounded up to whole pixels, plus 8 for its edges: a line of 15.5 would
    // make a tip of 24.
    QCOMPARE(view.rect(tip).height(), 2 * (1 + 2) + 2 + std::ceil(line));
    QCOMPARE(view.rect(divider).height(), view.rect(tip).height());
}

// Qt keeps a block before, between and after frames that follow each other. These blocks must stay
// in the document for the cursor, but must not push the bubbles apart.
void TestStyleDocumentLayout::emptyLinesBetweenFramesTakeNoRoom()
{
    ViewDocument view;
    QList<QTextFrame *> frames;
    BubbleSpec spec;
    for (int i = 0; i < 4; ++i) {
        spec.side = i % 2;
        spec.text = QStringLiteral("message %1").arg(i);
        frames << appendBubble(&view.doc, spec);
    }
    frames << appendBubble(&view.doc, tipSpec(QStringLiteral("tip")));
    // The empty block ahead of the first frame takes no height either, so the frame starts right
    // at the root margin.
    QCOMPARE(view.rect(frames.first()).top(), Left);
    for (int i = 1; i < frames.size(); ++i)
        QCOMPARE(view.rect(frames[i]).top(), view.rect(frames[i - 1]).bottom());
    // The document ends at the last bubble plus the bottom margin. If the empty block after that
    // bubble had a height, the sum would be larger.
    QCOMPARE(view.layout->documentSize().height(), view.rect(frames.last()).bottom() + Left);
    QCOMPARE(view.layout->documentSize().width(), Width);

    // Every block has its line, and its bounding box starts at its layout's origin.
    for (QTextBlock b = view.doc.begin(); b.isValid(); b = b.next()) {
        // This includes the collapsed blocks: they lose their height but keep a line, and the
        // block's own line count must match its layout.
        QVERIFY(b.layout()->lineCount() >= 1);
        QCOMPARE(b.lineCount(), b.layout()->lineCount());
    }
    // A layout's position is relative to its frame, while blockBoundingRect() answers in document
    // coordinates. Adding the frame's corner takes one to the other.
    const QTextBlock inside = view.doc.findBlock(frames[1]->firstPosition());
    QCOMPARE(view.layout->blockBoundingRect(inside).topLeft(),
             view.rect(frames[1]).topLeft() + inside.layout()->position());
}

// Moving down depends on lines, so the collapsed block between two bubbles must not trap the
// cursor. One step has to leave the first frame, and a second has to reach the next one.
void TestStyleDocumentLayout::cursorMovesDownOutOfBubble()
{
    ViewDocument view;
    BubbleSpec spec;
    spec.text = QStringLiteral("first line\nsecond line");
    QTextFrame *first = appendBubble(&view.doc, spec);
    spec.side = SideOwn;
    spec.text = QStringLiteral("next");
    QTextFrame *second = appendBubble(&view.doc, spec);

    QTextCursor cursor(&view.doc);
    // One character before the end of the first frame, so the cursor starts in its last line and
    // the next step down has to cross the frame's border.
    cursor.setPosition(first->lastPosition() - 1);
    QVERIFY(cursor.movePosition(QTextCursor::Down));
    QVERIFY(cursor.position() > first->lastPosition());
    QVERIFY(cursor.movePosition(QTextCursor::Down));
    QVERIFY(cursor.position() >= second->firstPosition());
}

// Right alignment is kept for a block of one line. As soon as the block wraps, the layout switches
// the text option it draws with to the left.
void TestStyleDocumentLayout::wrappedRightBlocksDrawLeft()
{
    ViewDocument view;
    BubbleSpec spec;
    spec.text = QStringLiteral("one line");
    QTextFrame *shortFrame = appendBubble(&view.doc, spec);
    spec.text = longText();
    QTextFrame *longFrame = appendBubble(&view.doc, spec);
    for (QTextFrame *frame : {shortFrame, longFrame}) {
        QTextCursor cursor(&view.doc);
        cursor.setPosition(frame->firstPosition());
        QTextBlockFormat format;
        format.setAlignment(Qt::AlignRight);
        // Changing the block's format lays it out again, so the line counts and options read below
        // belong to the right aligned block.
        cursor.setBlockFormat(format);
    }
    const QTextLayout *one = view.doc.findBlock(shortFrame->firstPosition()).layout();
    const QTextLayout *many = view.doc.findBlock(longFrame->firstPosition()).layout();
    QCOMPARE(one->lineCount(), 1);
    QVERIFY(one->textOption().alignment() & Qt::AlignRight);
    QVERIFY(many->lineCount() >= 2);
    // The mask drops the vertical flags, so that only the horizontal part of the alignment is
    // compared.
    QCOMPARE(many->textOption().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
}

void TestStyleDocumentLayout::layoutCompletesInsideTheChange()
{
    ViewDocument view;
    // The spy starts after the empty document was laid out, so whatever it records comes from
    // appending the bubble.
    QSignalSpy sizes(view.layout, &QAbstractTextDocumentLayout::documentSizeChanged);
    QTextFrame *frame = appendBubble(&view.doc, BubbleSpec());
    QVERIFY(!sizes.isEmpty());
    // A status of 100 means the layout is finished. With the checks around it, this shows that
    // nothing is put off until later and that the last signal carried the final size.
    QCOMPARE(view.layout->layoutStatus(), 100);
    QCOMPARE(sizes.last().first().toSizeF(), view.layout->documentSize());
    QCOMPARE(view.layout->documentSize().height(), view.rect(frame).bottom() + Left);
}

void TestStyleDocumentLayout::followsWidthAndContentChanges()
{
    ViewDocument view;
    BubbleSpec spec;
    spec.side = SideOwn;
    QTextFrame *own = appendBubble(&view.doc, spec);
    spec.side = SidePeer;
    spec.text = longText();
    QTextFrame *wrapped = appendBubble(&view.doc, spec);
    const int lines = view.doc.findBlock(wrapped->firstPosition()).layout()->lineCount();

    // The room now ends at 320 - 4 = 316. The own bubble has to follow that edge, and the long
    // text needs more lines than it had at 500.
    view.doc.setTextWidth(320);
    QCOMPARE(view.rect(own).right(), 320 - Left);
    QVERIFY(view.doc.findBlock(wrapped->firstPosition()).layout()->lineCount() > lines);
    QCOMPARE(view.rect(wrapped).top(), view.rect(own).bottom());
    view.doc.setTextWidth(Width);
    QCOMPARE(view.rect(own).right(), Width - Left);
    QCOMPARE(view.doc.findBlock(wrapped->firstPosition()).layout()->lineCount(), lines);

    // Editing the first frame moves the second.
    const qreal before = view.rect(wrapped).top();
    QTextCursor cursor(&view.doc);
    // The last position still lies inside the frame, so the inserted text makes this bubble taller
    // and does not land in the empty block after it.
    cursor.setPosition(own->lastPosition());
    cursor.insertText(QStringLiteral("\nmore\nlines"));
    QVERIFY(view.rect(wrapped).top() > before);
    QCOMPARE(view.rect(wrapped).top(), view.rect(own).bottom());

    // A changed format is laid out again: a tip moves to the centre.
    QTextFrameFormat format = own->frameFormat();
    format.setProperty(MsgSide, int(SideTip));
    own->setFrameFormat(format);
    QVERIFY(view.rect(own).left() > Left);
    QVERIFY(view.rect(own).right() < Width - Left);

    // Clearing deletes the frames, so own and wrapped must not be used from here on. The check
    // below asks the root frame for the new bubble instead.
    view.doc.clear();
    appendBubble(&view.doc, BubbleSpec());
    QCOMPARE(view.layout->documentSize().height(),
             view.rect(view.doc.rootFrame()->childFrames().first()).bottom() + Left);
}

// The layout must not wrap untouched bubbles again. Wrapping leaves no trace when the text is the
// same, so the test shifts the first line of each frame slightly and looks later whether the shift
// is still there.
void TestStyleDocumentLayout::appendsLeaveEarlierFramesAlone()
{
    ViewDocument view;
    QList<QTextFrame *> frames;
    for (int i = 0; i < 4; ++i) {
        BubbleSpec spec;
        spec.side = i % 2;
        spec.text = i == 1 ? longText() : QStringLiteral("message %1").arg(i);
        frames << appendBubble(&view.doc, spec);
    }
    // A mark on each frame's first line: wrapping the block again drops it.
    const qreal mark = 0.25;
    // A QTextLine is a handle on a line kept by the block's layout, not a copy, so moving the
    // returned line moves the stored one.
    auto firstLine = [&](QTextFrame *frame) { return view.doc.findBlock(frame->firstPosition()).layout()->lineAt(0); };
    QList<QRectF> rects;
    for (QTextFrame *frame : frames) {
        QTextLine line = firstLine(frame);
        line.setPosition(line.position() + QPointF(mark, 0));
        rects << view.rect(frame);
    }
    // Freshly wrapped lines start at a whole pixel here, so a fraction of 0.25 can only be the
    // mark. The value is exact in binary, which makes the plain comparison valid.
    auto marked = [&](QTextFrame *frame) { return std::fmod(firstLine(frame).x(), 1.0) == mark; };

    BubbleSpec spec;
    spec.text = QStringLiteral("new");
    QTextFrame *added = appendBubble(&view.doc, spec);
    QTextCursor cursor(&view.doc);
    cursor.setPosition(added->lastPosition());
    // Two kinds of growth at the end are covered: a new frame, then text typed into it. Both must
    // leave the four earlier frames with their marks and rectangles.
    cursor.insertText(QStringLiteral(" and more"));
    for (int i = 0; i < frames.size(); ++i) {
        QVERIFY2(marked(frames[i]), qPrintable(QStringLiteral("frame %1 laid out again").arg(i)));
        QCOMPARE(view.rect(frames[i]), rects[i]);
    }
    QCOMPARE(view.rect(added).top(), rects.last().bottom());

    // An edit wraps its own frame again and only moves the ones below.
    cursor.setPosition(frames[1]->lastPosition());
    cursor.insertText(QStringLiteral("\nmore"));
    QVERIFY(marked(frames[0]));
    QVERIFY(!marked(frames[1]));
    // Frames 2 and 3 move down but keep their marks: their positions changed, while their lines
    // were not broken again.
    QVERIFY(marked(frames[2]));
    QVERIFY(marked(frames[3]));
    QVERIFY(view.rect(frames[2]).top() > rects[2].top());
}

// A new width arriving inside an edit block, before the edit's own change:
// the layout must not walk frames the edit removed.
void TestStyleDocumentLayout::widthChangeInsideAnEditBlock()
{
    ViewDocument view;
    QTextFrame *kept = appendBubble(&view.doc, BubbleSpec());
    QTextFrame *removed = appendBubble(&view.doc, BubbleSpec());
    // The length is kept so that the edit can restore it. Comparing character counts then cannot
    // tell that the document has changed.
    const int length = view.doc.characterCount();

    QTextCursor cursor(&view.doc);
    cursor.beginEditBlock();
    // The selection goes from before the frame's first position to after its last, so it covers
    // the characters that open and close the frame. Removing it removes the frame itself and not
    // just its text.
    cursor.setPosition(removed->firstPosition() - 1);
    cursor.setPosition(removed->lastPosition() + 1, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.movePosition(QTextCursor::End);
    // Pads the end with as many letters as the removal took away. The count is worked out before
    // the insertion, so the total comes back to the old length.
    cursor.insertText(QString(length - view.doc.characterCount(), QLatin1Char('x')));
    QCOMPARE(view.doc.characterCount(), length);
    // The edit block is still open, so the layout has not yet been told of the removal when this
    // width makes it run.
    view.doc.setTextWidth(320);
    cursor.endEditBlock();

    QCOMPARE(view.doc.rootFrame()->childFrames(), QList<QTextFrame *>{kept});
    QCOMPARE(view.rect(kept).top(), Left);
    QVERIFY(view.layout->documentSize().height() > view.rect(kept).bottom());
}

// The view sets its page size again whenever its scroll bar shows or hides:
// the same width again must not wrap the whole history again.
void TestStyleDocumentLayout::sameSettingsAgainLayOutNothing_data()
{
    QTest::addColumn<DocumentChange>("change");
    QTest::addColumn<bool>("kept");
    // Only this row expects the mark to survive. The other two change how text is broken or
    // measured, and so also prove that a new layout does drop the mark.
    QTest::newRow("same width") << DocumentChange([](QTextDocument *doc) { doc->setTextWidth(Width); }) << true;
    QTest::newRow("other wrap mode") << DocumentChange([](QTextDocument *doc) {
        QTextOption option = doc->defaultTextOption();
        option.setWrapMode(QTextOption::WrapAnywhere);
        doc->setDefaultTextOption(option);
    }) << false;
    QTest::newRow("other font") << DocumentChange([](QTextDocument *doc) {
        doc->setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 12));
    }) << false;
}

void TestStyleDocumentLayout::sameSettingsAgainLayOutNothing()
{
    QFETCH(DocumentChange, change);
    QFETCH(bool, kept);
    ViewDocument view;
    BubbleSpec spec;
    spec.text = longText();
    QTextFrame *frame = appendBubble(&view.doc, spec);
    // A mark on the first line: wrapping the block again drops it.
    QTextLine line = view.doc.findBlock(frame->firstPosition()).layout()->lineAt(0);
    line.setPosition(line.position() + QPointF(0.25, 0));
    change(&view.doc);
    QCOMPARE(std::fmod(view.doc.findBlock(frame->firstPosition()).layout()->lineAt(0).x(), 1.0) == 0.25, kept);
}

// A view not sized yet gives a bubble no room at all: a long text keeps its
// forced lines instead of a line per character, and once the width comes
// (with the narrower one the view answers when its scroll bar shows) and
// after an edit, the lines are those of a fresh layout.
void TestStyleDocumentLayout::longTextWithoutRoomStaysUnbroken()
{
    // The phrase has 29 characters, so each half has 72500 and the whole message 145001 with the
    // separator.
    const QString half = QStringLiteral("every word of a long message ").repeated(2500);
    BubbleSpec spec;
    // U+2028 breaks a line without starting a new block. The text therefore stays one block with
    // exactly one forced break, which explains the two lines expected below.
    spec.text = half + QChar(0x2028) + half;
    const qreal narrower = Width - 17;

    ViewDocument view;
    // A width of 60 leaves 52 inside the root margins, less than the 68 that the bubble's side
    // margins take, so nothing remains for text.
    view.doc.setTextWidth(60);
    QTextFrame *frame = appendBubble(&view.doc, spec);
    // The pointer is used again after the width changes and the edit below, since the block keeps
    // its layout object throughout.
    const QTextLayout *layout = view.doc.findBlock(frame->firstPosition()).layout();
    QCOMPARE(layout->lineCount(), 2);

    bool answered = false;
    connect(view.layout, &QAbstractTextDocumentLayout::documentSizeChanged, view.layout, [&] {
        // Setting the width here changes the size again and brings the signal back. The flag is
        // set first, so that the handler answers once instead of calling itself on and on.
        if (!answered) {
            answered = true;
            view.doc.setTextWidth(narrower);
        }
    });
    // The narrower width arrives while this call is still laying out, so the layout is entered a
    // second time from within its own signal. The result must be that of the last width, 483.
    view.doc.setTextWidth(Width);
    QVERIFY(answered);
    ViewDocument fresh;
    fresh.doc.setTextWidth(narrower);
    QTextFrame *freshFrame = appendBubble(&fresh.doc, spec);
    const QTextLayout *freshLayout = fresh.doc.findBlock(freshFrame->firstPosition()).layout();
    // Makes sure the text really wraps here, so that the comparison covers many lines and not just
    // the forced two.
    QVERIFY(freshLayout->lineCount() > 100);
    compareLines(layout, freshLayout);
    QCOMPARE(view.rect(frame), fresh.rect(freshFrame));

    for (QTextDocument *doc : {&view.doc, &fresh.doc}) {
        QTextCursor cursor(doc);
        // Seven characters in is the middle of the second word. Both documents get the same edit
        // at the same place, so they stay comparable.
        cursor.setPosition(doc->rootFrame()->childFrames().first()->firstPosition() + 7);
        cursor.insertText(QStringLiteral("edited, "));
    }
    view.doc.setTextWidth(narrower - 40);
    fresh.doc.setTextWidth(narrower - 40);
    compareLines(layout, freshLayout);
    QCOMPARE(view.rect(frame), fresh.rect(freshFrame));
}

void TestStyleDocumentLayout::nestedFramesAndTables()
{
    ViewDocument view;
    BubbleSpec spec;
    spec.side = SideOwn;
    QTextFrame *outer = appendBubble(&view.doc, spec);
    QTextCursor cursor(&view.doc);
    // Still inside the outer bubble, so the new frame becomes its child and not its neighbour.
    cursor.setPosition(outer->lastPosition());
    QTextFrameFormat card;
    card.setBorder(1);
    card.setProperty(MsgKind, int(KindFile));
    QTextFrame *inner = cursor.insertFrame(card);
    cursor.insertText(QStringLiteral("card"));
    QCOMPARE(inner->parentFrame(), outer);
    // The file card's 250 plus a border of 1 on both sides. It has no padding or margin that would
    // add to it.
    QCOMPARE(view.layout->frameData(inner)->size.width(), 250.0 + 2);
    QVERIFY(view.rect(outer).contains(view.rect(inner)));

    // A table is a plain frame of stacked blocks, placed by its side.
    cursor.movePosition(QTextCursor::End);
    QTextTableFormat tableFormat;
    tableFormat.setAlignment(Qt::AlignRight);
    tableFormat.setBorder(1);
    QTextTable *table = cursor.insertTable(2, 2, tableFormat);
    table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("a"));
    table->cellAt(1, 1).firstCursorPosition().insertText(QStringLiteral("d"));
    // The table asks for right alignment but has no side, so it stays left. Only the side property
    // places it, as the last check shows.
    QCOMPARE(view.rect(table).left(), Left);
    const QTextBlock a = table->cellAt(0, 0).firstCursorPosition().block();
    const QTextBlock d = table->cellAt(1, 1).firstCursorPosition().block();
    QVERIFY(view.layout->blockBoundingRect(d).top() > view.layout->blockBoundingRect(a).top());
    QTextTableFormat sided = table->format();
    sided.setProperty(MsgSide, int(SideOwn));
    table->setFormat(sided);
    QCOMPARE(view.rect(table).right(), Width - Left);
}

void TestStyleDocumentLayout::hitTestsSkipCollapsedLines()
{
    ViewDocument view;
    BubbleSpec spec;
    spec.text = QStringLiteral("first");
    QTextFrame *first = appendBubble(&view.doc, spec);
    spec.text = QStringLiteral("second with a link");
    QTextFrame *second = appendBubble(&view.doc, spec);
    QTextCursor cursor(&view.doc);
    cursor.setPosition(second->lastPosition());
    QTextCharFormat anchor;
    anchor.setAnchor(true);
    anchor.setAnchorHref(QStringLiteral("link2:msg-1"));
    cursor.insertText(QStringLiteral("LINK"), anchor);

    const QRectF r1 = view.rect(first);
    const QRectF r2 = view.rect(second);
    // Half a pixel below the second bubble's top is also where the collapsed block lies, so the
    // hit must prefer the bubble. The 45 is past the 40 of margin, border and padding, in the
    // text's column.
    const int atBoundary = view.layout->hitTest(QPointF(r2.left() + 45, r2.top() + 0.5), Qt::FuzzyHit);
    QVERIFY(atBoundary >= second->firstPosition() && atBoundary <= second->lastPosition());
    const int inFirst = view.layout->hitTest(QPointF(r1.left() + 42, r1.bottom() - 1), Qt::FuzzyHit);
    QVERIFY(inFirst >= first->firstPosition() && inFirst <= first->lastPosition());
    // The point is inside the frame's rectangle but in its left margin of 35, away from the text,
    // so an exact hit finds nothing.
    QCOMPARE(view.layout->hitTest(QPointF(r1.left() + 10, r1.top() + 10), Qt::ExactHit), -1);
    QCOMPARE(view.layout->hitTest(QPointF(5, view.layout->documentSize().height() + 50), Qt::FuzzyHit),
             view.doc.characterCount() - 1);

    const QTextBlock block = view.doc.findBlock(second->lastPosition());
    const QTextLine line = block.layout()->lineAt(0);
    // The inserted word has four characters and ends at the frame's last position. Taking off the
    // block's position turns the document position into one the line understands.
    const int linkStart = second->lastPosition() - 4 - block.position();
    // The point is 3 pixels into the first letter of the link and half way down the line, clear of
    // the edges where rounding could pick a neighbour.
    const QPointF onLink = view.layout->blockBoundingRect(block).topLeft()
        + QPointF(line.cursorToX(linkStart) + 3, line.height() / 2);
    QCOMPARE(view.layout->anchorAt(onLink), QStringLiteral("link2:msg-1"));
    QCOMPARE(view.layout->anchorAt(QPointF(r2.left() + 10, r2.top() + 10)), QString());
}

void TestStyleDocumentLayout::defaultResolution()
{
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true);
    QCOMPARE(myDefaultDpi(), 96);
    QCOMPARE(myDefaultDpiX(), 96);
    // The attribute holds for the whole process, so it is switched off again. The checks after it
    // need the screen's own value, and other tests must not inherit 96.
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi, false);
    QCOMPARE(myDefaultDpiY(), qRound(QGuiApplication::primaryScreen()->logicalDotsPerInchY()));
    QCOMPARE(myDefaultDpi(), myDefaultDpiY());
}

// Creates the application object before the tests run; fonts and the primary screen are not
// available without it.
QTEST_MAIN(TestStyleDocumentLayout)
#include "tst_styledocumentlayout.moc"
