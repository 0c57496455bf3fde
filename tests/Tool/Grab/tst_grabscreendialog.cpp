// The capture widget with an injected screen picture and window list: regions,
// snapping, tool bars, annotations with undo, and the accepted picture.

#include "Tool/Grab/grabscreendialog.h"
#include "Tool/Grab/snipmanager.h"
#include "Tool/qbasemessagebox.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QPainter>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTranslator>
#include <QUndoStack>

#include <memory>

namespace {

// In logical units. A picture of ratio 2 has 800 × 600 pixels for the same 400 × 300 units, and
// the placement tests use this as the widget's size.
const QSize screenSize(400, 300);
const QColor paper(Qt::white);

// A screen of plain paper, with the given pixels per unit.
QPixmap screenPicture(int ratio = 1, const QColor &color = paper)
{
    QPixmap picture(screenSize * ratio);
    picture.fill(color);
    // Set after filling; it changes only how many units the pixels cover, not their number.
    picture.setDevicePixelRatio(ratio);
    return picture;
}

// The origin is the screen's place on the desktop. Window frames are given in desktop coordinates,
// mouse positions in those of the widget. The dialog need not be shown for events sent by mouse().
std::unique_ptr<GrabScreenDialog> dialog(int ratio = 1, const QList<QRect> &windows = {},
                                         const QPoint &screenOrigin = QPoint(0, 0))
{
    return std::make_unique<GrabScreenDialog>(screenPicture(ratio), QRect(screenOrigin, screenSize), windows);
}

// Delivers the event directly and returns when it has been handled, so tests can check the result
// on the next line without waiting.
void mouse(QWidget *widget, QEvent::Type type, const QPoint &pos, Qt::MouseButton button = Qt::LeftButton)
{
    // A release reports no button as held any more, while presses and moves report the given one.
    // That includes a lone move sent just to hover, as in clickSelectsHoveredWindow().
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    // For a move, Qt expects NoButton as the button that caused the event; the held one goes into
    // the next argument.
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : button,
                      held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Moves twice, halfway and to the end, and releases where the last move stopped. The region or
// shape is therefore complete before the release arrives.
void drag(QWidget *widget, const QPoint &from, const QPoint &to)
{
    mouse(widget, QEvent::MouseButtonPress, from);
    mouse(widget, QEvent::MouseMove, (from + to) / 2);
    mouse(widget, QEvent::MouseMove, to);
    mouse(widget, QEvent::MouseButtonRelease, to);
}

// No move comes between press and release, so this cannot pass for a drag.
void click(QWidget *widget, const QPoint &at, Qt::MouseButton button = Qt::LeftButton)
{
    mouse(widget, QEvent::MouseButtonPress, at, button);
    mouse(widget, QEvent::MouseButtonRelease, at, button);
}

// Clicks the tool bar's button of the action, as the user does.
void clickTool(GrabScreenDialog *d, QAction *action)
{
    QWidget *button = d->toolBar()->widgetForAction(action);
    // A failure returns from this helper only; the calling test is marked as failed but runs on.
    // The button must really be visible, so the dialog has to be shown and have a region.
    QVERIFY(button && button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
}

// A shown widget with a region chosen by dragging and, unless none, the
// tool of that action clicked.
std::unique_ptr<GrabScreenDialog> annotating(QAction *(GrabScreenDialog::*tool)() const, int ratio = 1)
{
    auto d = dialog(ratio);
    d->show();
    if (!QTest::qWaitForWindowExposed(d.get()))
        return nullptr;
    // Gives the region 100, 100 to 299, 199, as the release point is left out. The drags and
    // expected positions of the annotation tests are based on these numbers.
    drag(d.get(), QPoint(100, 100), QPoint(300, 200));
    // Only after the drag, because the tool bar appears together with the region. The tool is
    // passed as a pointer to the getter of its action, since the dialog does not exist yet when
    // the test names it.
    if (tool)
        clickTool(d.get(), ((*d).*tool)());
    return d;
}

// The offset moves the whole arrow down, so that several test shapes do not coincide.
Shape arrow(int offset)
{
    return Shape(Shape::Arrow, QPoint(10, 10 + offset), QPoint(60, 10 + offset), Qt::red, 3);
}

// In the order in which the dialog keeps its shapes, which the tests compare too.
QStringList names(const GrabScreenDialog &d)
{
    QStringList list;
    for (const Shape &shape : d.shapes())
        list << shape.name;
    return list;
}

} // namespace

// Each test builds its own dialogs, so none depends on another's region, shapes or undo stack.
// QtTest calls a function once for each row of the matching _data function. Most events are sent
// straight to the widget and handled before the call returns; only real windows and the capture
// manager need waiting.
class TestGrabScreenDialog : public QObject
{
    Q_OBJECT

private slots:
    void shapeNamesAndUndo_data();
    void shapeNamesAndUndo();
    void typeNames();
    void arrowHeads_data();
    void arrowHeads();
    void regionByDrag();
    void snapping_data();
    void snapping();
    void clickSelectsHoveredWindow();
    void hitAreas_data();
    void hitAreas();
    void drawingDrags_data();
    void drawingDrags();
    void penAndColour();
    void toolBarPlacement_data();
    void toolBarPlacement();
    void painterToolBarPlacement_data();
    void painterToolBarPlacement();
    void pressOnBarsIsSwallowed();
    void endings();
    void rightClickDropsAnnotations();
    void textTool();
    void saveKeepsPixels();
    void acceptedPicture_data();
    void acceptedPicture();
    void unavailableWithoutX11();
    void screenshots();
};

// Operations: "+R", "+C", "+A" add a rectangle, circle or arrow through the
// undo stack; "u" and "r" undo and redo; "-name" deletes a shape directly.
void TestGrabScreenDialog::shapeNamesAndUndo_data()
{
    QTest::addColumn<QStringList>("operations");
    QTest::addColumn<QStringList>("expected");
    // The first shape of a kind bears the bare name, later ones a number starting from 1.
    QTest::newRow("three arrows") << QStringList{"+A", "+A", "+A"} << QStringList{"Arrow", "Arrow1", "Arrow2"};
    QTest::newRow("undo the third") << QStringList{"+A", "+A", "+A", "u"} << QStringList{"Arrow", "Arrow1"};
    QTest::newRow("redo brings it back")
        << QStringList{"+A", "+A", "+A", "u", "r"} << QStringList{"Arrow", "Arrow1", "Arrow2"};
    // Deleting Rectangle1 leaves a gap that the next rectangle fills. It takes the free name but
    // goes to the end of the list, hence the order Rectangle, Rectangle2, Rectangle1.
    QTest::newRow("first free number")
        << QStringList{"+R", "+R", "+R", "-Rectangle1", "+R"}
        << QStringList{"Rectangle", "Rectangle2", "Rectangle1"};
    // Numbers count within a kind: the second circle is Circle1 although two other shapes exist.
    QTest::newRow("kinds named apart") << QStringList{"+R", "+C", "+A", "+C"}
                                       << QStringList{"Rectangle", "Circle", "Arrow", "Circle1"};
    // Undo and redo on an empty stack do nothing, and neither does a redo right after a new shape.
    QTest::newRow("nothing to undo or redo") << QStringList{"u", "r", "+C", "r"} << QStringList{"Circle"};
    // Pushing a command discards the undone ones, so the last "r" finds no arrow to bring back.
    QTest::newRow("undo all then a new one drops the redo")
        << QStringList{"+A", "+A", "u", "u", "+R", "r"} << QStringList{"Rectangle"};
    QTest::newRow("unknown name") << QStringList{"+A", "-Arrow7"} << QStringList{"Arrow"};
}

void TestGrabScreenDialog::shapeNamesAndUndo()
{
    QFETCH(QStringList, operations);
    QFETCH(QStringList, expected);
    auto d = dialog();
    const QMap<QString, Shape::Type> kinds{{"+R", Shape::Rectangle}, {"+C", Shape::Circle}, {"+A", Shape::Arrow}};
    int added = 0;
    for (const QString &op : operations) {
        if (kinds.contains(op)) {
            // Every kind starts from the same arrow, only its type is replaced; the offset grows
            // by one with each shape.
            Shape shape = arrow(added++);
            shape.type = kinds.value(op);
            // push() runs the command's redo(), which is what adds the shape, and the stack takes
            // ownership of the command.
            d->undoStack()->push(new AddShapeCommand(d.get(), shape));
        } else if (op == "u") {
            d->undoStack()->undo();
        } else if (op == "r") {
            d->undoStack()->redo();
        } else {
            // Cuts off the "-" and removes the shape by name without passing through the undo
            // stack.
            d->deleteShape(op.mid(1));
        }
    }
    QCOMPARE(names(*d), expected);
}

void TestGrabScreenDialog::typeNames()
{
    // A value outside the enumeration gives an empty string.
    QCOMPARE(Shape::typeToString(Shape::Type(-1)), QString());
    QCOMPARE(Shape::typeToString(Shape::Text), QStringLiteral("Text"));
    bool ok = false;
    QCOMPARE(Shape::stringToType(QStringLiteral("Circle"), &ok), Shape::Circle);
    QVERIFY(ok);
    // An unknown name also returns a usable type, Rectangle, so only the flag tells it from a real
    // match.
    QCOMPARE(Shape::stringToType(QStringLiteral("Star"), &ok), Shape::Rectangle);
    QVERIFY(!ok);
}

void TestGrabScreenDialog::arrowHeads_data()
{
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<QPoint>("end");
    QTest::addColumn<QPoint>("head1");
    QTest::addColumn<QPoint>("head2");
    // The uneven numbers are what an offset between 4 and 5 gives when cut to whole units: 10 -
    // 4.5 becomes 5, but 10 + 4.5 becomes 14.
    QTest::newRow("to the right") << QPoint(10, 10) << QPoint(110, 10) << QPoint(105, 5) << QPoint(105, 14);
    // The heads turn with the arrow: pointing right, the first one starts above the shaft;
    // pointing left, below it.
    QTest::newRow("to the left") << QPoint(110, 10) << QPoint(10, 10) << QPoint(14, 14) << QPoint(14, 5);
    QTest::newRow("downwards") << QPoint(50, 0) << QPoint(50, 100) << QPoint(54, 95) << QPoint(45, 95);
}

void TestGrabScreenDialog::arrowHeads()
{
    QFETCH(QPoint, start);
    QFETCH(QPoint, end);
    QFETCH(QPoint, head1);
    QFETCH(QPoint, head2);
    const auto heads = Shape::arrowHeads(start, end);
    // Both lines run towards the tip, so the order of their points matters in this comparison.
    QCOMPARE(heads[0], QLine(head1, end));
    QCOMPARE(heads[1], QLine(head2, end));
}

void TestGrabScreenDialog::regionByDrag()
{
    auto d = dialog();
    drag(d.get(), QPoint(100, 100), QPoint(300, 200));
    // The right and bottom edges are one less than the release point, giving 200 × 100 units.
    QCOMPARE(d->selectRect(), QRect(QPoint(100, 100), QPoint(299, 199)));
    QVERIFY(d->toolBar()->isVisibleTo(d.get()));
    // Where the bar goes is worked out by toolBarGeometry(), whose cases toolBarPlacement()
    // covers; here only its use is checked.
    QCOMPARE(d->toolBar()->geometry(),
             GrabScreenDialog::toolBarGeometry(d->selectRect(), d->toolBar()->sizeHint(), d->size()));

    // Moving the whole region, then its left edge past its right one.
    drag(d.get(), QPoint(200, 150), QPoint(210, 160));
    // Pressed inside the region, the drag shifts it by its own length of 10, 10; the size stays.
    QCOMPARE(d->selectRect(), QRect(QPoint(110, 110), QPoint(309, 209)));
    // The left edge is at 110 now and is pulled to 350, past the right edge at 309. The region is
    // not turned round but becomes invalid.
    drag(d.get(), QPoint(110, 150), QPoint(350, 150));
    QVERIFY(!d->selectRect().isValid());

    // A press that stays within the drag distance leaves no region.
    auto still = dialog();
    mouse(still.get(), QEvent::MouseButtonPress, QPoint(50, 50));
    mouse(still.get(), QEvent::MouseMove, QPoint(51, 50));
    mouse(still.get(), QEvent::MouseButtonRelease, QPoint(51, 50));
    QVERIFY(!still->selectRect().isValid());
    QVERIFY(!still->toolBar()->isVisibleTo(still.get()));
}

void TestGrabScreenDialog::snapping_data()
{
    // The origin of the tested screen on the desktop; the point is relative to that screen. The
    // expected index counts in the window list, and -1 means no window.
    QTest::addColumn<QPoint>("origin");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("index");
    // Desktop frames: a big window, a small one on it, one as small further
    // back, and one off this screen.
    QTest::newRow("only the big one") << QPoint(0, 0) << QPoint(20, 20) << 0;
    // The point lies in both windows; 100 × 100 beats 300 × 300 whatever their order in the list.
    QTest::newRow("smallest wins") << QPoint(0, 0) << QPoint(60, 60) << 1;
    // 149, 149 is the last unit of window 1 and also inside window 2, which has the same area. The
    // one listed first wins, so the list has to run from front to back.
    QTest::newRow("equal areas: the front one") << QPoint(0, 0) << QPoint(149, 149) << 1;
    // A frame of 300 units from 0 ends at 299, which still belongs to it.
    QTest::newRow("edge included") << QPoint(0, 0) << QPoint(299, 299) << 0;
    QTest::newRow("none") << QPoint(0, 0) << QPoint(350, 20) << -1;
    // 10, 10 on a screen starting at 1000, 0 is 1010, 10 on the desktop, inside window 3.
    QTest::newRow("second screen's units") << QPoint(1000, 0) << QPoint(10, 10) << 3;
}

void TestGrabScreenDialog::snapping()
{
    QFETCH(QPoint, origin);
    QFETCH(QPoint, point);
    QFETCH(int, index);
    const QList<QRect> windows{QRect(0, 0, 300, 300), QRect(50, 50, 100, 100), QRect(100, 100, 100, 100),
                               QRect(1000, 0, 50, 50)};
    auto d = dialog(1, windows, origin);
    QCOMPARE(d->findRectIndex(point), index);
}

void TestGrabScreenDialog::clickSelectsHoveredWindow()
{
    // On this screen the second frame covers 50, 60 to 149, 139, its desktop position less the
    // origin 1000, 0.
    auto d = dialog(1, {QRect(0, 0, 300, 300), QRect(1050, 60, 100, 80)}, QPoint(1000, 0));
    mouse(d.get(), QEvent::MouseMove, QPoint(70, 70));
    QCOMPARE(d->hoverIndex(), 1);
    click(d.get(), QPoint(70, 70));
    // One unit larger than the window on every side: 50 - 1 = 49 and 149 + 1 = 150 across, 60 - 1
    // = 59 and 139 + 1 = 140 down.
    QCOMPARE(d->selectRect(), QRect(QPoint(49, 59), QPoint(150, 140)));
    // With a region chosen, no window stays marked as hovered.
    QCOMPARE(d->hoverIndex(), -1);
    QVERIFY(d->toolBar()->isVisibleTo(d.get()));

    // Nothing under a click selects nothing.
    auto bare = dialog();
    click(bare.get(), QPoint(70, 70));
    QVERIFY(!bare->selectRect().isValid());
}

void TestGrabScreenDialog::hitAreas_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("area");
    // Region 100, 100, 299, 199.
    QTest::newRow("top edge") << QPoint(200, 98) << int(GrabScreenDialog::TopEdge);
    QTest::newRow("bottom edge") << QPoint(200, 202) << int(GrabScreenDialog::BottomEdge);
    QTest::newRow("left edge") << QPoint(103, 150) << int(GrabScreenDialog::LeftEdge);
    QTest::newRow("right edge") << QPoint(297, 150) << int(GrabScreenDialog::RightEdge);
    // Where the bands of two edges cross, the corner is reported instead of either edge.
    QTest::newRow("top-left") << QPoint(98, 98) << int(GrabScreenDialog::TopLeft);
    QTest::newRow("top-right") << QPoint(302, 103) << int(GrabScreenDialog::TopRight);
    QTest::newRow("bottom-left") << QPoint(100, 199) << int(GrabScreenDialog::BottomLeft);
    QTest::newRow("bottom-right") << QPoint(299, 199) << int(GrabScreenDialog::BottomRight);
    QTest::newRow("inside") << QPoint(104, 104) << int(GrabScreenDialog::Inside);
    QTest::newRow("just outside the band") << QPoint(97, 150) << int(GrabScreenDialog::Outside);
    QTest::newRow("below the band") << QPoint(200, 203) << int(GrabScreenDialog::Outside);
}

void TestGrabScreenDialog::hitAreas()
{
    QFETCH(QPoint, point);
    QFETCH(int, area);
    auto d = dialog();
    // Without a region every tested point counts as outside, also those that hit an edge
    // afterwards.
    QCOMPARE(d->getCursor(point), int(GrabScreenDialog::Outside));
    d->setSelectRect(QRect(QPoint(100, 100), QPoint(299, 199)));
    QCOMPARE(d->getCursor(point), area);
}

void TestGrabScreenDialog::drawingDrags_data()
{
    QTest::addColumn<int>("tool");
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<int>("added");
    QTest::addColumn<QPoint>("end");
    // Together with the next row this marks the limit: a drag of 8 units is dropped, one of 9 is
    // kept.
    QTest::newRow("rectangle of 8") << int(Shape::Rectangle) << QPoint(150, 150) << QPoint(158, 150) << 0
                                    << QPoint();
    // Length in one direction is enough; this rectangle has no height at all.
    QTest::newRow("rectangle of 9") << int(Shape::Rectangle) << QPoint(150, 150) << QPoint(159, 150) << 1
                                    << QPoint(159, 150);
    // 5 across and 6 down, a diagonal of about 7.8.
    QTest::newRow("ellipse under 8 across") << int(Shape::Circle) << QPoint(150, 150) << QPoint(155, 156) << 0
                                         << QPoint();
    // Dragged upwards, so that the length has to count whatever its sign.
    QTest::newRow("arrow of 9") << int(Shape::Arrow) << QPoint(150, 150) << QPoint(150, 141) << 1
                                << QPoint(150, 141);
    // The drag leaves the region, and the shape ends at its last unit in both directions.
    QTest::newRow("clamped at the edges") << int(Shape::Rectangle) << QPoint(150, 150) << QPoint(390, 290) << 1
                                          << QPoint(299, 199);
    // The start decides: the drag ends inside the region but was not begun there.
    QTest::newRow("press outside draws nothing")
        << int(Shape::Arrow) << QPoint(50, 50) << QPoint(150, 150) << 0 << QPoint();
}

void TestGrabScreenDialog::drawingDrags()
{
    QFETCH(int, tool);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(int, added);
    QFETCH(QPoint, end);
    // Getters instead of actions, since the dialog is made only afterwards.
    const QMap<int, QAction *(GrabScreenDialog::*)() const> actions{
        {Shape::Rectangle, &GrabScreenDialog::rectangleAction},
        {Shape::Circle, &GrabScreenDialog::circleAction},
        {Shape::Arrow, &GrabScreenDialog::arrowAction}};
    auto d = annotating(actions.value(tool));
    const QRect region = d->selectRect();
    drag(d.get(), from, to);
    // With a tool checked, a drag inside the region draws and must not move it.
    QCOMPARE(d->selectRect(), region);
    QCOMPARE(d->shapes().size(), added);
    // Rows without a shape carry a null end point, which is not looked at.
    if (added) {
        QCOMPARE(int(d->shapes().first().type), tool);
        QCOMPARE(d->shapes().first().start, from);
        QCOMPARE(d->shapes().first().end, end);
    }

    // Clicking the checked tool again leaves the region frozen and draws nothing.
    clickTool(d.get(), ((*d).*actions.value(tool))());
    QVERIFY(!((*d).*actions.value(tool))()->isChecked());
    QVERIFY(!d->painterToolBar()->isVisibleTo(d.get()));
    // In regionByDrag() such a drag moves the region. Here a tool has been used, so it stays fixed
    // even with none checked.
    drag(d.get(), QPoint(120, 120), QPoint(180, 180));
    QCOMPARE(d->shapes().size(), added);
    QCOMPARE(d->selectRect(), region);
}

void TestGrabScreenDialog::penAndColour()
{
    auto d = annotating(&GrabScreenDialog::rectangleAction);
    // The starting pen, shown by the middle one of the three width buttons.
    QCOMPARE(d->currentShape().penWidth, 3);
    QVERIFY(d->lineWidthButtons().at(1)->isChecked());
    // Drawn before any change, to prove below that a finished shape keeps its own pen and colour.
    drag(d.get(), QPoint(110, 110), QPoint(150, 150));

    const QList<int> widths{1, 3, 5};
    // Ends on the widest pen, which the second rectangle then uses.
    for (int i = 0; i < widths.size(); ++i) {
        QTest::mouseClick(d->lineWidthButtons().at(i), Qt::LeftButton);
        QCOMPARE(d->currentShape().penWidth, widths.at(i));
    }
    QCOMPARE(d->paletteButtons().size(), 20);
    QTest::mouseClick(d->paletteButtons().at(12), Qt::LeftButton);
    QCOMPARE(d->currentShape().color, QColor(34, 177, 76));
    // The button's icon must show the chosen colour; this pixel is taken from within its coloured
    // part.
    QCOMPARE(d->colorButton()->icon().pixmap(24, 24).toImage().pixelColor(5, 5), QColor(34, 177, 76));
    drag(d.get(), QPoint(160, 160), QPoint(200, 190));
    QCOMPARE(d->shapes().size(), 2);
    // Choosing another pen and colour affects later shapes only.
    QCOMPARE(d->shapes().at(0).color, QColor(Qt::red));
    QCOMPARE(d->shapes().at(0).penWidth, 3);
    QCOMPARE(d->shapes().at(1).color, QColor(34, 177, 76));
    QCOMPARE(d->shapes().at(1).penWidth, 5);
}

void TestGrabScreenDialog::toolBarPlacement_data()
{
    QTest::addColumn<QRect>("region");
    QTest::addColumn<QRect>("expected");
    // A 100 × 40 bar in a 400 × 300 widget.
    QTest::newRow("below") << QRect(QPoint(100, 100), QPoint(299, 199)) << QRect(149, 202, 100, 40);
    // The lowest region that still has the bar beneath it. With the bottom edge at 260, one unit
    // further down, the next row has it above: 100 - 40 - 3 = 57.
    QTest::newRow("room below exactly") << QRect(QPoint(100, 100), QPoint(299, 259)) << QRect(149, 262, 100, 40);
    QTest::newRow("above") << QRect(QPoint(100, 100), QPoint(299, 260)) << QRect(149, 57, 100, 40);
    // Neither above nor below has room, so the bar goes inside, its last row at 277, 3 units above
    // the region's bottom edge.
    QTest::newRow("inside") << QRect(QPoint(100, 39), QPoint(299, 280)) << QRect(149, 238, 100, 40);
    // Centring would give 29 - 50 = -21, so the bar starts at 0 instead.
    QTest::newRow("pushed in from the left") << QRect(QPoint(0, 10), QPoint(59, 50)) << QRect(0, 53, 100, 40);
    // Centring would give 374 - 50 = 324; the limit is 400 - 100 = 300, where the bar ends at the
    // widget's right edge.
    QTest::newRow("pushed in from the right")
        << QRect(QPoint(350, 10), QPoint(399, 50)) << QRect(300, 53, 100, 40);
}

void TestGrabScreenDialog::toolBarPlacement()
{
    QFETCH(QRect, region);
    QFETCH(QRect, expected);
    QCOMPARE(GrabScreenDialog::toolBarGeometry(region, QSize(100, 40), screenSize), expected);
}

void TestGrabScreenDialog::painterToolBarPlacement_data()
{
    QTest::addColumn<QRect>("region");
    QTest::addColumn<QRect>("toolBar");
    QTest::addColumn<QRect>("expected");
    // A 150 × 30 bar beside a tool bar in a 400 × 300 widget.
    const QRect region(QPoint(100, 100), QPoint(299, 199));
    // The tool bar ends at 268, which leaves 269 to 299, 31 units, for a bar of 30. It starts 3
    // units under the tool bar and shares its left edge.
    QTest::newRow("31 under the bar: below") << region << QRect(QPoint(150, 202), QPoint(249, 268))
                                             << QRect(150, 271, 150, 30);
    // With one unit less the bar moves over the tool bar: 202 - 30 - 3 = 169.
    QTest::newRow("30 under the bar: above") << region << QRect(QPoint(150, 202), QPoint(249, 269))
                                             << QRect(150, 169, 150, 30);
    // For a tool bar above the region the space over it decides. Here that is 30 units, no more
    // than the bar's own height, so the bar goes below at 60 + 3 = 63.
    QTest::newRow("bar above, near the top: below")
        << region << QRect(QPoint(150, 30), QPoint(249, 60)) << QRect(150, 63, 150, 30);
    QTest::newRow("bar above with room: above")
        << region << QRect(QPoint(150, 31), QPoint(249, 60)) << QRect(150, -2, 150, 30);
    QTest::newRow("bar inside: above") << QRect(QPoint(100, 10), QPoint(299, 299))
                                       << QRect(QPoint(150, 20), QPoint(249, 50)) << QRect(150, -13, 150, 30);
}

void TestGrabScreenDialog::painterToolBarPlacement()
{
    QFETCH(QRect, region);
    QFETCH(QRect, toolBar);
    QFETCH(QRect, expected);
    QCOMPARE(GrabScreenDialog::painterToolBarGeometry(region, toolBar, QSize(150, 30), screenSize), expected);
}

void TestGrabScreenDialog::pressOnBarsIsSwallowed()
{
    // The bar lies outside the region, where a press would start a new one.
    auto d = dialog();
    d->show();
    QVERIFY(QTest::qWaitForWindowExposed(d.get()));
    drag(d.get(), QPoint(100, 100), QPoint(300, 200));
    const QRect region = d->selectRect();
    QVERIFY(d->toolBar()->isVisible());
    // Aimed at the bar itself, not at a button. Qt passes a mouse event that a child ignores on to
    // its parent, so the dialog would see a press outside its region.
    QTest::mousePress(d->toolBar(), Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    QTest::mouseRelease(d->toolBar(), Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    QCOMPARE(d->selectRect(), region);
    QVERIFY(d->toolBar()->isVisible());
}

void TestGrabScreenDialog::endings()
{
    // Esc in any state, a right click without a region, a double click inside.
    for (int step = 0; step < 3; ++step) {
        auto d = dialog();
        QSignalSpy finished(d.get(), &GrabScreenDialog::finish);
        if (step == 0) {
            drag(d.get(), QPoint(100, 100), QPoint(300, 200));
            // The release of Esc alone has to be enough; no press is sent.
            QTest::keyRelease(d.get(), Qt::Key_Escape);
        } else if (step == 1) {
            // No region has been chosen here. With one, a right click goes back a step instead, as
            // rightClickDropsAnnotations() shows.
            click(d.get(), QPoint(50, 50), Qt::RightButton);
        } else {
            // Only this step needs a shown window, because clickTool() wants a visible button.
            d->show();
            QVERIFY(QTest::qWaitForWindowExposed(d.get()));
            drag(d.get(), QPoint(100, 100), QPoint(300, 200));
            clickTool(d.get(), d->rectangleAction());
            // Outside the region, where a double click must not accept, although a region exists
            // and a tool is checked.
            QTest::mouseDClick(d.get(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
            QCOMPARE(finished.count(), 0);
            QTest::mouseDClick(d.get(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 150));
        }
        QCOMPARE(finished.count(), 1);
        // The signal's argument, isAccepted() and the picture have to agree: only the double click
        // accepts, and the other endings leave a null image.
        QCOMPARE(finished.first().first().toBool(), step == 2);
        QCOMPARE(d->isAccepted(), step == 2);
        QCOMPARE(d->image().isNull(), step != 2);
    }
}

void TestGrabScreenDialog::rightClickDropsAnnotations()
{
    auto d = annotating(&GrabScreenDialog::arrowAction);
    QSignalSpy finished(d.get(), &GrabScreenDialog::finish);
    drag(d.get(), QPoint(110, 110), QPoint(150, 150));
    QCOMPARE(d->shapes().size(), 1);
    click(d.get(), QPoint(150, 150), Qt::RightButton);
    // Back to choosing a region, with the capture still running.
    QCOMPARE(finished.count(), 0);
    QVERIFY(!d->selectRect().isValid());
    QVERIFY(d->shapes().isEmpty());
    // The commands must go with the shapes; otherwise an undo or redo would act on annotations of
    // a region that no longer exists.
    QCOMPARE(d->undoStack()->count(), 0);
    QVERIFY(!d->isEditMode());
    QVERIFY(!d->arrowAction()->isChecked());
    QVERIFY(!d->toolBar()->isVisibleTo(d.get()));
}

void TestGrabScreenDialog::textTool()
{
    // A region but no tool, as the text button has to be made visible first.
    auto d = annotating(nullptr);
    // Hidden from the user; shown here so that its button is clicked as any other.
    d->textAction()->setVisible(true);
    // The bar was sized without this button. It is resized and the pending layout events are
    // handled, so that the button has its place when it is clicked.
    d->toolBar()->adjustSize();
    QCoreApplication::processEvents();
    clickTool(d.get(), d->textAction());
    // A click opens a one-line editor that stops at the region's edge.
    click(d.get(), QPoint(250, 150));
    QVERIFY(d->textEdit());
    // The corner lies 10 to the left of the click and 15 above it, and the 30 units of height are
    // centred on it. The right side ends at 304, 5 past the region's last unit.
    QCOMPARE(d->textEdit()->geometry(), QRect(QPoint(240, 135), QPoint(304, 164)));
    d->textEdit()->setPlainText(QStringLiteral("Budget"));
    // The next press commits it and does nothing else.
    click(d.get(), QPoint(120, 120));
    QVERIFY(!d->textEdit());
    QCOMPARE(d->shapes().size(), 1);
    QCOMPARE(d->shapes().first().name, QStringLiteral("Text"));
    QCOMPARE(d->shapes().first().text, QStringLiteral("Budget"));
    // 5, 5 in from the editor's corner at 240, 135.
    QCOMPARE(d->shapes().first().start, QPoint(245, 140));

    // A right click drops an open editor's text and keeps the region.
    click(d.get(), QPoint(120, 120));
    // The text tool stayed active after the commit, so this click opens a new editor, at the same
    // place where the last one only committed.
    QVERIFY(d->textEdit());
    d->textEdit()->setPlainText(QStringLiteral("scrap"));
    click(d.get(), QPoint(120, 120), Qt::RightButton);
    QVERIFY(!d->textEdit());
    // Still the one shape from before: the dropped text was not added.
    QCOMPARE(d->shapes().size(), 1);
    QVERIFY(d->selectRect().isValid());
}

void TestGrabScreenDialog::saveKeepsPixels()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("shot.jpg"));
    auto d = annotating(&GrabScreenDialog::rectangleAction, 2);
    drag(d.get(), QPoint(110, 110), QPoint(160, 150));
    QSignalSpy finished(d.get(), &GrabScreenDialog::finish);
    d->onSaveAs();
    // onSaveAs() returns with the chooser open, so the test can find it as a child and fill it in.
    auto *chooser = d->findChild<QFileDialog *>();
    QVERIFY(chooser);
    chooser->selectFile(path);
    // accept() is protected in QFileDialog, so it is called by name through the meta-object.
    QVERIFY(QMetaObject::invokeMethod(chooser, "accept"));
    const QImage saved(path);
    // The region has 200 × 100 units, at two pixels each 400 × 200.
    QCOMPARE(saved.size(), QSize(400, 200));
    // The rectangle's left line is 10 units into the region, so at pixel 20; row 40 lies between
    // its top and bottom. JPEG changes colours a little, hence bounds instead of equality.
    QVERIFY(qRed(saved.pixel(20, 40)) > 200 && qGreen(saved.pixel(20, 40)) < 60);
    // The capture goes on.
    QCOMPARE(finished.count(), 0);
}

void TestGrabScreenDialog::acceptedPicture_data()
{
    QTest::addColumn<int>("ratio");
    QTest::newRow("one pixel per unit") << 1;
    QTest::newRow("two pixels per unit") << 2;
}

void TestGrabScreenDialog::acceptedPicture()
{
    QFETCH(int, ratio);
    auto d = annotating(&GrabScreenDialog::rectangleAction, ratio);
    drag(d.get(), QPoint(110, 110), QPoint(160, 150));
    QSignalSpy finished(d.get(), &GrabScreenDialog::finish);
    // The click is handled before clickTool() returns, so the signal must already be there on the
    // next line.
    clickTool(d.get(), d->acceptAction());
    QCOMPARE(finished.count(), 1);
    const QImage image = d->image();
    // The region's pixels are kept; the ratio says how dense they are.
    QCOMPARE(image.size(), QSize(200, 100) * ratio);
    QCOMPARE(image.devicePixelRatio(), qreal(ratio));
    // The outline box 110, 110, 158, 148 mapped into the picture.
    const QRect outline(QPoint(10, 10) * ratio, QSize(49, 39) * ratio);
    const QColor red(Qt::red);
    // Left, top and right line. The right one is looked for at left + width, one more than
    // QRect::right(): 10 + 49 = 59 at ratio 1 and 118 at ratio 2.
    for (const QPoint &onEdge : {QPoint(outline.left(), outline.center().y()),
                                 QPoint(outline.center().x(), outline.top()),
                                 QPoint(outline.left() + outline.width(), outline.center().y())})
        QCOMPARE(image.pixelColor(onEdge), red);
    // Nothing is filled in: the middle of the rectangle and a point well away from it keep the
    // paper's colour.
    QCOMPARE(image.pixelColor(outline.center()), paper);
    QCOMPARE(image.pixelColor(QPoint(150, 80) * ratio), paper);
}

void TestGrabScreenDialog::unavailableWithoutX11()
{
    QStringList told;
    // Stands in for the user and notes the text of each box, so the test can tell what was shown
    // and how often.
    QBaseMessageBox::setAnswerHandler([&told](QBaseMessageBox *box) {
        told << box->text();
        return 0;
    });
    // The handler is static and refers to a local list, so it has to be removed even when a
    // failing check leaves the test early.
    auto guard = qScopeGuard([] { QBaseMessageBox::setAnswerHandler({}); });
    SnipManager manager;
    QSignalSpy finished(&manager, &SnipManager::finished);
    QVERIFY(!manager.start());
    QVERIFY(manager.dialogs().isEmpty());
    // wait() sees only signals sent while it runs. The signal must therefore come from the event
    // loop after start() has returned, not from within it.
    QVERIFY(finished.wait(1000));
    // A capture that cannot run still reports its end, with a null picture.
    QVERIFY(finished.first().first().value<QImage>().isNull());
    QCOMPARE(told, QStringList{SnipManager::unavailableText()});
    QVERIFY(!SnipManager::isRunning());
    QVERIFY(manager.getPixmap(nullptr).isNull());

    bool called = false;
    // The one-call form has to invoke its callback on failure too, or a caller would wait for
    // ever.
    SnipManager::capture(this, [&called](const QImage &picture) { called = picture.isNull(); });
    QTRY_VERIFY(called);
}

void TestGrabScreenDialog::screenshots()
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    // Painted in pixels, as the ratio is set only afterwards. The drawn window 60, 60, 500, 380 is
    // thus 30, 30, 250, 190 in units, the frame handed to the first dialog below.
    QPixmap desk(screenSize * 2);
    desk.fill(QColor(70, 110, 160));
    {
        // The inner block ends the painter before the picture is changed and used.
        QPainter painter(&desk);
        painter.fillRect(QRect(60, 60, 500, 380), QColor(245, 245, 240));
        painter.fillRect(QRect(60, 60, 500, 40), QColor(40, 60, 90));
        painter.setPen(Qt::black);
        QFont font = painter.font();
        font.setPixelSize(26);
        painter.setFont(font);
        painter.drawText(QRect(90, 130, 440, 250), Qt::TextWordWrap,
                         QStringLiteral("Quarterly figures\nRevenue 4.2 M\nMargin 18 %"));
    }
    desk.setDevicePixelRatio(2);
    // Makes sure the resource is registered before load() reads the translation from it.
    Q_INIT_RESOURCE(translations);
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh_CN")}) {
        QTranslator translator;
        if (language != QLatin1String("en")) {
            QVERIFY(translator.load(QStringLiteral(":/Velmor5.qm")));
            // Installed before the dialog is built, so that texts set in its constructor are
            // translated too.
            QCoreApplication::installTranslator(&translator);
        }
        GrabScreenDialog choosing(desk, QRect(QPoint(0, 0), screenSize), {QRect(30, 30, 250, 190)});
        choosing.show();
        QVERIFY(QTest::qWaitForWindowExposed(&choosing));
        // Hovers over the given frame, so that the picture shows a window about to be chosen.
        mouse(&choosing, QEvent::MouseMove, QPoint(100, 100));
        choosing.grab().save(folder + QStringLiteral("/capture_choosing_%1.png").arg(language));
        // The translator lives for one round only. For English none was installed, and removing it
        // then has no effect.
        QCoreApplication::removeTranslator(&translator);
    }
    // Made after the loop, when no translator is installed. The region becomes 40, 40 to 289, 199,
    // and the three drags stay inside it.
    GrabScreenDialog annotated(desk, QRect(QPoint(0, 0), screenSize), {});
    annotated.show();
    QVERIFY(QTest::qWaitForWindowExposed(&annotated));
    drag(&annotated, QPoint(40, 40), QPoint(290, 200));
    clickTool(&annotated, annotated.rectangleAction());
    drag(&annotated, QPoint(60, 80), QPoint(170, 130));
    clickTool(&annotated, annotated.arrowAction());
    drag(&annotated, QPoint(260, 180), QPoint(175, 120));
    clickTool(&annotated, annotated.circleAction());
    drag(&annotated, QPoint(200, 60), QPoint(270, 100));
    QCOMPARE(annotated.shapes().size(), 3);
    annotated.grab().save(folder + QStringLiteral("/capture_annotated.png"));
}

QTEST_MAIN(TestGrabScreenDialog)
#include "tst_grabscreendialog.moc"
