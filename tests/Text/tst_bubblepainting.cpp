// Bubble painting rendered into images: fills, tails, marks, card pieces,
// selection clipping, and a whole view saved for a person to look at.
#include "Text/bubbledecoration.h"
#include "Text/giftextbrowser.h"
#include "Text/movieregistry.h"
#include "Text/styledocumentlayout.h"
#include "support/bubbledocument.h"
#include "support/directoryfixture.h"

#include "Data/datamanager.h"
#include "Data/persondata.h"
#include "support/screenshots.h"

#include <QDir>
#include <QMovie>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

namespace {

const QColor white(Qt::white);

// A document, the layout under test and the image it was painted into. Tests append bubbles, call
// render() and then read pixels; bubbles added after that are not in the image. Painting is
// neither scaled nor shifted, so document coordinates are image coordinates.
struct Canvas
{
    QTextDocument doc;
    // Owned by the document from setDocumentLayout on, so it is never deleted here.
    StyleDocumentLayout *layout;
    QImage image;

    explicit Canvas(bool group = false, DataManager *directory = nullptr)
    {
        // A fixed font and text width keep the geometry independent of the desktop's settings, as
        // the tests probe points a few pixels from an edge.
        doc.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 10));
        layout = new StyleDocumentLayout(group, &doc, directory);
        doc.setDocumentLayout(layout);
        doc.setTextWidth(600);
    }

    void render(const QVector<QAbstractTextDocumentLayout::Selection> &selections = {}, bool clip = true)
    {
        const QSizeF size = layout->documentSize();
        // toSize() rounds to the nearest pixel and may cut off a fraction. The extra pixel each
        // way keeps the last row and column in the image.
        image = QImage(size.toSize() + QSize(1, 1), QImage::Format_ARGB32);
        image.fill(white);
        QPainter painter(&image);
        QAbstractTextDocumentLayout::PaintContext context;
        if (clip)
            context.clip = QRectF(QPointF(), size);
        context.selections = selections;
        // Black text on the white image lets the tests tell ink from background by a simple
        // threshold on red.
        context.palette.setColor(QPalette::Text, Qt::black);
        layout->draw(&painter, context);
    }

    QRectF box(QTextFrame *frame) const
    {
        return StyleDocumentLayout::bubbleBox(layout->frameData(frame), layout->frameBoundingRect(frame));
    }

    // Fractions are cut off, so 20.5 reads pixel 20. The point must lie inside the image; unlike
    // count(), this does not clamp.
    QColor at(qreal x, qreal y) const { return image.pixelColor(int(x), int(y)); }

    // The area is clipped to the image, so it may reach past an edge. An area wholly outside
    // counts 0, so a check for nothing drawn means something only where the area lies in the
    // image.
    int count(const QRect &area, const std::function<bool(const QColor &)> &test) const
    {
        int n = 0;
        for (int y = qMax(0, area.top()); y <= qMin(image.height() - 1, area.bottom()); ++y)
            for (int x = qMax(0, area.left()); x <= qMin(image.width() - 1, area.right()); ++x)
                n += test(image.pixelColor(x, y)) ? 1 : 0;
        return n;
    }
};

// Each colour channel is compared by itself and alpha is ignored. Callers raise the tolerance
// where smoothing mixes a colour with its surroundings, as at the tails.
bool near(const QColor &a, const QColor &b, int tolerance = 6)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

class TestBubblePainting : public QObject
{
    Q_OBJECT

private slots:
    void fillsAndTailsBySide_data();
    void fillsAndTailsBySide();
    void voiceWidths_data();
    void voiceWidths();
    void voiceBubblesEndAtContentEdge();
    void fileCardProgress_data();
    void fileCardProgress();
    void ownMarksAndBadges();
    void groupNamesAndIconTips();
    void selectionStaysInsideBubbles();
    void rootLinesAreNeverPainted();
    void rendersAMixedView();
};

void TestBubblePainting::fillsAndTailsBySide_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<int>("tail"); // -1 left, 1 right, 0 none
    QTest::newRow("peer") << int(SidePeer) << QColor(243, 243, 243) << -1;
    // Values outside the named sides must work too: another negative side looks like a peer's, and
    // 7 below looks like a tip.
    QTest::newRow("negative side") << -2 << QColor(243, 243, 243) << -1;
    QTest::newRow("own") << int(SideOwn) << QColor(0, 168, 255) << 1;
    QTest::newRow("tip") << int(SideTip) << QColor(220, 220, 220) << 0;
    QTest::newRow("icon tip") << int(SideIconTip) << QColor(220, 220, 220) << 0;
    QTest::newRow("unknown side") << 7 << QColor(220, 220, 220) << 0;
}

void TestBubblePainting::fillsAndTailsBySide()
{
    QFETCH(int, side);
    QFETCH(QColor, fill);
    QFETCH(int, tail);
    Canvas canvas;
    BubbleSpec spec;
    spec.side = side;
    spec.text = QStringLiteral("hi");
    QTextFrame *frame = appendBubble(&canvas.doc, spec);
    canvas.render();
    const QRectF b = canvas.box(frame);
    // Read close to the lower right corner, where the short text leaves the fill uncovered.
    QVERIFY(near(canvas.at(b.right() - 2, b.bottom() - 2), fill));
    // A tail is looked for 11 px below the top, just outside the box. The tail's tip is smoothed,
    // hence the tolerance of 30, and the opposite side must stay white.
    if (tail < 0) {
        QVERIFY(near(canvas.at(b.left() - 1.5, b.top() + 11), fill, 30));
        QVERIFY(near(canvas.at(b.right() + 2.5, b.top() + 11), white));
    } else if (tail > 0) {
        QVERIFY(near(canvas.at(b.right() + 2.5, b.top() + 11), fill, 30));
        QVERIFY(near(canvas.at(b.left() - 1.5, b.top() + 11), white));
    } else if (side != SideIconTip) {
        QVERIFY(near(canvas.at(b.left() - 1.5, b.top() + 11), white));
    }

    // A frame without a border gets no bubble.
    Canvas plain;
    QTextCursor cursor(&plain.doc);
    QTextFrameFormat format;
    // The frame carries a side just as a bubble does, but keeps the default border of 0. The side
    // alone must not bring up a fill or a tail.
    format.setProperty(MsgSide, side);
    format.setLeftMargin(35);
    cursor.insertFrame(format);
    cursor.insertText(QStringLiteral("hi"));
    plain.render();
    const QRectF frameRect = plain.layout->frameBoundingRect(plain.doc.rootFrame()->childFrames().first());
    // With the left margin of 35, +36 lies just inside the content, where a fill would show, and
    // +34 just outside it, where a left tail would.
    QCOMPARE(plain.at(frameRect.left() + 36, frameRect.bottom() - 1), white);
    QCOMPARE(plain.at(frameRect.left() + 34, frameRect.top() + 11), white);
}

void TestBubblePainting::voiceWidths_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("width");
    // The rows fit 4 px a second up to 10 s (44 + 9 * 4 = 80), 2 px up to 20 s (80 + 10 * 2 = 100)
    // and 1 px up to 60 s (100 + 40 = 140). Shorter and longer values, a negative one included,
    // stay at 44 and 140. The rows stand on both sides of each change of slope.
    const QList<QPair<int, int>> table{{-1, 44}, {0, 44}, {1, 44}, {10, 80}, {11, 82},  {19, 98},
                                       {20, 100}, {59, 139}, {60, 140}, {600, 140}};
    for (const auto &row : table)
        QTest::addRow("%d s", row.first) << row.first << row.second;
}

void TestBubblePainting::voiceWidths()
{
    QFETCH(int, seconds);
    QFETCH(int, width);
    QCOMPARE(BubbleDecoration::voiceWidth(seconds), width);
}

void TestBubblePainting::voiceBubblesEndAtContentEdge()
{
    Canvas canvas;
    BubbleSpec spec;
    spec.kind = KindVoice;
    spec.text = QString();
    spec.padding = 4;
    // For a voice bubble this property holds the length in seconds, the same 12 that is given to
    // voiceWidth() below.
    spec.properties[MsgCardSize] = 12;
    QTextFrame *peer = appendBubble(&canvas.doc, spec);
    spec.side = SideOwn;
    // Voice progress counts in thousandths, so 500 is half played. File cards use 0 to 100 for the
    // same property.
    spec.properties[MsgProgress] = 500;
    QTextFrame *own = appendBubble(&canvas.doc, spec);
    canvas.render();

    const int vw = BubbleDecoration::voiceWidth(12); // 44 + 20 = 64
    const QRectF peerBox = canvas.box(peer);
    // The two points enclose the right edge: the last pixel within the voice width is filled, and
    // 4 px further on it is white, although the frame itself goes on.
    QVERIFY(near(canvas.at(peerBox.left() + vw - 1, peerBox.top() + 3), QColor(243, 243, 243)));
    QVERIFY(near(canvas.at(peerBox.left() + vw + 4, peerBox.top() + 3), white));

    const StyleFrameData *d = canvas.layout->frameData(own);
    const QRectF r = canvas.layout->frameBoundingRect(own);
    // An own voice bubble is aligned to the right edge of the content. The sum comes to the
    // frame's right edge less the right margin and twice the border, and the bubble reaches vw to
    // the left from there.
    const qreal contentRight = r.left() + d->leftMargin + (r.width() - 2 * d->border - d->leftMargin - d->rightMargin);
    QVERIFY(near(canvas.at(contentRight - 2, r.top() + d->topMargin + 3), QColor(0, 168, 255)));
    QVERIFY(near(canvas.at(contentRight - vw - 4, r.top() + d->topMargin + 3), white));
    // Half played: the playback line covers half of w - 10.
    const qreal x = contentRight - vw;
    const qreal yl = int(r.top() + d->topMargin + canvas.box(own).height() - 2);
    // The line starts 5 px inside the bubble. For a width of 84 it covers (84 + 1 - 10) * 0.5 =
    // 37.5 px, so the probes below fall 3 px before its end and 4 px after it.
    const qreal half = (vw + 1 - 10) * 0.5;
    // The fill of an own bubble has no red, so a red value above 60 shows the line. The rows above
    // and below are tried too, since the line may fall between whole pixels.
    auto played = [&](qreal px) {
        return canvas.at(px, yl).red() > 60 || canvas.at(px, yl - 1).red() > 60 || canvas.at(px, yl + 1).red() > 60;
    };
    QVERIFY(played(x + 5 + half - 3));
    QVERIFY(!played(x + 5 + half + 4));
}

void TestBubblePainting::fileCardProgress_data()
{
    QTest::addColumn<QVariant>("progress");
    QTest::addColumn<qreal>("filled"); // share of the track in purple
    // A share of -1 stands for no track at all, which differs from 0, a track with nothing filled.
    QTest::newRow("none") << QVariant() << -1.0;
    QTest::newRow("0") << QVariant(0) << 0.0;
    QTest::newRow("50") << QVariant(50) << 0.5;
    QTest::newRow("100") << QVariant(100) << 1.0;
}

void TestBubblePainting::fileCardProgress()
{
    QFETCH(QVariant, progress);
    QFETCH(qreal, filled);
    Canvas canvas;
    BubbleSpec spec;
    spec.kind = KindFile;
    spec.padding = 4;
    spec.text = QStringLiteral("Open");
    spec.properties[MsgCardName] = QStringLiteral("report.pdf");
    // Without a value the property stays absent rather than being set to 0, because the card
    // treats the two differently: status text in one case, an empty track in the other.
    if (progress.isValid())
        spec.properties[MsgProgress] = progress;
    QTextFrame *frame = appendBubble(&canvas.doc, spec);
    canvas.render();
    const QRectF b = canvas.box(frame);
    // The track begins 50 px from the box's left and ends 4 px before its right. It takes the
    // place of the status text, whose area starts 28 px down.
    const QRectF track(b.x() + 50, b.y() + 28 + 5, b.width() - 54, 8);
    const QColor purple(162, 88, 231);
    const int barPixels = canvas.count(track.toRect(), [&](const QColor &c) { return near(c, purple, 20); });
    if (filled < 0) {
        QCOMPARE(barPixels, 0);
        // Not done and no status: the grey status text is there.
        QVERIFY(canvas.count(QRectF(b.x() + 50, b.y() + 28, b.width() - 54, 18).toRect(),
                             [](const QColor &c) { return c.red() < 200 && qAbs(c.red() - c.blue()) < 8; })
                > 20);
        return;
    }
    const qreal y = track.center().y();
    // Near its right end the track is purple only when full; at 0 and 50 the grey ground must show
    // there.
    QVERIFY(near(canvas.at(track.right() - 3, y), filled >= 1 ? purple : QColor(200, 200, 200), 20));
    if (filled > 0) {
        // Both steps cut to whole pixels: a track 201.6 px wide at 0.5 is filled for int(201 *
        // 0.5) = 100 px. The probes keep 4 px away from that end on either side, clear of a
        // blended edge.
        const qreal end = track.left() + int(int(track.width()) * filled);
        QVERIFY(near(canvas.at(track.left() + 4, y), purple, 20));
        QVERIFY(near(canvas.at(end - 4, y), purple, 20));
        if (filled < 1)
            QVERIFY(near(canvas.at(end + 4, y), QColor(200, 200, 200), 20));
    } else {
        QCOMPARE(barPixels, 0);
    }
}

void TestBubblePainting::ownMarksAndBadges()
{
    Canvas canvas;
    auto *spinner = new QMovie(QStringLiteral(":/images/Chat/Loading_image.gif"), QByteArray(), &canvas.doc);
    // Loads the first frame without starting the movie, so there is a picture to paint and it
    // cannot change during the test.
    spinner->jumpToFrame(0);
    MovieRegistry::track(spinner);
    BubbleSpec spec;
    spec.side = SideOwn;
    spec.properties[MsgState] = int(ViewUnread);
    QTextFrame *unread = appendBubble(&canvas.doc, spec);
    spec.properties[MsgState] = int(ViewSending);
    spec.properties[MsgSpinner] = MovieRegistry::toVariant(spinner);
    QTextFrame *sending = appendBubble(&canvas.doc, spec);
    // The same sending state without a movie must leave the mark's place empty: the state alone
    // draws nothing.
    spec.properties.remove(MsgSpinner);
    QTextFrame *sendingBare = appendBubble(&canvas.doc, spec);
    spec.properties[MsgState] = int(ViewFailed);
    // The spec still has its own side and now asks for two things at once, the failed mark at the
    // bottom and the badge at the top.
    spec.properties[MsgFlags] = int(DisplayMustSign);
    QTextFrame *failed = appendBubble(&canvas.doc, spec);
    BubbleSpec peer;
    peer.properties[MsgFlags] = int(DisplayMustSign);
    QTextFrame *signedPeer = appendBubble(&canvas.doc, peer);
    QTextFrame *tip = appendBubble(&canvas.doc, tipSpec(QStringLiteral("tip")));
    // frameFormat() returns a copy, so the changed format has to be set on the frame again. The
    // tip gets the flag to show that tips have no badge even then.
    QTextFormat tipFormat = tip->frameFormat();
    tipFormat.setProperty(MsgFlags, int(DisplayMustSign));
    tip->setFrameFormat(tipFormat.toFrameFormat());
    canvas.render();

    // A strip 64 px wide that ends just left of the bubble, level with its bottom, where the marks
    // of own messages are drawn.
    auto markArea = [&](QTextFrame *f) {
        const QRectF b = canvas.box(f);
        return QRect(int(b.x() - 67), int(b.y() + b.height() - 15), 64, 16);
    };
    // The wide tolerance takes in smoothed pixels, and the second condition drops greyish ones:
    // (120, 150, 120) is within 60 on each channel, but 150 is not above 120 + 40.
    auto green = [](const QColor &c) { return near(c, QColor(90, 202, 77), 60) && c.green() > c.red() + 40; };
    auto inked = [](const QColor &c) { return c != QColor(Qt::white); };
    QVERIFY(canvas.count(markArea(unread), green) > 5);
    QVERIFY(canvas.count(markArea(sending), inked) > 5);
    QCOMPARE(canvas.count(markArea(sendingBare), inked), 0);
    QVERIFY(canvas.count(markArea(failed), [](const QColor &c) { return c.red() > 180 && c.green() < 120; }) > 5);
    // The "Sign" badge: left of an own bubble's top, right of a peer's.
    const QRectF fb = canvas.box(failed);
    // Only the badge's grey fill is counted, with a narrow tolerance. The area stops short of the
    // bubble, so its own colour cannot add to the count.
    QVERIFY(canvas.count(QRect(int(fb.x() - 40), int(fb.y() - 3), 37, 10),
                         [](const QColor &c) { return near(c, QColor(220, 220, 220), 4); })
            > 10);
    const QRectF pb = canvas.box(signedPeer);
    QVERIFY(canvas.count(QRect(int(pb.right() + 3), int(pb.y() - 3), 37, 10),
                         [](const QColor &c) { return near(c, QColor(220, 220, 220), 4); })
            > 10);
    const QRectF tb = canvas.box(tip);
    QCOMPARE(canvas.count(QRect(int(tb.right() + 3), int(tb.y()), 40, 8), inked), 0);
}

void TestBubblePainting::groupNamesAndIconTips()
{
    BareDirectory services;
    const auto manager = services.make({});
    DataManager &directory = *manager;
    auto *known = new PersonData(QStringLiteral("u1"), &directory);
    known->setName(QStringLiteral("Known"));
    directory.AddPersonData(QStringLiteral("u1"), known);
    QMap<QString, QString> names{{QStringLiteral("u2"), QStringLiteral("Mapped")}};

    Canvas group(true, &directory);
    group.layout->setNameMap(&names);
    BubbleSpec spec;
    spec.top = 20;
    spec.properties[MsgSender] = QStringLiteral("u1");
    QTextFrame *withRecord = appendBubble(&group.doc, spec);
    // This sender is neither in the directory nor in the name map, and a line of text must still
    // appear above the bubble.
    spec.properties[MsgSender] = QStringLiteral("u9");
    QTextFrame *unknown = appendBubble(&group.doc, spec);
    BubbleSpec icon = tipSpec(QStringLiteral("joined"), SideIconTip);
    icon.padding = 4;
    icon.left = 20;
    // The first three states each have an icon. 3 is none of them and must leave the icon's place
    // without colour.
    for (int state : {int(TipInfo), int(TipOk), int(TipNo), 3}) {
        icon.properties[MsgState] = state;
        appendBubble(&group.doc, icon);
    }
    group.render();
    const QRectF wb = group.box(withRecord);
    // The 18 px above the bubble, within the top margin of 20 that the spec sets aside for the
    // name.
    const QRect nameArea(int(wb.x() - 2), int(wb.y() - 18), 300, 18);
    auto ink = [](const QColor &c) { return c.red() < 160; };
    QVERIFY(group.count(nameArea, ink) > 10);
    // The avatar sits 13 px higher in group mode: the record's letter avatar.
    const QRect avatar(int(wb.x() - 34), int(wb.y()) - 13, 28, 28);
    QVERIFY(group.count(avatar, [](const QColor &c) { return c != QColor(Qt::white); }) > 100);
    const QRectF ub = group.box(unknown);
    QVERIFY(group.count(QRect(int(ub.x() - 2), int(ub.y() - 18), 300, 18), ink) > 10);

    const QList<QTextFrame *> frames = group.doc.rootFrame()->childFrames();
    // The first two frames are the named bubbles; the icon tips follow in the order of the states,
    // so 2 to 4 have an icon and 5 has none.
    for (int i = 2; i < frames.size(); ++i) {
        QRectF b = group.box(frames[i]);
        b.adjust(-24, 0, 0, 0);
        // The icon is centred on the bubble: (height + 2 * y) / 2 is the middle, and 8 is half the
        // icon. With y 100 and height 26 it starts at 113 - 8 = 105.
        const QRect iconArea(int(b.x() + 6), int((b.height() + 2 * b.y()) / 2 - 8), 16, 16);
        // The grey fill and black text have next to no saturation, so only the icon's colours are
        // counted.
        const int coloured = group.count(iconArea, [](const QColor &c) { return c.saturation() > 80; });
        QVERIFY2(i < 5 ? coloured > 20 : coloured == 0, qPrintable(QString::number(i)));
    }
}

void TestBubblePainting::selectionStaysInsideBubbles()
{
    Canvas canvas;
    BubbleSpec spec;
    spec.text = QStringLiteral("selected words\nand a second line");
    QTextFrame *open = appendBubble(&canvas.doc, spec);
    spec.properties[MsgNoSelection] = 1;
    QTextFrame *locked = appendBubble(&canvas.doc, spec);
    QTextCursor all(&canvas.doc);
    // Covers both bubbles and the root lines between them, so the layout has to keep the highlight
    // out of the places where it does not belong.
    all.select(QTextCursor::Document);
    QAbstractTextDocumentLayout::Selection selection;
    selection.cursor = all;
    // A red that no bubble or text uses, so each red pixel found comes from the selection.
    selection.format.setBackground(QColor(255, 0, 0));
    selection.format.setForeground(QColor(255, 255, 255));
    canvas.render({selection});

    auto red = [](const QColor &c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; };
    const QRectF b = canvas.box(open);
    QVERIFY(canvas.count(b.toRect(), red) > 100);
    // Equal counts for the whole image and the open bubble's box mean no red outside it.
    // toAlignedRect() grows the box to whole pixels, so that its partly covered edge pixels count
    // as inside.
    QCOMPARE(canvas.count(canvas.image.rect(), red), canvas.count(b.toAlignedRect(), red));
    QCOMPARE(canvas.count(canvas.layout->frameBoundingRect(locked).toAlignedRect(), red), 0);
}

void TestBubblePainting::rootLinesAreNeverPainted()
{
    Canvas canvas;
    QTextCursor cursor(&canvas.doc);
    cursor.insertText(QStringLiteral("ROOT TEXT BETWEEN"));
    appendBubble(&canvas.doc, BubbleSpec());
    canvas.render();
    const QRectF line = canvas.layout->blockBoundingRect(canvas.doc.begin());
    // The line must take up space in the layout. Without this check an empty area would pass the
    // comparison below with nothing tested.
    QVERIFY(line.height() > 5);
    QCOMPARE(canvas.count(line.toRect(), [](const QColor &c) { return c != QColor(Qt::white); }), 0);
}

void TestBubblePainting::rendersAMixedView()
{
    BareDirectory services;
    const auto manager = services.make({});
    DataManager &directory = *manager;
    auto *peerPerson = new PersonData(QStringLiteral("peer"), &directory);
    peerPerson->setName(QStringLiteral("Lin Xiaoming"));
    directory.AddPersonData(QStringLiteral("peer"), peerPerson);
    auto *me = new PersonData(QStringLiteral("me"), &directory);
    me->setName(QStringLiteral("Anna"));
    directory.AddPersonData(QStringLiteral("me"), me);

    GIFTextBrowser view(directory.pictures());
    EmoticonMap emoticons{{QStringLiteral("/:wx"), {QStringLiteral(":/images/Chat/0.png"), QString()}}};
    view.setEmoticonMap(&emoticons);
    view.document()->setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    auto *layout = new StyleDocumentLayout(false, view.document(), &directory);
    view.document()->setDocumentLayout(layout);
    // Called after the layout is replaced, since Qt keeps the handlers of inline objects in the
    // document's layout and a new layout starts without them.
    view.setupTextObject();
    view.resize(560, 640);
    view.show();

    QTextDocument *doc = view.document();
    // Adds an empty bubble and returns its frame; the caller then types at the frame's last
    // position, which lies inside the bubble.
    auto bubble = [&](int side, const QString &sender) {
        BubbleSpec spec;
        spec.side = side;
        spec.text = QString();
        spec.properties[MsgSender] = sender;
        return appendBubble(doc, spec);
    };
    appendBubble(doc, tipSpec(QStringLiteral("10:42")));
    QTextFrame *f = bubble(SidePeer, QStringLiteral("peer"));
    QTextCursor cursor(doc);
    cursor.setPosition(f->lastPosition());
    view.setTextCursor(cursor);
    cursor.insertText(QStringLiteral("Good morning! Here is the plan "));
    view.insertGif(cursor, QStringLiteral("/:wx"), QStringLiteral(":/images/Chat/0.png"));
    cursor.insertText(QStringLiteral(" for today."));

    f = bubble(SideOwn, QStringLiteral("me"));
    cursor.setPosition(f->lastPosition());
    cursor.insertText(QStringLiteral("Thanks, a picture of the board:"));
    cursor.insertBlock();
    QImage board(480, 300, QImage::Format_ARGB32);
    board.fill(QColor(250, 230, 180));
    QPainter p(&board);
    p.setPen(QPen(QColor(200, 90, 40), 12));
    p.drawLine(40, 250, 440, 50);
    p.end();
    view.insertScaledImage(cursor, board, GIFTextBrowser::ViewPictureWidth, GIFTextBrowser::ViewPictureHeight,
                           QString());

    BubbleSpec file;
    file.kind = KindFile;
    file.padding = 4;
    file.bottom = 3;
    file.text = QStringLiteral("Open    Open directory");
    file.properties[MsgSender] = QStringLiteral("peer");
    file.properties[MsgCardName] = QStringLiteral("quarterly-report.pdf");
    file.properties[MsgStatusText] = QStringLiteral("/home/anna/Downloads/quarterly-report.pdf");
    file.properties[MsgDone] = true;
    file.properties[MsgCardImage] = QPixmap::fromImage(BubbleDecoration::picture(QStringLiteral(":/images/Chat/resend.png")));
    appendBubble(doc, file);
    file.side = SideOwn;
    file.properties[MsgSender] = QStringLiteral("me");
    file.properties[MsgCardName] = QStringLiteral("design.zip");
    // The spec is reused, so what the first card set stays unless changed. Removing the done mark
    // and setting 40 percent turns the finished card into a running one.
    file.properties.remove(MsgDone);
    file.properties[MsgProgress] = 40;
    file.properties[MsgState] = int(ViewNoMark);
    appendBubble(doc, file);
    BubbleSpec voice;
    voice.kind = KindVoice;
    voice.text = QString();
    voice.padding = 4;
    voice.properties[MsgSender] = QStringLiteral("peer");
    voice.properties[MsgCardSize] = 9;
    appendBubble(doc, voice);
    f = bubble(SideOwn, QStringLiteral("me"));
    cursor.setPosition(f->lastPosition());
    cursor.insertText(QStringLiteral("Sent from here, not read yet"));
    // Again a copy that must be written back; the state is given to a bubble that already has its
    // text.
    QTextFrameFormat unread = f->frameFormat();
    unread.setProperty(MsgState, int(ViewUnread));
    f->setFrameFormat(unread);
    appendBubble(doc, tipSpec(QStringLiteral("History above"), SideHistory));

    // Lets pending layout and scroll updates finish first. Otherwise they could move the view
    // again after it is set to the top.
    QCoreApplication::processEvents();
    view.verticalScrollBar()->setValue(0);
    const QImage shot = view.grab().toImage();
    const QString file1 = screenshotFolder() + QStringLiteral("/message_view_bubbles.png");
    QVERIFY(shot.save(file1));
    qInfo("message view screenshot: %s", qPrintable(file1));

    // Both sides and the tips are there.
    auto count = [&](const QColor &colour) {
        // The tolerance of 2 keeps the greys 220, 235 and 243 apart. With the usual 6, a pixel of
        // 238 would count both as 235 and as 243.
        int n = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                n += near(shot.pixelColor(x, y), colour, 2) ? 1 : 0;
        return n;
    };
    QVERIFY(count(QColor(243, 243, 243)) > 1000);
    QVERIFY(count(QColor(0, 168, 255)) > 1000);
    QVERIFY(count(QColor(220, 220, 220)) > 200);
    QVERIFY(count(QColor(235, 235, 235)) > 1000);
    // The fill of the board drawn above, which shows that the inserted picture was painted with
    // its colours unchanged.
    QVERIFY(count(QColor(250, 230, 180)) > 1000);
}

QTEST_MAIN(TestBubblePainting)
#include "tst_bubblepainting.moc"
