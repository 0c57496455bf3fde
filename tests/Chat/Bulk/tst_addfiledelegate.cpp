// The attachment tiles: where a press counts, and what a hovered tile shows
// in an editable and a read-only list.
#include "Chat/Bulk/addfiledelegate.h"

#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyle>
#include <QtTest>

namespace {

// A tile away from the view's corner, so that offsets inside it matter.
const QRect Tile(100, 50, addFileDelegate::TileWidth, addFileDelegate::TileHeight);

// The false under Qt::UserRole marks a file tile, where addItem() stores true. The model takes
// ownership of the returned item through appendRow().
QStandardItem *fileItem(const QString &name)
{
    auto *item = new QStandardItem(QIcon(QStringLiteral(":/images/Tool/delete.png")), name);
    item->setData(false, Qt::UserRole);
    return item;
}

QStandardItem *addItem()
{
    auto *item = new QStandardItem;
    item->setData(true, Qt::UserRole);
    return item;
}

} // namespace

class TestAddFileDelegate : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every data row, so each starts from a rebuilt model. The order
    // counts: the row column of press_data() relies on the file being row 0 and the add tile row
    // 1.
    void init()
    {
        m_model.clear();
        m_model.appendRow(fileItem(QStringLiteral("report.final.pdf")));
        m_model.appendRow(addItem());
        m_view.setModel(&m_model);
    }

    void press_data()
    {
        QTest::addColumn<bool>("editable");
        QTest::addColumn<int>("row");
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<int>("eventType");
        QTest::addColumn<bool>("emitted");
        // An int, not the enum, because a streamed value must have exactly the type its column was
        // declared with; the release and double-click rows cast for the same reason.
        const int press = QEvent::MouseButtonPress;
        // The file tile's corner runs from x 59 to 78 and y 0 to 19 (right edge 79).
        QTest::newRow("file corner, top left") << true << 0 << QPoint(59, 0) << press << true;
        QTest::newRow("file corner, bottom right") << true << 0 << QPoint(78, 19) << press << true;
        // One pixel outside on the left, as the next row is one pixel outside below; with the two
        // rows above they pin those limits exactly.
        QTest::newRow("file, left of the corner") << true << 0 << QPoint(58, 5) << press << false;
        QTest::newRow("file, below the corner") << true << 0 << QPoint(70, 20) << press << false;
        QTest::newRow("file, middle") << true << 0 << QPoint(40, 30) << press << false;
        // The press is reported in a read-only list too, although hover() expects no delete icon
        // there.
        QTest::newRow("file corner, read-only") << false << 0 << QPoint(70, 5) << press << true;
        // A click is a press followed by a release, so emitting on both would report it twice.
        QTest::newRow("file corner, release") << true << 0 << QPoint(70, 5) << int(QEvent::MouseButtonRelease)
                                              << false;
        QTest::newRow("file corner, double click") << true << 0 << QPoint(70, 5)
                                                   << int(QEvent::MouseButtonDblClick) << false;
        // The add tile counts from x 10 to 69.
        QTest::newRow("add, middle") << true << 1 << QPoint(40, 30) << press << true;
        QTest::newRow("add, left edge") << true << 1 << QPoint(10, 59) << press << true;
        QTest::newRow("add, left margin") << true << 1 << QPoint(9, 30) << press << false;
        QTest::newRow("add, right edge") << true << 1 << QPoint(69, 0) << press << true;
        QTest::newRow("add, right margin") << true << 1 << QPoint(70, 30) << press << false;
    }

    void press()
    {
        QFETCH(bool, editable);
        QFETCH(int, row);
        QFETCH(QPoint, offset);
        QFETCH(int, eventType);
        QFETCH(bool, emitted);
        addFileDelegate delegate(&m_view, editable);
        QSignalSpy clicked(&delegate, &addFileDelegate::itemClicked);
        QStyleOptionViewItem option;
        option.rect = Tile;
        option.widget = &m_view;
        const QModelIndex index = m_model.index(row, 0);
        // The offset is added to the tile's corner: (59, 0) becomes (159, 50) in view coordinates.
        // A delegate that forgot to subtract option.rect's origin would fail here.
        QMouseEvent event(QEvent::Type(eventType), QPointF(Tile.topLeft() + offset), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        delegate.editorEvent(&event, &m_model, option, index);
        QCOMPARE(clicked.count(), emitted ? 1 : 0);
        // A failed QCOMPARE returns from the function, so at(0) is reached only when the spy holds
        // exactly one record.
        if (emitted)
            QCOMPARE(clicked.at(0).at(0).value<QModelIndex>(), index);
    }

    void hover_data()
    {
        QTest::addColumn<bool>("editable");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<bool>("background");
        QTest::addColumn<bool>("deleteIcon");
        QTest::newRow("editable, hovered") << true << true << true << true;
        QTest::newRow("editable, at rest") << true << false << false << false;
        QTest::newRow("read-only, hovered") << false << true << true << false;
        QTest::newRow("read-only, at rest") << false << false << false << false;
    }

    // The hover background and, in an editable list only, the delete icon.
    void hover()
    {
        QFETCH(bool, editable);
        QFETCH(bool, hovered);
        QFETCH(bool, background);
        QFETCH(bool, deleteIcon);
        addFileDelegate delegate(&m_view, editable);
        const QColor white(Qt::white);
        // A new QImage has undefined pixels; the white fill gives the background check a known
        // starting colour.
        QImage image(Tile.size(), QImage::Format_ARGB32);
        image.fill(white);
        {
            // The inner block ends the painter before the pixels are read back.
            QPainter painter(&image);
            QStyleOptionViewItem option;
            option.rect = QRect(QPoint(0, 0), Tile.size());
            option.widget = &m_view;
            // The state flag alone stands for the mouse, so the test needs neither a visible view
            // nor a real cursor.
            option.state = QStyle::State_Enabled | (hovered ? QStyle::State_MouseOver : QStyle::State_None);
            // As an icon-mode list hands it over.
            option.decorationPosition = QStyleOptionViewItem::Top;
            option.decorationAlignment = Qt::AlignCenter;
            option.displayAlignment = Qt::AlignCenter;
            delegate.paint(&painter, option, m_model.index(0, 0));
        }
        // This pixel lies far from the delete corner and so gives the tile's plain colour, hovered
        // or not.
        const QColor rest = image.pixelColor(5, 5);
        QCOMPARE(rest != white, background);
        int marked = 0;
        // Scans 17 by 16 pixels, 272 in all, just inside the corner that press_data() describes.
        for (int x = 61; x < 78; ++x) {
            for (int y = 2; y < 18; ++y)
                marked += image.pixelColor(x, y) != rest ? 1 : 0;
        }
        // The margin of 20 pixels tolerates small differences in drawing without taking them for
        // an icon.
        QCOMPARE(marked > 20, deleteIcon);
    }

private:
    // Declared before the view, so it is destroyed after the view that refers to it.
    QStandardItemModel m_model;
    QListView m_view;
};

QTEST_MAIN(TestAddFileDelegate)
#include "tst_addfiledelegate.moc"
