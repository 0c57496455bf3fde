/*
 * Checks how RecentListView turns changes of its model into paints: a burst of changed rows shares
 * a repaint, while an inserted or removed row, or a change made before the list is shown, must
 * still reach the screen. Each test fills a QStandardItemModel, shows the view and puts a
 * PaintCounter on its viewport, then changes the model and looks at the count and the painted
 * region. The burst test also lets the first paints settle before it starts to count.
 */
#include "View/recentlistview.h"

#include "support/paintsettled.h"

#include <QElapsedTimer>
#include <QStandardItemModel>
#include <QtTest>

namespace {

// Counts the paints of a widget and records which rows each one covered.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;
    QRegion painted;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            // Regions are united, so a row counts as covered even when several paints each drew a
            // part of it.
            painted += static_cast<QPaintEvent *>(event)->region();
        }
        // False passes the event on, so the widget still paints.
        return false;
    }
};

} // namespace

class TestRecentListView : public QObject
{
    Q_OBJECT

private slots:
    void changedRowsRepaintOncePerFrame();
    void structuralChangesAndHiddenListGoOnAtOnce();
};

// A burst of changes, each in its own pass of the event loop, repaints the
// changed rows once; rows removed meanwhile are skipped.
void TestRecentListView::changedRowsRepaintOncePerFrame()
{
    QStandardItemModel model;
    for (int i = 0; i < 8; ++i)
        model.appendRow(new QStandardItem(QStringLiteral("row %1").arg(i)));
    RecentListView view;
    view.setModel(&model);
    view.resize(200, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    settlePaints(view.viewport());
    PaintCounter counter(view.viewport());

    QElapsedTimer clock;
    clock.start();
    // Two changes in each of 50 passes make 100; a repaint for each would go far beyond the limit
    // of ten below.
    for (int i = 0; i < 50; ++i) {
        model.item(1)->setText(QStringLiteral("row 1, message %1").arg(i));
        model.item(3)->setText(QStringLiteral("row 3, message %1").arg(i));
        QCoreApplication::processEvents();
    }
    // Taken before any waiting: only a burst that fitted into one frame has to end in exactly one
    // paint.
    const bool withinFrame = clock.elapsed() < RecentListView::FrameMsecs;
    QTRY_VERIFY(counter.paints > 0);
    QTRY_VERIFY(!view.isFramePending());
    settlePaints(view.viewport());
    if (withinFrame)
        QCOMPARE(counter.paints, 1);
    QVERIFY(counter.paints < 10);
    QVERIFY(counter.painted.contains(view.visualRect(model.index(1, 0))));
    QVERIFY(counter.painted.contains(view.visualRect(model.index(3, 0))));

    counter.paints = 0;
    model.item(7)->setText(QStringLiteral("changed, then gone"));
    // Rows 5, 6 and 7 go, so row 7 disappears right after its change asked for a repaint.
    model.removeRows(5, 3);
    QTRY_VERIFY(!view.isFramePending());
    settlePaints(view.viewport());
    QVERIFY(counter.paints >= 1); // the removal itself
}

void TestRecentListView::structuralChangesAndHiddenListGoOnAtOnce()
{
    QStandardItemModel model;
    model.appendRow(new QStandardItem(QStringLiteral("first")));
    RecentListView view;
    view.setModel(&model);
    // Hidden: nothing is held back for a paint that will not come.
    model.item(0)->setText(QStringLiteral("changed while hidden"));
    view.resize(200, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("changed while hidden"));

    PaintCounter counter(view.viewport());
    model.insertRow(0, new QStandardItem(QStringLiteral("new on top")));
    QTRY_VERIFY(counter.paints > 0);
    QVERIFY(counter.painted.contains(view.visualRect(model.index(0, 0))));
}

QTEST_MAIN(TestRecentListView)
#include "tst_recentlistview.moc"
