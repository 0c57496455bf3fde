// The square crop selector: how a picture is fitted and where the first
// square lies, and what each drag of an edge, a corner, the inside or a new
// rectangle does to the selection, with its limits at the picture's sides
// and at the 20-pixel minimum.

#include "Tool/PersonInfoWidget/editpixmapwidget.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>

namespace {

using Drags = QVector<QLine>; // press at p1, move to p2 and release there

// The position is in the widget's own coordinates. A move reports no button as its cause, as Qt
// does, and names the held ones in buttons only.
void send(QWidget *widget, QEvent::Type type, const QPoint &at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// Jumps from press to release in a single move, so the expected results depend on the whole
// distance and not on steps between.
void drag(QWidget *widget, const QLine &line)
{
    send(widget, QEvent::MouseButtonPress, line.p1(), Qt::LeftButton);
    send(widget, QEvent::MouseMove, line.p2(), Qt::LeftButton);
    send(widget, QEvent::MouseButtonRelease, line.p2(), Qt::NoButton);
}

// Filled because a new QPixmap has undefined content.
QPixmap picture(int width, int height)
{
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::darkCyan);
    return pixmap;
}

} // namespace

// Lets QTest::addColumn and QFETCH carry the list of drags as a column type; it has to stand at
// global scope, before its first use.
Q_DECLARE_METATYPE(Drags)

class TestEditPixmapWidget : public QObject
{
    Q_OBJECT

private slots:
    void fitting_data();
    void fitting();
    void drags_data();
    void drags();
    void zeroWidthGivesTheWholePicture();
};

void TestEditPixmapWidget::fitting_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QRectF>("imageRect");
    QTest::addColumn<QRectF>("selection");

    // The 431 x 321 widget leaves 425 x 315 inside a margin of 3. Scaled by 0.425 the picture is
    // 425 x 255, at y = (321 - 255) / 2 = 33. The square takes the shorter side, 255, and starts
    // at x = 3 + (425 - 255) / 2 = 88.
    QTest::newRow("wide picture fitted to the width") << QSize(1000, 600) << QRectF(3, 33, 425, 255)
                                                      << QRectF(88, 33, 255, 255);
    QTest::newRow("tall picture fitted to the height") << QSize(300, 900) << QRectF(163, 3, 105, 315)
                                                       << QRectF(163, 108, 105, 105);
    // Never enlarged, only centred: (431 - 100) / 2 = 165.5.
    QTest::newRow("small picture at its own size") << QSize(100, 100) << QRectF(165.5, 110.5, 100, 100)
                                                   << QRectF(165.5, 110.5, 100, 100);
}

void TestEditPixmapWidget::fitting()
{
    QFETCH(QSize, picture);
    QFETCH(QRectF, imageRect);
    QFETCH(QRectF, selection);

    EditPixmapWidget widget;
    widget.resize(431, 321);
    // Without a picture there is nothing to cut out.
    QVERIFY(widget.getResult().isNull());
    QSignalSpy changed(&widget, &EditPixmapWidget::headChanged);
    // The qualified name is needed because the fetched local variable hides the function.
    widget.setImage(::picture(picture.width(), picture.height()));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(widget.imageRect(), imageRect);
    QCOMPARE(widget.image().size(), imageRect.size().toSize());
    QCOMPARE(widget.selection(), selection);
    // Half-pixel positions round up against the picture's own: the copy of
    // such a selection loses its last row and column.
    if (selection.x() == int(selection.x()))
        QCOMPARE(widget.getResult().size(), selection.size().toSize());
    // The head image has a fixed side, scaled to device pixels, whatever the size of the
    // selection.
    const int head = qRound(EditPixmapWidget::HeadSide * qApp->devicePixelRatio());
    QCOMPARE(widget.getHeadImage().size(), QSize(head, head));
}

void TestEditPixmapWidget::drags_data()
{
    QTest::addColumn<Drags>("drags");
    QTest::addColumn<QRectF>("selection");

    // A 400 x 300 picture lies at (15.5, 10.5) with the square (65.5, 10.5, 300, 300).
    const QRectF start(65.5, 10.5, 300, 300);
    // The pointer moves 85, but only 50 are free between the square's right side at 365.5 and the
    // picture's at 415.5.
    QTest::newRow("move stops at the picture's right side") << Drags{{215, 160, 300, 160}}
                                                            << QRectF(115.5, 10.5, 300, 300);
    QTest::newRow("move down stops at once at the bottom") << Drags{{215, 160, 215, 200}} << start;
    // The bottom stays at 310.5 and the side shrinks by 30; half of that, 15, goes to x to keep
    // the square centred.
    QTest::newRow("top edge inward, centred") << Drags{{215, 11, 215, 41}} << QRectF(80.5, 40.5, 270, 270);
    QTest::newRow("top edge inward stops at 20") << Drags{{215, 11, 215, 400}} << QRectF(205.5, 290.5, 20, 20);
    QTest::newRow("top edge out again stops at the picture's top")
        << Drags{{215, 11, 215, 41}, {215, 41, 215, -9}} << start;
    QTest::newRow("bottom edge inward") << Drags{{215, 310, 215, 250}} << QRectF(95.5, 10.5, 240, 240);
    QTest::newRow("bottom edge out stops at the picture's bottom")
        << Drags{{215, 310, 215, 250}, {215, 250, 215, 330}} << start;
    QTest::newRow("corner ignores vertical movement") << Drags{{365, 310, 365, 350}} << start;
    QTest::newRow("bottom-right corner inward") << Drags{{365, 310, 265, 310}} << QRectF(65.5, 10.5, 200, 200);
    QTest::newRow("bottom-right corner inward stops at 20") << Drags{{365, 310, 20, 310}}
                                                            << QRectF(65.5, 10.5, 20, 20);
    // The corner at (365.5, 310.5) stays put: 115.5 + 250 and 60.5 + 250.
    QTest::newRow("top-left corner inward keeps the opposite corner")
        << Drags{{66, 11, 116, 11}} << QRectF(115.5, 60.5, 250, 250);
    QTest::newRow("top-left corner out stops at the picture's top")
        << Drags{{66, 11, 116, 11}, {116, 61, 16, 61}} << start;
    // Shrinks to 200, moves down by 50 to y = 60.5, then grows by 50 to the left. Half of the
    // growth goes upwards, so y is 60.5 - 25 = 35.5.
    QTest::newRow("left edge out after moving down")
        << Drags{{365, 310, 265, 310}, {165, 110, 165, 160}, {66, 160, 16, 160}}
        << QRectF(15.5, 35.5, 250, 250);
    // A rectangle drawn afresh need not be square, and its first corner is not pulled into the
    // picture.
    QTest::newRow("new rectangle keeps its corner outside the picture") << Drags{{5, 5, 100, 50}}
                                                                        << QRectF(5, 5, 95, 45);
    // The far corner stops at (415, 310), the last whole pixels before the picture's end at
    // (415.5, 310.5).
    QTest::newRow("new rectangle clamps the corner under the pointer") << Drags{{380, 100, 500, 400}}
                                                                       << QRectF(380, 100, 35, 210);
    QTest::newRow("press outside within the drag distance changes nothing") << Drags{{5, 5, 6, 6}} << start;
    // The width goes from 35 to 20 and the height loses the same 15, from 210 to 195, so y moves
    // by 7.5. The side of 20 is also the minimum.
    QTest::newRow("right edge of a new rectangle keeps its shape difference")
        << Drags{{380, 100, 500, 400}, {415, 200, 400, 200}} << QRectF(380, 107.5, 20, 195);
}

void TestEditPixmapWidget::drags()
{
    QFETCH(Drags, drags);
    QFETCH(QRectF, selection);

    EditPixmapWidget widget;
    widget.resize(431, 321);
    widget.setImage(picture(400, 300));
    // The picture fits unscaled; the numbers in the rows rely on this place.
    QCOMPARE(widget.imageRect(), QRectF(15.5, 10.5, 400, 300));
    QSignalSpy changed(&widget, &EditPixmapWidget::headChanged);
    for (const QLine &line : drags)
        drag(&widget, line);
    QCOMPARE(widget.selection(), selection);
    // Each drag is reported exactly once, even one that leaves the selection as it was.
    QCOMPARE(changed.count(), drags.size());
}

void TestEditPixmapWidget::zeroWidthGivesTheWholePicture()
{
    EditPixmapWidget widget;
    widget.resize(431, 321);
    widget.setImage(picture(400, 300));
    // Straight down, outside the square, so a new rectangle of width 0 and height 180 is drawn.
    drag(&widget, QLine(30, 20, 30, 200));
    QCOMPARE(widget.selection(), QRectF(30, 20, 0, 180));
    // A selection without width has no edge or inside to grab, even right on its line.
    QCOMPARE(widget.getCursor(QPoint(30, 100)), int(EditPixmapWidget::Elsewhere));
    QCOMPARE(widget.getResult().size(), QSize(400, 300));
}

QTEST_MAIN(TestEditPixmapWidget)
#include "tst_editpixmapwidget.moc"
