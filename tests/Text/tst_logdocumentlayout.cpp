// The favourites viewer's layout: every message at the left, tips centred,
// card widths, minimum heights, and the bubbles it paints.
#include "Text/logdocumentlayout.h"

#include <QPainter>
#include <cmath>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

namespace {

// Lays out and paints small documents through LogDocumentLayout and checks the geometry and the
// pixels that come out. A LogDocument holds a document with the layout installed; message() and
// card() insert frames, rect() asks the layout where a frame lies, and render() paints the bubbles
// into an image. The placing and sizing tests compare rectangles, while the painting tests look
// for runs of a colour or count coloured pixels. Each test row builds its own LogDocument, so no
// frame carries over to another row.
const qreal Width = 400;
const qreal RootPadding = 5;
// The padding is taken off both sides: 400 - 2 * 5 = 390.
const qreal Room = Width - 2 * RootPadding;

struct LogDocument
{
    QTextDocument doc;
    // Belongs to doc once setDocumentLayout() has taken it, so it is not deleted here and must not
    // be used after doc is gone.
    LogDocumentLayout *layout;

    LogDocument()
    {
        doc.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 10));
        layout = new LogDocumentLayout(&doc);
        doc.setDocumentLayout(layout);
        QTextFrameFormat root = doc.rootFrame()->frameFormat();
        // Qt gives the root frame a margin of its own. With it at 0, a message at the left starts
        // at x = RootPadding exactly.
        root.setMargin(0);
        root.setPadding(RootPadding);
        doc.rootFrame()->setFrameFormat(root);
        // Without a text width a document does not wrap, and a centred tip would have no room to
        // be centred in.
        doc.setTextWidth(Width);
    }

    // A favourite's message frame as the viewer inserts it; props go onto it.
    QTextFrame *message(const QString &text, const QMap<int, QVariant> &props = {})
    {
        QTextCursor cursor(&doc);
        // After an earlier insertFrame() the end of the document is the empty block behind that
        // frame, so messages become siblings in the root frame and do not nest.
        cursor.movePosition(QTextCursor::End);
        QTextFrameFormat format;
        format.setPosition(QTextFrameFormat::InFlow);
        format.setBorder(1);
        format.setPadding(3);
        format.setTopMargin(1);
        format.setBottomMargin(2);
        format.setRightMargin(24);
        // Applied after the defaults, so a property given by the test replaces the one set above.
        for (auto it = props.begin(); it != props.end(); ++it)
            format.setProperty(it.key(), it.value());
        QTextFrame *frame = cursor.insertFrame(format);
        // insertFrame() has moved the cursor into the new frame, which is why the text lands
        // inside it.
        cursor.insertText(text);
        return frame;
    }

    // A card nested at the end of a message frame.
    QTextFrame *card(QTextFrame *message, int kind, int padding, const QMap<int, QVariant> &props = {})
    {
        // The last position inside the message, so the card becomes a child frame of it.
        QTextCursor cursor = message->lastCursorPosition();
        QTextFrameFormat format;
        format.setPosition(QTextFrameFormat::InFlow);
        format.setBorder(1);
        format.setPadding(padding);
        format.setTopMargin(1);
        format.setProperty(MsgKind, kind);
        format.setProperty(MsgNoSelection, true);
        for (auto it = props.begin(); it != props.end(); ++it)
            format.setProperty(it.key(), it.value());
        QTextFrame *frame = cursor.insertFrame(format);
        cursor.insertText(QStringLiteral("card"));
        return frame;
    }

    QRectF rect(QTextFrame *frame) const { return layout->frameBoundingRect(frame); }

    QImage render()
    {
        // Ten rows more than the document needs, so a bubble that reached the document's lower
        // edge would still be painted whole.
        QImage image(int(Width), int(layout->documentSize().height()) + 10, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = QRectF(image.rect());
        // Only the bubbles: the text would cut the runs measured.
        context.palette.setColor(QPalette::Text, Qt::transparent);
        layout->draw(&painter, context);
        return image;
    }
};

QString longText()
{
    // Ten words of 30 letters, 310 characters with the spaces. The spaces are where the lines can
    // break, so a wrapped line ends at a word and stays somewhat narrower than the room.
    return QString(30, QLatin1Char('x')).append(QLatin1Char(' ')).repeated(10);
}

// Right end of the run of the given colour along a row, from x onwards.
int runEnd(const QImage &image, int x, int y, QRgb colour)
{
    // The bound is tested before the pixel is read, so a run that reaches the right edge ends at
    // the last column.
    while (x + 1 < image.width() && image.pixel(x + 1, y) == colour)
        ++x;
    return x;
}

} // namespace

class TestLogDocumentLayout : public QObject
{
    Q_OBJECT

private slots:
    void placesMessages_data();
    void placesMessages();
    void sizesCards_data();
    void sizesCards();
    void emptyLineAfterMessageTakesNoRoom();
    void paintsBubbles_data();
    void paintsBubbles();
    void marksBesideBubble_data();
    void marksBesideBubble();
};

void TestLogDocumentLayout::placesMessages_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("centred");
    QTest::addColumn<bool>("full");      // wraps at the room the root leaves
    QTest::addColumn<bool>("minimum");   // held at the 27 px floor
    QTest::addColumn<int>("pixelSize");

    // The pixel size decides which height check applies: at 13 the height is not compared, at 6 it
    // must be either exactly 27 or, for the tip, less.
    QTest::newRow("peer") << int(SidePeer) << "hi" << false << false << false << 13;
    QTest::newRow("own stays left") << int(SideOwn) << "hi" << false << false << false << 13;
    QTest::newRow("tip centred") << int(SideTip) << "hi" << true << false << false << 13;
    QTest::newRow("icon tip centred") << int(SideIconTip) << "hi" << true << false << false << 13;
    QTest::newRow("long own wraps") << int(SideOwn) << longText() << false << true << false << 13;
    QTest::newRow("small peer at floor") << int(SidePeer) << "hi" << false << false << true << 6;
    QTest::newRow("small own at floor") << int(SideOwn) << "hi" << false << false << true << 6;
    QTest::newRow("small tip below floor") << int(SideTip) << "hi" << true << false << false << 6;
}

void TestLogDocumentLayout::placesMessages()
{
    QFETCH(int, side);
    QFETCH(QString, text);
    QFETCH(bool, centred);
    QFETCH(bool, full);
    QFETCH(bool, minimum);
    QFETCH(int, pixelSize);

    LogDocument log;
    QFont font = log.doc.defaultFont();
    font.setPixelSize(pixelSize);
    log.doc.setDefaultFont(font);
    QTextFrame *frame = log.message(text, {{MsgLogSide, side}});
    const QRectF r = log.rect(frame);
    // What the frame adds to its text: border 1 and padding 3 on two sides, and the right margin
    // of 24, 32 in all. The short text "hi" must then keep the frame under 72.
    const qreal inset = 2 * (1 + 3) + 24;
    // The offset is rounded down to 1/64 pixel, the step of Qt's fixed-point layout numbers. For a
    // width of 60.015625 the free room is 329.984375, or 21119 steps; half of it is cut to 10559
    // steps, 164.984375, and x is 169.984375.
    if (centred)
        QCOMPARE(r.x(), RootPadding + std::trunc((Room - r.width()) * 64 / 2) / 64);
    else
        QCOMPARE(r.x(), RootPadding);
    // A wrapped frame is as wide as its widest line, within the room.
    if (full)
        QVERIFY2(r.width() > Room / 2 && r.width() <= Room, qPrintable(QString::number(r.width())));
    else
        QVERIFY2(r.width() < inset + 40, qPrintable(QString::number(r.width())));
    if (minimum)
        QCOMPARE(r.height(), 27.0);
    else if (pixelSize < 10)
        QVERIFY2(r.height() < 27, qPrintable(QString::number(r.height())));
    // The flag follows the centred tips: a document with messages at the left alone must not
    // report alignment.
    QCOMPARE(log.layout->contentHasAlignment(), centred);
}

void TestLogDocumentLayout::sizesCards_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("padding");
    QTest::addColumn<qreal>("width");
    QTest::addColumn<qreal>("textDrop");   // from the card's top to its first line

    // The width is the content's 250 plus border and padding on two sides, 2 * (1 + 1) = 4. The
    // drop adds top margin, border and padding to a head of 52, giving 55.
    QTest::newRow("file") << int(KindFile) << 1 << 250.0 + 4 << 1 + 1 + 1 + 52.0;
    QTest::newRow("folder") << int(KindFolder) << 1 << 250.0 + 4 << 1 + 1 + 1 + 52.0;
    // The voice and video cards have padding 4, so the sides add 2 * (1 + 4) = 10, and their text
    // starts right under the padding, at 1 + 1 + 4 = 6.
    QTest::newRow("voice") << int(KindVoice) << 4 << 100.0 + 10 << 1 + 1 + 4.0;
    QTest::newRow("video") << int(KindVideo) << 4 << 100.0 + 10 << 1 + 1 + 4.0;
}

void TestLogDocumentLayout::sizesCards()
{
    QFETCH(int, kind);
    QFETCH(int, padding);
    QFETCH(qreal, width);
    QFETCH(qreal, textDrop);

    LogDocument log;
    QTextFrame *message = log.message(QStringLiteral("text"));
    QTextFrame *card = log.card(message, kind, padding);
    const QRectF r = log.rect(card);
    QCOMPARE(r.width(), width);
    // Both tops are in document coordinates. A frame's rectangle includes its margin, which is why
    // the drop counts the top margin too.
    QCOMPARE(log.layout->blockBoundingRect(card->firstCursorPosition().block()).top() - r.top(), textDrop);
    // The message grows around its card.
    QVERIFY(log.rect(message).width() >= width + 2 * 4 + 24);
    QVERIFY(log.rect(message).contains(r));
}

void TestLogDocumentLayout::emptyLineAfterMessageTakesNoRoom()
{
    LogDocument log;
    QTextFrame *first = log.message(QStringLiteral("one"));
    QTextFrame *second = log.message(QStringLiteral("two"));
    // Both rectangles include the margins, so the frames touch exactly when the empty block
    // between them has no height.
    QCOMPARE(log.rect(second).top(), log.rect(first).bottom());
}

void TestLogDocumentLayout::paintsBubbles_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<int>("bubbleWidth");  // -1: the frame's width less its margins and border

    QTest::newRow("peer text") << int(SidePeer) << int(KindText) << 0 << QColor(245, 245, 245) << -1;
    QTest::newRow("own text") << int(SideOwn) << int(KindText) << 0 << QColor(245, 245, 245) << -1;
    QTest::newRow("tip") << int(SideTip) << int(KindText) << 0 << QColor(220, 220, 220) << -1;
    QTest::newRow("voice 0 s") << int(SidePeer) << int(KindVoice) << 0 << QColor(162, 231, 88) << 44 + 1;
    QTest::newRow("voice 15 s") << int(SidePeer) << int(KindVoice) << 15 << QColor(162, 231, 88) << 90 + 1;
    QTest::newRow("voice 75 s") << int(SidePeer) << int(KindVoice) << 75 << QColor(162, 231, 88) << 140 + 1;
}

void TestLogDocumentLayout::paintsBubbles()
{
    QFETCH(int, side);
    QFETCH(int, kind);
    QFETCH(int, seconds);
    QFETCH(QColor, fill);
    QFETCH(int, bubbleWidth);

    LogDocument log;
    // Text frames carry no kind; the voice card sits in a bare frame.
    QMap<int, QVariant> props{{MsgLogSide, side}};
    // The seconds travel in MsgCardSize, and the bubble's width follows from them.
    if (kind != KindText) {
        props.insert(MsgKind, kind);
        props.insert(MsgCardSize, seconds);
    }
    QTextFrame *frame = log.message(QStringLiteral("i"), props);
    const QRectF r = log.rect(frame);
    if (bubbleWidth < 0)
        bubbleWidth = int(std::ceil(r.width() - 24 - 1));
    const QImage image = log.render();
    // Below the voice card's button and length, above the rounded corners.
    const int y = int(r.top() + r.height()) - 7;
    // One pixel inside the frame's left edge. Two pixels further left, at x - 2, lies the page
    // outside the bubble, which must still be white.
    const int x = int(r.left()) + 1;
    QCOMPARE(QColor(image.pixel(x, y)), fill);
    QCOMPARE(QColor(image.pixel(x - 2, y)), QColor(Qt::white));
    // Counts from the frame's left edge to the last pixel of the run, both included: with the
    // frame at 5 and the run ending at 49 this is 45, the 44 + 1 of the voice of 0 s.
    QCOMPARE(runEnd(image, x, y, fill.rgb()) - int(r.left()) + 1, bubbleWidth);
}

void TestLogDocumentLayout::marksBesideBubble_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("unread");
    QTest::addColumn<bool>("locked");

    QTest::newRow("own unread") << int(SideOwn) << int(ViewUnread) << 0 << true << false;
    QTest::newRow("own read") << int(SideOwn) << int(ViewSending) << 0 << false << false;
    // A peer's message carries the same state as the first row, but the mark depends on the side
    // as well.
    QTest::newRow("peer unread state shows nothing") << int(SidePeer) << int(ViewUnread) << 0 << false << false;
    QTest::newRow("peer must sign") << int(SidePeer) << 0 << LogMustSign << false << true;
    QTest::newRow("tip must sign shows nothing") << int(SideTip) << 0 << LogMustSign << false << false;
}

void TestLogDocumentLayout::marksBesideBubble()
{
    QFETCH(int, side);
    QFETCH(int, state);
    QFETCH(int, flags);
    QFETCH(bool, unread);
    QFETCH(bool, locked);

    LogDocument log;
    QTextFrame *frame = log.message(QStringLiteral("i"), {{MsgLogSide, side}, {MsgLogState, state}, {MsgLogFlags, flags}});
    const QRectF r = log.rect(frame);
    const QImage image = log.render();
    // The room the right margin leaves beside the bubble, and a little more.
    const QRect beside(int(r.right()) - 24 + 2, int(r.top()), 70, int(r.height()));
    int green = 0;
    int grey = 0;
    // The area is 70 wide and may reach past the image, so the inner loop also stops at the
    // image's width.
    for (int y = beside.top(); y <= beside.bottom(); ++y) {
        for (int x = beside.left(); x <= beside.right() && x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // A comparison adds 1 or 0. Green is matched loosely, 60 above both red and blue,
            // because smoothed edges mix colours; the grey must match exactly.
            green += c.green() > c.red() + 60 && c.green() > c.blue() + 60;
            grey += c == QColor(220, 220, 220);
        }
    }
    QCOMPARE(green > 0, unread || locked);
    // The lock is told from the unread mark by its grey. More than 20 pixels are asked for, so a
    // few stray ones do not pass as a lock.
    QCOMPARE(grey > 20, locked);
}

QTEST_MAIN(TestLogDocumentLayout)
#include "tst_logdocumentlayout.moc"
