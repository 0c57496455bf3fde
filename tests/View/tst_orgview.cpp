// The organisation view: the proxy's order, filter and row sizes over the
// organisation model, the delegate's department texts and brand badges, the
// tree view's plain-click signal, and the placeholder pane.
#include "support/directoryfixture.h"
#include "support/textrecorder.h"
#include "Data/Store/userdatabase.h"

#include "Data/organizationmanager.h"
#include "Data/organizationmodel.h"
#include "Data/orgdepnode.h"
#include "View/organizationdelegate.h"
#include "View/organizationproxymodel.h"
#include "View/orgtreeview.h"
#include "Workstation/defaultpicwidget.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTranslator>
#include <QtTest>

namespace {

// Lists the ids under a parent in row order, so one comparison covers both which rows pass the
// filter and how they are sorted.
QStringList childIds(const QAbstractItemModel *model, const QModelIndex &parent)
{
    QStringList ids;
    for (int row = 0; row < model->rowCount(parent); ++row)
        ids << model->index(row, 0, parent).data(IdRole).toString();
    return ids;
}

} // namespace

// Each test function, and each data row of one, gets its own database rows, organisation tree and
// sorted proxy from init(), so a test may change presence, filter or icon mode without affecting
// the next.
class TestOrgView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void order_data();
    void order();
    void hideOffline();
    void rowSizes();
    void departmentTexts_data();
    void departmentTexts();
    void personPainting();
    void longTextsEndInAnEllipsis_data();
    void longTextsEndInAnEllipsis();
    void plainClicks();
    void placeholderPane();

private:
    // Looked up anew on each call, because a plain index must not be kept across a change of
    // sorting or filtering.
    QModelIndex proxyDepartment() const { return m_proxy->index(0, 0); }

    // Declared before the proxy, so it is destroyed after it: the proxy reads a model that belongs
    // to the fixture.
    std::unique_ptr<DirectoryFixture> m_fixture;
    std::unique_ptr<organizationProxyModel> m_proxy;
};

void TestOrgView::initTestCase()
{
}

// Department "d" holds a (online, spelled B), b and c (offline, both
// spelled A), then sub-departments s2 (index 2), s1 and s0 (index 1), and x
// (index -1, holding a member); s0 holds an offline member.
void TestOrgView::init()
{
    m_fixture = std::make_unique<DirectoryFixture>();
    QSqlQuery insert(UserDatabase::connection());
    // Each string is split into id, name and spelling in the order of the placeholders: "a|Ann|B"
    // becomes User_ID a, Name Ann, Full_Spell B.
    for (const QString &row : QStringList{"a|Ann|B", "b|Bob|A", "c|Cai|A", "e|Eve|E", "f|Fay|F"}) {
        insert.prepare("INSERT INTO vel_User (User_ID, Name, Full_Spell, brandid) VALUES (?, ?, ?, 'b1;b2')");
        for (const QString &value : row.split('|'))
            insert.addBindValue(value);
        QVERIFY(insert.exec());
    }
    // Makes a the one online colleague of the department; b and c stay offline.
    m_fixture->manager->setPresenceCode("a", 10);
    OrganizationManager *org = m_fixture->manager->organizationManager();
    auto *dep = new OrgDepNode("Dep", "d", org->model());
    org->root()->addDep(dep);
    // Added out of order on purpose, like the sub-departments below, so that an expected order can
    // only come from the proxy's sorting.
    for (const QString &id : QStringList{"c", "a", "b"})
        dep->addPersonInfo(id, 1);
    const QList<QPair<QString, int>> subs{{"s2", 2}, {"s1", 1}, {"s0", 1}, {"x", -1}};
    for (const auto &sub : subs) {
        auto *child = new OrgDepNode(sub.first, sub.first, org->model());
        child->setOrderIndex(sub.second);
        dep->addDep(child);
        if (sub.first == QLatin1String("x"))
            child->addPersonInfo("e", 1);
        if (sub.first == QLatin1String("s0"))
            child->addPersonInfo("f", 1);
    }
    m_proxy = std::make_unique<organizationProxyModel>();
    m_proxy->setSourceModel(org->model());
    m_proxy->setDynamicSortFilter(true);
    // QSortFilterProxyModel keeps the source order until a sort column is set, even with the
    // dynamic sort filter switched on.
    m_proxy->sort(0);
}

void TestOrgView::cleanup()
{
    // The proxy goes first, since its source model is reached through the fixture's manager.
    m_proxy.reset();
    m_fixture.reset();
}

void TestOrgView::order_data()
{
    QTest::addColumn<bool>("personFirst");
    QTest::addColumn<QStringList>("ids");
    // a leads because it is online, although its spelling B comes after A. b and c are equal in
    // state and spelling, so their ids decide. Departments go by index: x with -1, then s0 and s1,
    // which share index 1, then s2.
    QTest::newRow("colleagues first") << true << QStringList{"a", "b", "c", "x", "s0", "s1", "s2"};
    QTest::newRow("departments first") << false << QStringList{"x", "s0", "s1", "s2", "a", "b", "c"};
}

void TestOrgView::order()
{
    QFETCH(bool, personFirst);
    QFETCH(QStringList, ids);
    // Watches the proxy's signals and structure for consistency during the changes below and
    // reports violations as test failures.
    QAbstractItemModelTester tester(m_proxy.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    m_proxy->setPersonFirst(personFirst);
    QCOMPARE(childIds(m_proxy.get(), proxyDepartment()), ids);

    // Going offline moves a colleague behind the online ones, by spelling then id.
    m_fixture->manager->findPersonData("a")->updateState(PersonData::Offline, 1);
    // Now c is the online one and comes first. Of the two offline ones, b is spelled A and a is
    // spelled B, which gives c, b, a.
    m_fixture->manager->findPersonData("c")->updateState(PersonData::Online, 1);
    // Filters and sorts again explicitly, so the check does not depend on the two state changes
    // having reached the proxy by themselves.
    m_proxy->invalidate();
    // Keeps the one-letter ids a, b and c and drops the departments, whose place before or after
    // the people depends on personFirst.
    const QStringList people = childIds(m_proxy.get(), proxyDepartment()).filter(QRegularExpression("^[abc]$"));
    QCOMPARE(people, (QStringList{"c", "b", "a"}));
}

void TestOrgView::hideOffline()
{
    auto child = [this](const QString &id) {
        // Searches the department's direct children for one exact id. It runs again for each use,
        // because switching the filter can make earlier indexes invalid.
        const QModelIndexList found = m_proxy->match(m_proxy->index(0, 0, proxyDepartment()), IdRole, id, 1,
                                                     Qt::MatchExactly);
        return found.value(0);
    };
    // Passing true hides the offline colleagues b and c; the sub-departments are not filtered by
    // presence.
    m_proxy->setShowOnline(true);
    QCOMPARE(childIds(m_proxy.get(), proxyDepartment()), (QStringList{"a", "x", "s0", "s1", "s2"}));
    // Departments keep their expander, also with only offline members.
    QVERIFY(m_proxy->hasChildren(child("s0")));
    // The offline member f is filtered out here and comes back once the filter is off.
    // hasChildren() therefore cannot be derived from rowCount().
    QCOMPARE(m_proxy->rowCount(child("s0")), 0);
    m_proxy->setShowOnline(false);
    QCOMPARE(m_proxy->rowCount(child("s0")), 1);
    // A department with a negative index lists nothing.
    QVERIFY(m_proxy->hasChildren(child("x")));
    QCOMPARE(m_proxy->rowCount(child("x")), 0);
    // Three colleagues and four sub-departments; x counts as a row here although it lists nothing
    // itself.
    QCOMPARE(m_proxy->rowCount(proxyDepartment()), 7);
    QVERIFY(!m_proxy->hasChildren(m_proxy->index(0, 0, proxyDepartment())));
    QVERIFY(m_proxy->hasChildren(QModelIndex()));
}

void TestOrgView::rowSizes()
{
    QItemSelectionModel selection(m_proxy.get());
    m_proxy->setSelectionModel(&selection);
    const QModelIndex dep = proxyDepartment();
    // Persistent, because these rows are used across several changes of mode and selection model.
    // Colleagues come first by default, so rows 0 and 1 are a and b, and row 3 is the
    // sub-department x.
    const QPersistentModelIndex a = m_proxy->index(0, 0, dep);
    const QPersistentModelIndex b = m_proxy->index(1, 0, dep);
    const QPersistentModelIndex sub = m_proxy->index(3, 0, dep);
    QSignalSpy changes(m_proxy.get(), &QAbstractItemModel::dataChanged);
    auto height = [](const QModelIndex &i) { return i.data(Qt::SizeHintRole).toSize().height(); };
    // Compares the icon shown by the proxy with the one the source model gives for a role, by
    // cacheKey. The null check keeps two missing icons from counting as a match.
    auto decorationIs = [this](const QModelIndex &i, int sourceRole) {
        const QIcon shown = i.data(Qt::DecorationRole).value<QIcon>();
        const QIcon source = m_proxy->mapToSource(i).data(sourceRole).value<QIcon>();
        return !shown.isNull() && shown.cacheKey() == source.cacheKey();
    };

    // Only the current colleague is large, and it follows the current row.
    QCOMPARE(height(a), 28);
    // NoUpdate moves the current row without selecting it, so the row size is shown to follow the
    // current index and not the selection.
    selection.setCurrentIndex(a, QItemSelectionModel::NoUpdate);
    QCOMPARE(height(a), 60);
    QVERIFY(decorationIs(a, Qt::DecorationRole));
    QVERIFY(decorationIs(b, SmallIconRole));
    selection.setCurrentIndex(b, QItemSelectionModel::NoUpdate);
    QCOMPARE(height(a), 28);
    QCOMPARE(height(b), 60);
    // The first move had no previous row and reported a alone; the second reported b and then a,
    // the row that shrinks. That makes 1 + 2 = 3 signals, the last one for a.
    QCOMPARE(changes.count(), 3);
    QCOMPARE(changes.last().at(0).toModelIndex(), a);
    QCOMPARE(changes.last().at(2).value<QVector<int>>(), QVector<int>{Qt::SizeHintRole});
    // A department stays at 28 even as the current row.
    selection.setCurrentIndex(sub, QItemSelectionModel::NoUpdate);
    QCOMPARE(height(sub), 28);

    m_proxy->setIconState(organizationProxyModel::AllLarge);
    QCOMPARE(height(a), 60);
    QCOMPARE(height(sub), 28);
    QVERIFY(decorationIs(b, Qt::DecorationRole));
    // With either mode value b goes back from the large row and icon of AllLarge to the small
    // ones.
    for (int mode : {2, 5}) {
        m_proxy->setIconState(mode);
        QCOMPARE(height(b), 28);
        QVERIFY(decorationIs(b, SmallIconRole));
    }
    // A selection model handed over again replaces the old one.
    QItemSelectionModel other(m_proxy.get());
    m_proxy->setIconState(organizationProxyModel::CurrentLarge);
    m_proxy->setSelectionModel(&other);
    // Counted after the two setters, so that signals they may send themselves are not mistaken for
    // a reaction to the old selection model.
    const int before = changes.count();
    selection.setCurrentIndex(a, QItemSelectionModel::NoUpdate);
    QCOMPARE(changes.count(), before);
    // a is current only in the replaced selection model. The new one has no current row, so no
    // colleague is large.
    QCOMPARE(height(a), 28);
}

void TestOrgView::departmentTexts_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text");
    // The mode works as a set of bits: 1 adds the online count with a slash, 2 adds the total, and
    // 4 puts the counts in brackets instead of after two spaces. Mode 6 is 4 + 2 and gives "(40)";
    // mode 7 is 4 + 2 + 1 and gives "(12/40)".
    QTest::newRow("0") << 0 << "Sales";
    QTest::newRow("1") << 1 << "Sales  12/";
    QTest::newRow("2") << 2 << "Sales  40";
    QTest::newRow("3") << 3 << "Sales  12/40";
    QTest::newRow("6") << 6 << "Sales(40)";
    QTest::newRow("7") << 7 << "Sales(12/40)";
}

void TestOrgView::departmentTexts()
{
    QFETCH(int, mode);
    QFETCH(QString, text);
    QStandardItemModel model;
    auto *item = new QStandardItem("Sales");
    // In these tests node type 1 is drawn as a department and 2 as a person.
    item->setData(1, NodeTypeRole);
    item->setData(12, OnlineCountRole);
    item->setData(40, PersonCountRole);
    model.appendRow(item);

    organizationDelegate delegate(mode, m_fixture->manager->brandImages());
    // Records the strings drawn through the painter, so the text can be checked without reading
    // pixels. They are joined below because a line may arrive in several pieces.
    TextRecorder device;
    QPainter painter(&device);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 300, 28);
    delegate.paint(&painter, option, model.index(0, 0));
    painter.end();
    QCOMPARE(device.texts().join(QString()), text);
}

// Name, brand badges and note; badges only for brand ids that have a picture.
void TestOrgView::personPainting()
{
    QStandardItemModel model;
    auto *item = new QStandardItem("Ann");
    item->setData(2, NodeTypeRole);
    item->setData("at the desk", NoteRole);
    // Three entries separated by semicolons: one with a picture, an empty one, and one without a
    // picture. Only the first may draw something.
    item->setData("b1;;unknown", BrandIdRole);
    model.appendRow(item);
    QImage badge(22, 9, QImage::Format_ARGB32);
    badge.fill(Qt::red);
    m_fixture->manager->setBrandImage("b1", badge);

    organizationDelegate delegate(3, m_fixture->manager->brandImages());
    // Covers the small and the large row. The height is given both as the item's size hint and as
    // the option's rectangle, as it would be in a real view.
    for (const int rowHeight : {28, 60}) {
        item->setData(QSize(50, rowHeight), Qt::SizeHintRole);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 300, rowHeight);
        TextRecorder device;
        QPainter recorder(&device);
        delegate.paint(&recorder, option, model.index(0, 0));
        recorder.end();
        QCOMPARE(device.texts(), (QStringList{"Ann", "at the desk"}));

        // A second pass onto a real image, since the recorder is only asked for texts and the
        // badge has to be counted in pixels.
        QImage image(300, rowHeight, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        delegate.paint(&painter, option, model.index(0, 0));
        painter.end();
        int red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                red += image.pixel(x, y) == qRgb(255, 0, 0);
        // Exactly 198 pure red pixels mean that the badge is drawn once, unscaled and not covered
        // by text.
        QCOMPARE(red, 22 * 9);
    }
}

// A signature, a name or a department's name longer than the row ends in
// "…" inside the row, never cut mid-letter at the view's edge.
void TestOrgView::longTextsEndInAnEllipsis_data()
{
    QTest::addColumn<int>("rowHeight");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("note");
    // 0 stands for the name and 1 for the note. In the "name" row both texts are too long, and the
    // name is the one that must be cut.
    QTest::addColumn<int>("elided"); // the drawn text that must end in "…"
    QTest::addColumn<int>("type");
    const QString longNote = QStringLiteral("Working on the quarterly report with the whole finance team until Friday");
    QTest::newRow("signature") << 28 << "Ann" << longNote << 1 << 2;
    const QString chineseNote = QStringLiteral("在会议室开会，下午三点以后再联系我吧，谢谢大家的理解与支持");
    QTest::newRow("signature in Chinese") << 60 << "Ann" << chineseNote << 1 << 2;
    QTest::newRow("name") << 28 << QStringLiteral("Annabelle Katharina von Hohenberg-Schwarzenfels") << longNote << 0 << 2;
    QTest::newRow("department") << 28 << QStringLiteral("华东区域客户服务与技术支持中心第三综合业务组") << QString() << 0 << 1;
}

void TestOrgView::longTextsEndInAnEllipsis()
{
    QFETCH(int, rowHeight);
    QFETCH(QString, name);
    QFETCH(QString, note);
    QFETCH(int, elided);
    QFETCH(int, type);
    QStandardItemModel model;
    auto *item = new QStandardItem(name);
    item->setData(type, NodeTypeRole);
    item->setData(note, NoteRole);
    item->setData(QSize(50, rowHeight), Qt::SizeHintRole);
    model.appendRow(item);
    organizationDelegate delegate(3, m_fixture->manager->brandImages());
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 200, rowHeight);

    TextRecorder device;
    QPainter recorder(&device);
    delegate.paint(&recorder, option, model.index(0, 0));
    recorder.end();
    // QRect::right() is 199 for a width of 200, so the added 1 gives the true edge of the row.
    for (const QRectF &area : device.textAreas())
        QVERIFY2(area.right() <= option.rect.right() + 1, qPrintable(device.texts().join(QLatin1Char('|'))));
    // A line may be drawn in pieces (one per font): the whole row's text.
    const QString drawn = device.texts().join(QString());
    const QString ellipsis(QChar(0x2026));
    const int cut = drawn.indexOf(ellipsis);
    // Greater than 0, not just found: at least one character must be left in front of the
    // ellipsis.
    QVERIFY2(cut > 0, qPrintable(drawn));
    // Only the part before the first ellipsis is compared with the name, so whatever is drawn
    // after it does not matter here.
    if (elided == 0) {
        QVERIFY2(name.startsWith(drawn.left(cut)), qPrintable(drawn));
    } else {
        QVERIFY2(drawn.startsWith(name) && drawn.endsWith(ellipsis), qPrintable(drawn));
        // Removes the name in front and the single ellipsis character at the end; what is left
        // must be the beginning of the note. From "AnnWorking…" this leaves "Working".
        QVERIFY2(note.startsWith(drawn.mid(name.size()).chopped(1)), qPrintable(drawn));
    }
}

void TestOrgView::plainClicks()
{
    OrgTreeView view;
    view.setModel(m_proxy.get());
    view.resize(300, 300);
    view.show();
    // The native window exists only after show(), and the simulated mouse events are sent to it,
    // so the test waits until it is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSignalSpy clicks(&view, &OrgTreeView::click);
    const QModelIndex dep = proxyDepartment();
    QWindow *window = view.windowHandle();
    auto press = [&](const QPoint &viewportPos, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
        // The events go to the window and need its coordinates, while visualRect() gives positions
        // within the viewport.
        const QPoint pos = view.viewport()->mapTo(&view, viewportPos);
        QTest::mousePress(window, button, modifiers, pos);
        QTest::mouseRelease(window, button, modifiers, pos);
        // The next press is no double click: the events' clock moves on.
        QTest::lastMouseTimestamp += QApplication::doubleClickInterval() + 50;
    };
    const QPoint row = view.visualRect(dep).center();

    press(row, Qt::LeftButton, Qt::NoModifier);
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(clicks.last().at(0).toModelIndex(), dep);
    // The press still selects.
    QCOMPARE(view.currentIndex(), dep);
    press(row, Qt::LeftButton, Qt::ControlModifier);
    press(row, Qt::LeftButton, Qt::ShiftModifier);
    press(row, Qt::RightButton, Qt::NoModifier);
    // A point near the bottom of the 300-pixel view, away from the department's row. Neither it
    // nor the presses with a modifier or the right button may raise the count.
    press(QPoint(100, 280), Qt::LeftButton, Qt::NoModifier);
    QCOMPARE(clicks.count(), 1);
}

void TestOrgView::placeholderPane()
{
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/Velmor5.qm")));
    // Installed only while the pane is being constructed. The text checked below must therefore
    // have been translated in the constructor and must survive the removal of the translator.
    QCoreApplication::installTranslator(&translator);
    DefaultPicWidget pane;
    QCoreApplication::removeTranslator(&translator);
    const QList<QLabel *> labels = pane.findChildren<QLabel *>();
    // The checks below rely on the order in which the labels were created: picture first, text
    // second.
    QCOMPARE(labels.size(), 2);
    QVERIFY(!labels.at(0)->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(labels.at(1)->text(), QStringLiteral("乐在工作"));

    // Picture and text stay together in the middle at any size.
    for (const QSize &size : {QSize(400, 300), QSize(800, 700)}) {
        pane.resize(size);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        const QRect picture = labels.at(0)->geometry();
        const QRect text = labels.at(1)->geometry();
        QVERIFY(qAbs(picture.center().x() - size.width() / 2) <= 1);
        // QRect::bottom() is the last row inside the rectangle, so 1 is taken off to count the
        // empty rows between picture and text.
        QVERIFY(text.top() - picture.bottom() - 1 >= 5);
        const int above = picture.top();
        // With a height of 300 and a text ending in row 199, rows 200 to 299 are free: 300 - 199 -
        // 1 = 100. A difference of 1 to the space above is allowed for rounding.
        const int below = size.height() - text.bottom() - 1;
        QVERIFY(qAbs(above - below) <= 1);
    }
}

// Provides a main() with a QApplication, which the views and labels need. The moc file is included
// below because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestOrgView)
#include "tst_orgview.moc"
