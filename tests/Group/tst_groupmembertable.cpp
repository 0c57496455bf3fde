// The group member table: five columns answering the same roles, nothing
// editable, the role badge centred in its cell, "-" for a blank title.

#include "Group/grouplistmodelfortable.h"
#include "Group/grouplistnodefortable.h"
#include "Group/groupmemberlistdelegatefortable.h"
#include "Data/depnode.h"
#include "Data/persondata.h"
#include "Tool/chineseletterhelper.h"
#include "support/directoryfixture.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QTableView>
#include <QtTest>

namespace {

// One table row as the tests write it. add({...}) fills it by position, so the order of the fields
// matters: five texts, then the role.
struct Member
{
    QString id, name, card, department, title;
    int role;
};

// The owner's crown is gold, the administrator's shield blue.
int goldPixels(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The chain of comparisons adds 0 or 1. White fails on green and blue, so background
            // is not counted; (220, 170, 40) is.
            n += c.red() > 200 && c.green() > 140 && c.green() < 210 && c.blue() < 90;
        }
    }
    return n;
}

int bluePixels(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Blue above 150 excludes whatever goldPixels() accepts, so no pixel counts as both
            // colours.
            n += c.blue() > 150 && c.red() < 120;
        }
    }
    return n;
}

// Ink other than the white background.
int inkPixels(const QImage &image)
{
    // Any difference from pure white counts, even a faint smoothed edge. The image has to be
    // opaque, as RGB32 is, since qRgb() compares with full alpha.
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) != qRgb(255, 255, 255);
    }
    return n;
}

} // namespace

// Checks the model through its roles and the delegate through its pixels. Qt Test runs init() and
// cleanup() around every test function and data row, so each starts with the same three members.
// The painting tests render one cell with cell() and compare it with a reference image they draw
// themselves.
class TestGroupMemberTable : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void rolesAreTheSameInEveryColumn();
    void badges_data();
    void badges();
    void texts_data();
    void texts();
    void screenshot();

private:
    void add(const Member &member);
    // One cell painted alone on white, as the view would.
    QImage cell(int row, int column, const QSize &size);

    std::unique_ptr<DirectoryFixture> m_fixture;
    std::unique_ptr<GroupListModelForTable> m_model;
    std::unique_ptr<QTableView> m_view;
    // The view does not take ownership through setItemDelegate(), and cleanup() leaves this
    // pointer as it is, so use it only between init() and cleanup().
    GroupMemberListDelegateForTable *m_delegate = nullptr;
};

void TestGroupMemberTable::init()
{
    m_fixture = std::make_unique<DirectoryFixture>();
    m_model = std::make_unique<GroupListModelForTable>();
    m_view = std::make_unique<QTableView>();
    m_view->setModel(m_model.get());
    m_delegate = new GroupMemberListDelegateForTable(m_view.get());
    m_view->setItemDelegate(m_delegate);
    // The tests address these members by row number: 0 owner, 1 administrator with an empty
    // department and a title of blanks, 2 plain member with a padded title. Add new ones at the
    // end.
    add({"U1", "Zhou Ming", "Boss", "Sales", "Director", MemberRole::Owner});
    add({"U2", "Anna", "陈静", "", "   ", MemberRole::Admin});
    add({"U3", "Li", "Li", "IT", " Dev ", MemberRole::Member});
}

void TestGroupMemberTable::cleanup()
{
    // Users go before what they use: the view shows the model, and the nodes were built with a
    // reference to the fixture's manager.
    m_view.reset();
    m_model.reset();
    m_fixture.reset();
}

void TestGroupMemberTable::add(const Member &m)
{
    auto *node = new GroupListNodeFortable(m.id, m.name, m.card, m.department, m.title, m_model.get(),
                                           *m_fixture->manager);
    // Set before the node joins the model, so that the row has its role from the start.
    node->setRole(m.role);
    m_model->addPerson(node);
}

QImage TestGroupMemberTable::cell(int row, int column, const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    // Takes font and palette from the view, which is why texts() draws its reference with
    // m_view->font(). It also sets the rect, so the cell's own rect must come after it.
    option.initFrom(m_view.get());
    option.rect = QRect(QPoint(0, 0), size);
    option.widget = m_view.get();
    option.state &= ~QStyle::State_Selected;
    painter.setPen(Qt::black);
    m_delegate->paint(&painter, option, m_model->index(row, column));
    return image;
}

void TestGroupMemberTable::rolesAreTheSameInEveryColumn()
{
    QCOMPARE(m_model->columnCount(), 5);
    // With three members and five columns, row 3, column 5 and row -1 lie just outside the valid
    // range.
    QVERIFY(!m_model->index(0, 5).isValid());
    QVERIFY(!m_model->index(3, 0).isValid());
    QVERIFY(!m_model->index(-1, 0).isValid());
    const QModelIndex first = m_model->index(1, 0);
    const QModelIndex fourth = m_model->index(1, 3);
    // Column 3 shows the department, yet its index answers DisplayRole with the card name like
    // column 0. Choosing the text by column is therefore the delegate's work.
    for (int role : {int(Qt::DisplayRole), int(Qt::EditRole), int(Qt::ToolTipRole), int(Qt::SizeHintRole),
                     int(IdRole), int(StateRole), int(MemberRoleRole), int(MemberSortRole), 560, 561, 562})
        QCOMPARE(fourth.data(role), first.data(role));
    QCOMPARE(first.data().toString(), QStringLiteral("陈静"));
    QCOMPARE(first.data(Qt::SizeHintRole).toSize(), QSize(50, 24));
    QCOMPARE(first.data(IdRole).toString(), QStringLiteral("U2"));
    QCOMPARE(first.data(MemberRoleRole).toInt(), int(MemberRole::Admin));
    QCOMPARE(first.data(GroupListModelForTable::MemberNameRole).toString(), QStringLiteral("Anna"));
    // The model hands out the blanks untouched; the "-" appears only when the cell is painted.
    QCOMPARE(first.data(GroupListModelForTable::MemberTitleRole).toString(), QStringLiteral("   "));
    // The initials are the card name's, not the person's name's.
    QCOMPARE(m_model->index(0, 2).data(MemberSortRole).toString(), ChineseLetterHelper::ToChineseSpell("Boss"));
    // Each row keeps the member's shared record: its presence is answered.
    QCOMPARE(m_fixture->manager->findPersonData("U2")->nodes().size(), 1);
    QCOMPARE(first.data(StateRole).toInt(), int(m_fixture->manager->findPersonData("U2")->state()));

    QVERIFY(!(m_model->flags(fourth) & Qt::ItemIsEditable));
    QVERIFY(!m_model->setData(fourth, QStringLiteral("x")));
    // An editor would be a child of the viewport, which findChild() reaches because it searches
    // recursively.
    m_view->edit(fourth);
    QVERIFY(!m_view->findChild<QLineEdit *>());
}

void TestGroupMemberTable::badges_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QSize>("size");

    // 40 x 24 leaves 29 and 9 spare pixels, which cannot be halved evenly; 91 x 31 leaves 80 and
    // 16, which can.
    QTest::newRow("owner, even cell") << 0 << QSize(40, 24);
    QTest::newRow("owner, odd wide cell") << 0 << QSize(91, 31);
    QTest::newRow("administrator") << 1 << QSize(40, 24);
    QTest::newRow("administrator, odd cell") << 1 << QSize(57, 25);
    QTest::newRow("member") << 2 << QSize(40, 24);
}

void TestGroupMemberTable::badges()
{
    QFETCH(int, row);
    QFETCH(QSize, size);

    const QImage image = cell(row, 0, size);
    // Integer division rounds down: in a 40 x 24 cell the badge starts at (14, 4), in 91 x 31 at
    // (40, 8).
    const QRect badge((size.width() - 11) / 2, (size.height() - 15) / 2, 11, 15);
    if (row == 2) {
        QCOMPARE(inkPixels(image), 0);
        return;
    }
    // Everything drawn lies in the centred 11 x 15 box and is that badge.
    QImage outside = image;
    // Painting detaches the copy, so image keeps its badge for the comparison below. The temporary
    // painter ends with this statement, before the pixels are read.
    QPainter(&outside).fillRect(badge, Qt::white);
    QCOMPARE(inkPixels(outside), 0);
    const QImage drawn = image.copy(badge);
    const QPixmap &expected = row == 0 ? m_delegate->ownerBadge() : m_delegate->adminBadge();
    QImage reference(11, 15, QImage::Format_RGB32);
    reference.fill(Qt::white);
    QPainter(&reference).drawPixmap(0, 0, expected);
    QCOMPARE(drawn, reference);
    // The reference comes from the delegate's own pixmaps, so empty or swapped ones would still
    // match it. The colour counts catch that.
    if (row == 0) {
        QVERIFY(goldPixels(drawn) > 10);
        QCOMPARE(bluePixels(drawn), 0);
    } else {
        QCOMPARE(goldPixels(drawn), 0);
        QVERIFY(bluePixels(drawn) > 10);
    }
}

void TestGroupMemberTable::texts_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("same"); // the cell looks like this text drawn alone; "" blank
    QTest::addColumn<int>("width");

    // Width 120 marks the rows whose text must fit; texts() expects every narrower row with text
    // to be shortened.
    QTest::newRow("name") << 0 << 1 << "Zhou Ming" << 120;
    QTest::newRow("card name") << 0 << 2 << "Boss" << 120;
    QTest::newRow("department") << 0 << 3 << "Sales" << 120;
    QTest::newRow("title") << 0 << 4 << "Director" << 120;
    QTest::newRow("blank title shows -") << 1 << 4 << "-" << 120;
    QTest::newRow("empty department stays blank") << 1 << 3 << "" << 120;
    QTest::newRow("title keeps its blanks") << 2 << 4 << " Dev " << 120;
    // Narrower than the text: it ends with an ellipsis before the gap.
    QTest::newRow("long name") << 0 << 1 << "Zhou Ming" << 50;
    QTest::newRow("long Chinese card name") << 1 << 2 << "陈静" << 26;
    QTest::newRow("long title") << 0 << 4 << "Director" << 45;
}

void TestGroupMemberTable::texts()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, same);
    QFETCH(int, width);

    const QSize size(width, 24);
    const QImage image = cell(row, column, size);
    if (same.isEmpty()) {
        QCOMPARE(inkPixels(image), 0);
        return;
    }
    // Nothing is drawn in the gap before the next column.
    const int room = width - GroupMemberListDelegateForTable::ColumnGap;
    QCOMPARE(inkPixels(image.copy(room, 0, width - room, size.height())), 0);
    const QFontMetrics metrics(m_view->font());
    const QString shown = metrics.elidedText(same, Qt::ElideRight, room);
    // Guards the data itself: if a font made "Director" fit at width 45, that row would no longer
    // test the ellipsis.
    QCOMPARE(shown != same, width < 120);
    QImage reference(size, QImage::Format_RGB32);
    reference.fill(Qt::white);
    QPainter painter(&reference);
    painter.setFont(m_view->font());
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 0, room, size.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
    painter.end();
    // Two blank images would also be equal, so some ink is required first.
    QVERIFY(inkPixels(image) > 0);
    QCOMPARE(image, reference);
}

void TestGroupMemberTable::screenshot()
{
    // Texts too long for columns of 105 pixels, to show the shortening in both scripts.
    add({"U4", "Alexandra Konstantinopoulou-Whitfield", "Anna Becker Anna Becker", "Quality Assurance",
         "Principal Quality Assurance Engineer", MemberRole::Member});
    add({"U5", "欧阳慕容上官诸葛司马长孙", "测试工程师测试工程师", "研发中心测试组", "高级测试工程师兼质量保证负责人",
         MemberRole::Member});
    m_view->resize(460, 150);
    // Four columns of 105 and the badge column of 30 make 450, which fits the 460 wide view.
    for (int column = 1; column < 5; ++column)
        m_view->setColumnWidth(column, 105);
    m_view->setColumnWidth(0, 30);
    m_view->verticalHeader()->hide();
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    // Relative to the test program, not to the directory it is started from.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    // The picture is compared with nothing; the test fails only if it cannot be saved, which also
    // reveals a folder that could not be created.
    QVERIFY(m_view->grab().save(folder + QStringLiteral("/groupmembertable.png")));
}

QTEST_MAIN(TestGroupMemberTable)
#include "tst_groupmembertable.moc"
