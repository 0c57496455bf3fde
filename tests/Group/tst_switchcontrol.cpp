// The slide switch: where its knob stands and is painted, on and off and
// while dragged, and which presses and releases change it.

#include "Tool/switchcontrol.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Sends one mouse event at the widget's vertical middle, so only x matters to a test. It is
// delivered before the call returns, and the caller can check the control on the next line.
void send(QWidget *widget, QEvent::Type type, int x, Qt::MouseButton button = Qt::LeftButton)
{
    const QPointF pos(x, widget->height() / 2);
    // On a release the button is named as the cause but is no longer among the held ones, as Qt
    // reports it; a press still counts it as held.
    QMouseEvent event(type, pos, widget->mapToGlobal(pos.toPoint()), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

bool isKnobColour(const QColor &c)
{
    return c.red() > 215 && c.green() > 215 && c.blue() > 215;
}

// A grey has equal channels and cannot be above 150 in blue and below 120 in red at once, so the
// off track never passes.
bool isOnTrackColour(const QColor &c)
{
    return c.blue() > 150 && c.red() < 120;
}

} // namespace

// Each data row builds its own 50 by 30 control, so nothing carries over between rows. All the
// expected positions below rest on that size.
class TestSwitchControl : public QObject
{
    Q_OBJECT

private slots:
    void knobStandsAtItsEnd_data();
    void knobStandsAtItsEnd();
    void releases_data();
    void releases();
    void dragFollowsWithinTheTrack_data();
    void dragFollowsWithinTheTrack();
};

void TestSwitchControl::knobStandsAtItsEnd_data()
{
    QTest::addColumn<bool>("checked");
    QTest::addColumn<int>("knobX");
    QTest::newRow("off") << false << 2;
    // The knob keeps 2 pixels from either end: 50 - 26 - 2 = 22 when on.
    QTest::newRow("on") << true << 22;
}

void TestSwitchControl::knobStandsAtItsEnd()
{
    QFETCH(bool, checked);
    QFETCH(int, knobX);
    SwitchControl control(checked);
    control.setFixedSize(50, 30);
    QCOMPARE(control.knobDiameter(), 26);
    QCOMPARE(control.knobX(), knobX);

    const QImage image = control.grab().toImage();
    // Half the diameter of 26 is 13, so the centre lies at 15 when off and 35 when on. The samples
    // at 42 and 8 are then clear of the knob, which covers 2 to 28 or 22 to 48.
    const int centre = knobX + 13;
    QVERIFY(isKnobColour(image.pixelColor(centre, 15)));
    // The other end shows the track: blue when on, grey when off.
    const QColor otherEnd = image.pixelColor(checked ? 8 : 42, 15);
    QCOMPARE(isOnTrackColour(otherEnd), checked);
}

void TestSwitchControl::releases_data()
{
    QTest::addColumn<bool>("checked");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("after");
    QTest::addColumn<int>("emitted");
    QTest::newRow("on, left half") << true << 10 << int(Qt::LeftButton) << false << 1;
    QTest::newRow("off, right half") << false << 40 << int(Qt::LeftButton) << true << 1;
    // The half released on decides the state, it is not a toggle: x = 25 of 50 already counts as
    // on, 24 as off. A release that leaves the state as it was emits nothing.
    QTest::newRow("off, the middle is on") << false << 25 << int(Qt::LeftButton) << true << 1;
    QTest::newRow("off, just left of the middle") << false << 24 << int(Qt::LeftButton) << false << 0;
    QTest::newRow("on, right half again") << true << 45 << int(Qt::LeftButton) << true << 0;
    QTest::newRow("right button") << false << 40 << int(Qt::RightButton) << false << 0;
}

void TestSwitchControl::releases()
{
    QFETCH(bool, checked);
    QFETCH(int, x);
    QFETCH(int, button);
    QFETCH(bool, after);
    QFETCH(int, emitted);
    SwitchControl control(checked);
    control.setFixedSize(50, 30);
    QSignalSpy changed(&control, &SwitchControl::sgnChecked);
    send(&control, QEvent::MouseButtonPress, x, Qt::MouseButton(button));
    send(&control, QEvent::MouseButtonRelease, x, Qt::MouseButton(button));
    QCOMPARE(control.isChecked(), after);
    QCOMPARE(changed.count(), emitted);
    QCOMPARE(control.knobX(), after ? 22 : 2);
}

void TestSwitchControl::dragFollowsWithinTheTrack_data()
{
    QTest::addColumn<bool>("checked");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("knobX");
    QTest::addColumn<bool>("after");
    QTest::newRow("on, 30 to the left") << true << 40 << 10 << 2 << false;
    // The knob moves with the pointer from its resting place: 22 - 10 = 12. The release at 30 is
    // right of the middle, so the switch stays on.
    QTest::newRow("on, 10 to the left") << true << 40 << 30 << 12 << true;
    QTest::newRow("on, further right") << true << 30 << 49 << 22 << true;
    // The pointer decides, not the knob: at 15 the knob's centre is at 28, past the middle, but
    // the release at 20 is left of 25.
    QTest::newRow("off, 15 to the right") << false << 5 << 20 << 15 << false;
    QTest::newRow("off, past the end") << false << 1 << 49 << 22 << true;
    QTest::newRow("off, to the left") << false << 20 << 3 << 2 << false;
}

void TestSwitchControl::dragFollowsWithinTheTrack()
{
    QFETCH(bool, checked);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, knobX);
    QFETCH(bool, after);
    SwitchControl control(checked);
    control.setFixedSize(50, 30);
    send(&control, QEvent::MouseButtonPress, from);
    send(&control, QEvent::MouseMove, to);
    QCOMPARE(control.knobX(), knobX);
    // Whatever the drag, the knob stays between 2 and 48, which keeps the margin at both ends.
    QVERIFY(control.knobX() >= 2 && control.knobX() + control.knobDiameter() <= 48);
    const QImage image = control.grab().toImage();
    QVERIFY(isKnobColour(image.pixelColor(knobX + 13, 15)));
    send(&control, QEvent::MouseButtonRelease, to);
    QCOMPARE(control.isChecked(), after);
    // Only the release moves the knob to an end; until then it may stand in between, as at 12
    // above.
    QCOMPARE(control.knobX(), after ? 22 : 2);
}

QTEST_MAIN(TestSwitchControl)
#include "tst_switchcontrol.moc"
