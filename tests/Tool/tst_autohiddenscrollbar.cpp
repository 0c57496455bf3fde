/*
 * Tests a scroll bar that floats over a QListWidget and stands in for the list's own bar, which is
 * switched off. It shows only while the pointer is inside and there is something to scroll, and
 * its range and value follow the list's bar in both directions. Each test sizes and fills a list,
 * creates the floating bar on it, shows the window and waits for exposure before reading any
 * geometry or range. Pointer moves are simulated by events sent directly to the list.
 */
#include "Tool/autohiddenscrollbar.h"

#include <QListWidget>
#include <QtTest>

class TestAutoHiddenScrollBar : public QObject
{
    Q_OBJECT

private slots:
    void showsOnlyWithPointerInsideAndSomethingToScroll_data();
    void showsOnlyWithPointerInsideAndSomethingToScroll();
    void valuesStayEqualBothWays();
    void growingListShowsTheBarWhilePointerInside();

private:
    static void fill(QListWidget &list, int rows)
    {
        for (int n = 0; n < rows; ++n)
            list.addItem(QStringLiteral("member %1").arg(n));
    }
    static void enter(QWidget *area)
    {
        QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(area, &event);
    }
    static void leave(QWidget *area)
    {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(area, &event);
    }
    // The tests keep no pointer from the constructor call; the bar is found as a child of the
    // list, which therefore also deletes it.
    static autoHiddenScrollBar *barOf(QListWidget &list)
    {
        return list.findChild<autoHiddenScrollBar *>();
    }
};

void TestAutoHiddenScrollBar::showsOnlyWithPointerInsideAndSomethingToScroll_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("shownInside");
    QTest::newRow("fewer than fit") << 2 << false;
    // 200 rows cannot fit into a widget 200 pixels high, while 2 rows can, so only this row
    // expects the bar.
    QTest::newRow("long list") << 200 << true;
}

void TestAutoHiddenScrollBar::showsOnlyWithPointerInsideAndSomethingToScroll()
{
    QFETCH(int, rows);
    QFETCH(bool, shownInside);
    QListWidget list;
    list.resize(180, 200);
    fill(list, rows);
    new autoHiddenScrollBar(&list);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    autoHiddenScrollBar *bar = barOf(list);
    QCOMPARE(list.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(!bar->isVisible());
    enter(&list);
    QCOMPARE(bar->isVisible(), shownInside);
    // Over the right edge of the contents, full height.
    QCOMPARE(bar->geometry().right(), list.contentsRect().right());
    QCOMPARE(bar->height(), list.contentsRect().height());
    leave(&list);
    QVERIFY(!bar->isVisible());
}

void TestAutoHiddenScrollBar::valuesStayEqualBothWays()
{
    QListWidget list;
    list.resize(180, 200);
    fill(list, 200);
    new autoHiddenScrollBar(&list);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    autoHiddenScrollBar *bar = barOf(list);
    QScrollBar *own = list.verticalScrollBar();
    // With a maximum of 0 the comparisons below would match 0 with 0 and prove nothing.
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->maximum(), own->maximum());

    // Dragging the floating bar scrolls the list.
    bar->setValue(bar->maximum() / 2);
    QCOMPARE(own->value(), bar->value());
    // The list scrolled by other means (wheel, keys) moves the handle along.
    list.scrollToBottom();
    QCOMPARE(bar->value(), own->maximum());
    QTRY_COMPARE(bar->pageStep(), own->pageStep());
}

void TestAutoHiddenScrollBar::growingListShowsTheBarWhilePointerInside()
{
    QListWidget list;
    list.resize(180, 200);
    fill(list, 2);
    new autoHiddenScrollBar(&list);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    autoHiddenScrollBar *bar = barOf(list);
    enter(&list);
    QVERIFY(!bar->isVisible());
    fill(list, 200);
    // No second enter event is sent: the bar has to remember that the pointer is inside and react
    // to the range alone. The wait gives the view time to lay out the new rows.
    QTRY_VERIFY(bar->isVisible());
    QCOMPARE(bar->maximum(), list.verticalScrollBar()->maximum());
}

QTEST_MAIN(TestAutoHiddenScrollBar)
#include "tst_autohiddenscrollbar.moc"
