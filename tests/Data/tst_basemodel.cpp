/*
 * Tests how BaseModel shows a tree of DepNode departments and their person or group nodes as rows,
 * and which signals it sends when that tree changes. In most tests a model is built on the manager
 * from init(), edited through its own add, insert, move and remove calls, and then compared with
 * the lists in the nodes or with signal spies. A department's rows are its persons first and its
 * sub-departments after them, so a position among departments must be shifted by the person count
 * to give a row. DepNode's own editing calls send no signals, so code that uses them on a shown
 * tree has to wrap them in a model reset. Person records in the DataManager live as long as a node
 * uses them, which is how the tests see that nodes were really deleted.
 */
#include "Data/basemodel.h"
#include "Data/datamanager.h"
#include "Data/depnode.h"
#include "Data/groupnode.h"
#include "Data/personnode.h"
#include "Group/Engine/groupmanager.h"
#include "Data/avatarpainter.h"
#include "support/directoryfixture.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Leaves and departments that log their destruction, to see deletion order.
QStringList *deletionLog = nullptr;

// Keeps its own copy of the name because it derives straight from BaseNode. With deletionLog null
// it is destroyed without writing anything.
class LoggedLeaf : public BaseNode
{
public:
    LoggedLeaf(const QString &name, BaseModel *model)
        : BaseNode(BaseNode::Bulk, model), m_name(name) {}
    ~LoggedLeaf() override { if (deletionLog) deletionLog->append(m_name); }
private:
    QString m_name;
};

// Writes its name in the derived destructor, which runs before ~DepNode. A department is therefore
// logged before any children its base destructor deletes, and name() can still be read at that
// point.
class LoggedDep : public DepNode
{
public:
    LoggedDep(const QString &name, BaseModel *model) : DepNode(name, model) {}
    ~LoggedDep() override { if (deletionLog) deletionLog->append(name()); }
};

// Reads the display role of column 0. A row that does not exist gives an invalid index and so an
// empty string, not a crash.
QString nameAt(const QAbstractItemModel &model, int row, const QModelIndex &parent = QModelIndex())
{
    return model.index(row, 0, parent).data().toString();
}

// Follows rowCount(), so persons come first and departments last; callers skip the persons with
// mid() when they only want department names.
QStringList rowNames(const QAbstractItemModel &model, const QModelIndex &parent = QModelIndex())
{
    QStringList names;
    for (int r = 0; r < model.rowCount(parent); ++r)
        names.append(nameAt(model, r, parent));
    return names;
}

// Every node's row as the model gives it equals its place in its lists, and
// every department's index leads back to its parent.
void verifyRows(BaseModel &model, DepNode *department)
{
    // For the root this is the invalid index, which is also what parent() must return for
    // top-level departments. One comparison below therefore serves both levels.
    const QModelIndex parentIndex = model.getIndexByNode(department);
    const int persons = department->personCount();
    for (int i = 0; i < persons; ++i)
        QCOMPARE(model.row(department->persons().at(i)), i);
    for (int i = 0; i < department->departmentCount(); ++i) {
        DepNode *child = department->departments().at(i);
        // Departments follow the persons: with two persons, the department at position 0 must be
        // in row 2.
        QCOMPARE(model.row(child), persons + i);
        QCOMPARE(model.parent(model.getIndexByNode(child)), parentIndex);
        verifyRows(model, child);
    }
}

// A department with two persons and one sub-department, under the root.
DepNode *addSmallDepartment(BaseModel &model)
{
    // The caller gets a pointer it does not own, since the node belongs to the tree once added. In
    // an otherwise empty model the department is row 0 of the root, its persons are rows 0 and 1
    // and "Sub" is row 2; the tests below count on these numbers.
    DepNode *dept = new DepNode(QStringLiteral("D"), &model);
    model.addDepartment(dept);
    model.addPerson(new PersonNode(QStringLiteral("1"), &model), dept);
    model.addPerson(new PersonNode(QStringLiteral("2"), &model), dept);
    model.addDepartment(new DepNode(QStringLiteral("Sub"), &model), dept);
    return dept;
}

} // namespace

// Holds what outlives a single model: the services and the manager made from them. Models and
// nodes are locals of the test functions, so they are gone before cleanup() drops the manager.
class TestBaseModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void testerAcceptsEveryChangeOperation();
    void rowsArePersonsThenDepartments();
    void insertRowsAnnounced_data();
    void insertRowsAnnounced();
    void moveAnnouncesDestination();
    void removeDeletesAndReleasesRecord();
    void manyChangeAsOne();
    void updateStateWalksUpToTheRoot_data();
    void updateStateWalksUpToTheRoot();
    void randomEditsKeepRowsRight();
    void depNodeOperationsSendNothing();
    void deletionOrder();
    void decorationAndRoles();

private:
    // Declared before m_manager, so it is destroyed after it; the manager is made from these
    // services.
    BareDirectory m_services;
    std::unique_ptr<DataManager> m_manager;
};

void TestBaseModel::init()
{
    // Qt Test calls this before each test function and each data row, so person records from one
    // run cannot be found in the next.
    m_manager = m_services.make();
}

void TestBaseModel::cleanup()
{
    m_manager.reset();
}

void TestBaseModel::testerAcceptsEveryChangeOperation()
{
    BaseModel model(new DepNode(QString(), nullptr), *m_manager);
    // The tester listens to the model's signals and checks its structure after each change,
    // reporting trouble as a test failure. Much of what this test proves comes from it and not
    // from the comparisons below.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    DepNode *sales = new DepNode(QStringLiteral("Sales"), &model);
    DepNode *dev = new DepNode(QStringLiteral("Dev"), &model);
    DepNode *qa = new DepNode(QStringLiteral("QA"), &model);
    model.addDepartment(sales);
    model.addDepartment(dev);
    // The position counts among departments only, and the last argument is the parent; without it
    // the node goes under the root.
    model.insertDepartment(qa, 0, dev);
    model.addPerson(new PersonNode(QStringLiteral("1"), &model));
    model.insertPerson(new PersonNode(QStringLiteral("2"), &model), 0);
    for (int i = 0; i < 5; ++i)
        model.addPerson(new PersonNode(QString::number(100 + i), &model), dev);
    model.insertPerson(new PersonNode(QStringLiteral("200"), &model), 2, dev);
    // A group node goes into the same list as persons, so it takes a person row in QA.
    model.addPerson(new GroupNode(0, QStringLiteral("G"), QStringLiteral("g1"), &model, m_manager->groupManager()), qa);
    // Department position 0 under the root is row 2 here, because persons 2 and 1 come before it.
    model.insertDepartment(new DepNode(QStringLiteral("Ops"), &model), 0);

    // Root: persons 2, 1, then Ops, Sales, Dev.
    QCOMPARE(model.rowCount(), 5);
    QCOMPARE(model.index(0, 0).data(IdRole).toString(), QStringLiteral("2"));
    // The two person rows are skipped, leaving only the department names in order.
    QCOMPARE(rowNames(model).mid(2), (QStringList{"Ops", "Sales", "Dev"}));
    verifyRows(model, model.root());

    // Dev holds 100, 101, 200, 102, 103, 104. Moving 0 to 4 gives 101, 200, 102, 103, 100, 104,
    // and moving 4 to 1 then gives 101, 100, 200, 102, 103, 104. The third move stays in place,
    // and the removal takes 101.
    model.movePerson(0, 4, dev);
    model.movePerson(4, 1, dev);
    model.movePerson(3, 3, dev);
    model.removePerson(0, dev);
    // Takes out Ops, which leaves Sales at position 0 and Dev at position 1 for the removal
    // further down.
    model.removeDepartment(0);
    model.updateData(model.index(0, 0), {Qt::DisplayRole});
    model.updateData(dev->persons().first(), {NoteRole});
    model.updateState(dev->persons().first());
    verifyRows(model, model.root());

    // Removing a department with its subtree.
    model.removeDepartment(1);
    QCOMPARE(rowNames(model).mid(2), QStringList{"Sales"});

    // clear() tells the views nothing, so it has to stand between the begin and end of a reset;
    // otherwise views would keep indexes to deleted nodes.
    model.velBeginResetModel();
    model.root()->clear();
    model.velEndResetModel();
    QCOMPARE(model.rowCount(), 0);
}

void TestBaseModel::rowsArePersonsThenDepartments()
{
    BaseModel model(new DepNode(QString(), nullptr), *m_manager);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    DepNode *dept = new DepNode(QStringLiteral("D"), &model);
    model.addDepartment(dept);
    // Sub1 is added before the persons and still has to end up behind them, in row 3. Person rows
    // push departments down whatever the order of the calls.
    model.addDepartment(new DepNode(QStringLiteral("Sub1"), &model), dept);
    for (int i = 0; i < 3; ++i)
        model.addPerson(new PersonNode(QString::number(i), &model), dept);
    model.addDepartment(new DepNode(QStringLiteral("Sub2"), &model), dept);
    DepNode *empty = new DepNode(QStringLiteral("Empty"), &model);
    model.addDepartment(empty);

    const QModelIndex d = model.index(0, 0);
    QCOMPARE(model.rowCount(d), 5);
    for (int r = 0; r < 3; ++r)
        QCOMPARE(model.index(r, 0, d).data(NodeTypeRole).toInt(), int(BaseNode::Person));
    QCOMPARE(nameAt(model, 3, d), QStringLiteral("Sub1"));
    QCOMPARE(nameAt(model, 4, d), QStringLiteral("Sub2"));
    // Five rows and one column: a row past the end, a second column and a negative row must all
    // give an invalid index.
    QVERIFY(!model.index(5, 0, d).isValid());
    QVERIFY(!model.index(0, 1, d).isValid());
    QVERIFY(!model.index(-1, 0, d).isValid());

    const QModelIndex person = model.index(0, 0, d);
    QCOMPARE(model.rowCount(person), 0);
    QVERIFY(!model.hasChildren(person));
    QVERIFY(!model.index(0, 0, person).isValid());
    // An empty department still says it has children, while its row count is 0. hasChildren()
    // therefore tells departments from persons and must not be read as "has rows".
    QVERIFY(model.hasChildren(model.index(1, 0)));
    QCOMPARE(model.rowCount(model.index(1, 0)), 0);
    QVERIFY(!model.parent(d).isValid());
    QCOMPARE(model.parent(person), d);

    QCOMPARE(model.data(d, Qt::SizeHintRole).toSize(), QSize(50, 28));
    QCOMPARE(model.data(person, Qt::SizeHintRole).toSize(), QSize(50, 60));
    QVERIFY(!model.data(d, Qt::ToolTipRole).isValid());
    QVERIFY(!model.data(person, Qt::ToolTipRole).isValid());
    QCOMPARE(model.data(d, NodeTypeRole).toInt(), int(BaseNode::Department));

    // Indexes of another model are not ours.
    BaseModel other(new DepNode(QString(), nullptr), *m_manager);
    other.addPerson(new PersonNode(QStringLiteral("x"), &other));
    const QModelIndex foreign = other.index(0, 0);
    // The foreign index is valid in itself, with a row and a column, so checking isValid() is not
    // enough: the model has to notice that the index belongs to another model.
    QVERIFY(!model.parent(foreign).isValid());
    QVERIFY(!model.data(foreign, Qt::DisplayRole).isValid());
    QVERIFY(!model.getNodeByIndex(foreign));
    QVERIFY(!model.getNodeByIndex(QModelIndex()));
    QCOMPARE(model.getNodeByIndex(d), static_cast<BaseNode *>(dept));
    // The root is never a row; it is represented by the invalid index, as Qt models do for their
    // top level.
    QVERIFY(!model.getIndexByNode(model.root()).isValid());
}

void TestBaseModel::insertRowsAnnounced_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<int>("row");

    // The row is the one expected in the signal. The department has persons in rows 0 and 1 and
    // "Sub" in row 2, so a new person goes to row 2 and a new department to 2 + 1 = 3, while
    // department position 0 is row 2 + 0 = 2.
    QTest::newRow("addPerson") << 0 << 2;
    QTest::newRow("insertPerson at 1") << 1 << 1;
    QTest::newRow("addDepartment") << 2 << 3;
    QTest::newRow("insertDepartment at 0") << 3 << 2;
}

void TestBaseModel::insertRowsAnnounced()
{
    QFETCH(int, operation);
    QFETCH(int, row);

    BaseModel model(new DepNode(QString(), nullptr), *m_manager);
    DepNode *dept = addSmallDepartment(model);

    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    switch (operation) {
    case 0: model.addPerson(new PersonNode(QStringLiteral("3"), &model), dept); break;
    case 1: model.insertPerson(new PersonNode(QStringLiteral("3"), &model), 1, dept); break;
    case 2: model.addDepartment(new DepNode(QStringLiteral("New"), &model), dept); break;
    case 3: model.insertDepartment(new DepNode(QStringLiteral("New"), &model), 0, dept); break;
    }
    QCOMPARE(inserted.count(), 1);
    // The signal's arguments are the parent, the first row and the last row; a single insertion
    // has the same first and last row.
    QCOMPARE(inserted.at(0).at(0).value<QModelIndex>(), model.index(0, 0));
    QCOMPARE(inserted.at(0).at(1).toInt(), row);
    QCOMPARE(inserted.at(0).at(2).toInt(), row);
    const QModelIndex added = model.index(row, 0, model.index(0, 0));
    // Persons are known by their id and departments by their name, so either match shows that the
    // new node sits in the announced row.
    QVERIFY(added.data(IdRole).toString() == QLatin1String("3") || added.data().toString() == QLatin1String("New"));
}

void TestBaseModel::moveAnnouncesDestination()
{
    BaseModel model(new DepNode(QString(), nullptr), *m_manager);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVector<BaseNode *> nodes;
    for (int i = 0; i < 5; ++i) {
        nodes.append(new PersonNode(QString::number(i), &model));
        model.addPerson(nodes.last());
    }
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // The target is the place the node has afterwards, so 0 1 2 3 4 becomes 0 2 3 1 4. Qt counts
    // the announced destination before the node is taken out, which makes it 3 + 1 = 4 for a
    // downward move.
    model.movePerson(1, 3);
    QCOMPARE(moved.count(), 1);
    QCOMPARE(moved.at(0).at(1).toInt(), 1);
    QCOMPARE(moved.at(0).at(2).toInt(), 1);
    QCOMPARE(moved.at(0).at(4).toInt(), 4);
    QCOMPARE(model.root()->persons().at(3), nodes.at(1));
    QCOMPARE(model.row(nodes.at(1)), 3);
    QCOMPARE(model.row(nodes.at(2)), 1);

    // Qt does not allow a move onto the same place, so no rowsMoved is sent. Instead the row is
    // reported as changed, with an empty role list, which means all roles.
    model.movePerson(2, 2);
    QCOMPARE(moved.count(), 1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), 2);
    QVERIFY(changed.at(0).at(2).value<QVector<int>>().isEmpty());

    // An upward move needs no correction, because taking the node out does not shift the rows
    // above it: the announced destination is 0 itself.
    model.movePerson(4, 0);
    QCOMPARE(moved.last().at(4).toInt(), 0);
    QCOMPARE(model.row(nodes.at(4)), 0);
}

void TestBaseModel::removeDeletesAndReleasesRecord()
{
    BaseModel model(new DepNode(QString(), nullptr), *m_manager);
    model.addPerson(new PersonNode(QStringLiteral("7"), &model));
    // Creating the node made the record, and this node is its only user, so the record must go
    // away with it.
    QVERIFY(m_manager->findPersonData(QStringLiteral("7")));
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    model.removePerson(0);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!m_manager->findPersonData(QStringLiteral("7")));

    DepNode *dept = new DepNode(QStringLiteral("D"), &model);
    model.addDepartment(dept);
    model.addPerson(new PersonNode(QStringLiteral("8"), &model), dept);
    model.addPerson(new PersonNode(QStringLiteral("9"), &model));
    // Department position 0 is announced as row 1, since person 9 sits in row 0. Person 8 goes
    // with the subtree and releases its record, while 9 keeps its own.
    model.removeDepartment(0);
    QCOMPARE(removed.last().at(1).toInt(), 1);
    QVERIFY(!m_manager->findPersonData(QStringLiteral("8")));
    QVERIFY(m_manager->findPersonData(QStringLiteral("9")));
}

// A batch of people goes in as one insertion and out as one reset, in a
// department that also holds a sub-department; those left keep their order
// and rows, those gone release their records.
void TestBaseModel::manyChangeAsOne()
{
    BaseModel model(new DepNode(QString(), nullptr), *m_manager);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    DepNode *dept = addSmallDepartment(model);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

    QVector<BaseNode *> batch;
    for (int i = 3; i <= 8; ++i)
        batch.append(new PersonNode(QString::number(i), &model));
    model.addPersons(batch, dept);
    QCOMPARE(inserted.count(), 1);
    // Six persons, 3 to 8, go behind persons 1 and 2 and so fill rows 2 to 7. "Sub" moves from row
    // 2 to row 8, for nine rows in all.
    QCOMPARE(inserted.at(0).at(1).toInt(), 2);
    QCOMPARE(inserted.at(0).at(2).toInt(), 7);
    QCOMPARE(rowNames(model, model.index(0, 0)).size(), 9);
    verifyRows(model, model.root());

    const QVector<BaseNode *> &people = dept->persons();
    // Picks 1, 3, 4 and 8 out of 1 to 8. The rows are not adjacent, so separate removals would
    // need several signals; one reset covers them all.
    model.removePersons({people.at(0), people.at(2), people.at(3), people.at(7)}, dept);
    QCOMPARE(resets.count(), 1);
    QStringList left;
    for (const BaseNode *node : dept->persons())
        left << static_cast<const PersonNode *>(node)->id();
    QCOMPARE(left, (QStringList{"2", "5", "6", "7"}));
    verifyRows(model, model.root());
    QVERIFY(!m_manager->findPersonData(QStringLiteral("3")));
    QVERIFY(m_manager->findPersonData(QStringLiteral("5")));

    // One alone goes as a removal: the rows around it keep their selection.
    model.removePersons({people.at(1)}, dept);
    QCOMPARE(resets.count(), 1);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(1).toInt(), 1);
    // An empty batch must send neither signal: the sum stays at one reset plus one removal.
    model.removePersons({}, dept);
    QCOMPARE(resets.count() + removed.count(), 2);
}

void TestBaseModel::updateStateWalksUpToTheRoot_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<QStringList>("repainted");

    // The names are in the order the signals must come, from the person upwards. The root is
    // missing because it has no index to report.
    QTest::newRow("in A in top-level B") << 2 << QStringList{"person", "A", "B"};
    QTest::newRow("in top-level B") << 1 << QStringList{"person", "B"};
    QTest::newRow("directly under the root") << 0 << QStringList{"person"};
    QTest::newRow("no parent") << -1 << QStringList();
}

void TestBaseModel::updateStateWalksUpToTheRoot()
{
    QFETCH(int, depth);
    QFETCH(QStringList, repainted);

    BaseModel model(new DepNode(QString(), nullptr), *m_manager);
    DepNode *b = new DepNode(QStringLiteral("B"), &model);
    DepNode *a = new DepNode(QStringLiteral("A"), &model);
    model.addDepartment(b);
    model.addDepartment(a, b);
    PersonNode *person = new PersonNode(QStringLiteral("1"), &model);
    // Owns the person when it is put in no department, as no tree would delete it then. Being
    // declared after the model, it is destroyed before the model the node points to.
    std::unique_ptr<PersonNode> loose;
    if (depth == 2)
        model.addPerson(person, a);
    else if (depth == 1)
        model.addPerson(person, b);
    else if (depth == 0)
        model.addPerson(person);
    else
        loose.reset(person);

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.updateState(person);
    QStringList order;
    for (const QList<QVariant> &args : changed) {
        // Only the picture is announced as changed, so views need not fetch names or other roles
        // again.
        QCOMPARE(args.at(2).value<QVector<int>>(), QVector<int>{Qt::DecorationRole});
        BaseNode *node = model.getNodeByIndex(args.at(0).value<QModelIndex>());
        order.append(node == person ? QStringLiteral("person") : static_cast<DepNode *>(node)->name());
    }
    QCOMPARE(order, repainted);
}

// Rows are answered from remembered positions; after any mix of inserts,
// takes and moves they must still match the lists.
void TestBaseModel::randomEditsKeepRowsRight()
{
    BaseModel model(new DepNode(QString(), nullptr), *m_manager);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVector<DepNode *> departments{model.root()};
    // A fixed seed gives the same edits on each run, so a failing step can be repeated.
    QRandomGenerator random(20240611);
    int nextId = 0;
    for (int step = 0; step < 600; ++step) {
        DepNode *target = departments.at(random.bounded(departments.size()));
        // Counted before the edit, so it is the right bound for this step: inserting may use
        // persons + 1 places, with the last one meaning at the end, while removing and moving must
        // stay below persons.
        const int persons = target->personCount();
        switch (random.bounded(6)) {
        case 0:
            model.addPerson(new PersonNode(QString::number(nextId++), &model), target);
            break;
        case 1:
            model.insertPerson(new PersonNode(QString::number(nextId++), &model),
                               random.bounded(persons + 1), target);
            break;
        case 2:
            if (persons)
                model.removePerson(random.bounded(persons), target);
            break;
        case 3:
            if (persons > 1)
                model.movePerson(random.bounded(persons), random.bounded(persons), target);
            break;
        case 4:
            // Stops at twelve departments, the root included. Departments are never removed here,
            // so the pointers in the list stay valid through all steps.
            if (departments.size() < 12) {
                DepNode *child = new DepNode(QString::number(nextId++), &model);
                model.insertDepartment(child, random.bounded(target->departmentCount() + 1), target);
                departments.append(child);
            }
            break;
        case 5:
            // Looks up a row between edits, so that positions are also asked for while the lists
            // keep changing. The null case covers a department without persons.
            if (PersonNode *node = persons ? static_cast<PersonNode *>(target->persons().at(random.bounded(persons))) : nullptr)
                QCOMPARE(model.getIndexByNode(node).data(IdRole).toString(), node->id());
            break;
        }
        if (step % 50 == 0)
            verifyRows(model, model.root());
    }
    verifyRows(model, model.root());
}

void TestBaseModel::depNodeOperationsSendNothing()
{
    BaseModel model(new DepNode(QString(), nullptr), *m_manager);
    DepNode *dept = addSmallDepartment(model);

    QSignalSpy removing(&model, &QAbstractItemModel::rowsAboutToBeRemoved);
    QSignalSpy resetting(&model, &QAbstractItemModel::modelAboutToBeReset);

    // The taken node belongs to the caller, so it is put in a smart pointer. It loses its parent
    // but keeps its model, and the person left behind moves up to row 0.
    std::unique_ptr<BaseNode> taken(dept->takePersonAt(0));
    QVERIFY(!taken->parent());
    QCOMPARE(taken->model(), &model);
    QCOMPARE(dept->personCount(), 1);
    QCOMPARE(model.row(dept->persons().first()), 0);

    DepNode stranger(QStringLiteral("Stranger"), nullptr);
    // Names dept as its parent without being in dept's list. Removing it must clear the parent and
    // leave the list alone, and must not delete it, as it lives on the stack.
    stranger.setParent(dept);
    dept->removeDepartment(&stranger);
    QVERIFY(!stranger.parent());
    QCOMPARE(dept->departmentCount(), 1);

    model.velBeginResetModel();
    dept->clear();
    model.velEndResetModel();
    QCOMPARE(dept->personCount(), 0);
    QCOMPARE(dept->departmentCount(), 0);
    QCOMPARE(removing.count(), 0);
    // The one reset comes from velBeginResetModel(); clear() adds none of its own.
    QCOMPARE(resetting.count(), 1);
    QVERIFY(!m_manager->findPersonData(QStringLiteral("2")));
    // The node taken out earlier is still alive, so its record stays, while clear() deleted person
    // 2 and released that record.
    QVERIFY(m_manager->findPersonData(QStringLiteral("1")));
}

void TestBaseModel::deletionOrder()
{
    QStringList log;
    deletionLog = &log;
    {
        LoggedDep dept(QStringLiteral("outer"), nullptr);
        dept.addDepartment(new LoggedDep(QStringLiteral("dep"), nullptr));
        dept.addPerson(new LoggedLeaf(QStringLiteral("leaf"), nullptr));
        dept.clear();
        // clear() deletes departments before persons, the reverse of the order the destructor uses
        // below.
        QCOMPARE(log, (QStringList{"dep", "leaf"}));
        log.clear();
        dept.addDepartment(new LoggedDep(QStringLiteral("dep"), nullptr));
        dept.addPerson(new LoggedLeaf(QStringLiteral("leaf"), nullptr));
    }
    // The inner block has ended, so dept is destroyed: its own name comes first, then the persons,
    // then the departments.
    QCOMPARE(log, (QStringList{"outer", "leaf", "dep"}));
    // The log is a local of this test; the pointer must not outlive it, since later nodes would
    // write through it.
    deletionLog = nullptr;
}

void TestBaseModel::decorationAndRoles()
{
    BaseModel model(new DepNode(QString(), nullptr), *m_manager);
    PersonNode *person = new PersonNode(QStringLiteral("42"), &model);
    model.addPerson(person);
    GroupNode *group = new GroupNode(2, QStringLiteral("Talk"), QStringLiteral("g"), &model, m_manager->groupManager());
    model.addPerson(group);
    AvatarPainter *icons = &m_services.icons;

    // No name and no picture: the default person picture, offline.
    const QModelIndex p = model.index(0, 0);
    QVERIFY(person->image().isNull());
    // Copies of one QIcon share a cache key, so equal keys mean the model handed out the painter's
    // own stored icon and not a newly drawn one.
    QCOMPARE(p.data(Qt::DecorationRole).value<QIcon>().cacheKey(),
             icons->defaultIcon(PersonData::Offline, AvatarPainter::Medium, 5).cacheKey());
    QCOMPARE(p.data(StateRole).toInt(), int(PersonData::Offline));
    QCOMPARE(p.data(IdRole).toString(), QStringLiteral("42"));
    QCOMPARE(p.data(AccountStateRole).toInt(), 1);

    // Changes the record, not the node. The index made earlier must show the new values at once,
    // so the model reads the record at each request.
    person->personData()->setName(QStringLiteral("Ann"));
    person->personData()->setNote(QStringLiteral("note"));
    person->personData()->updateState(PersonData::Busy, 1);
    QCOMPARE(p.data(Qt::DisplayRole).toString(), QStringLiteral("Ann"));
    QCOMPARE(p.data(Qt::EditRole).toString(), QStringLiteral("Ann"));
    QCOMPARE(p.data(Qt::StatusTipRole).toString(), QStringLiteral("Ann"));
    QCOMPARE(p.data(NoteRole).toString(), QStringLiteral("note"));
    QCOMPARE(p.data(StateRole).toInt(), int(PersonData::Busy));
    QCOMPARE(p.data(Qt::DecorationRole).value<QIcon>().cacheKey(),
             icons->icon(person->image(), PersonData::Busy, AvatarPainter::Medium).cacheKey());
    // A person answers none of these roles. The message carries the role number, because the loop
    // would otherwise hide which one failed.
    for (int role : {int(DepIndexRole), int(SimpleSpellRole), int(FullSpellRole), int(SmallIconRole),
                     int(DetailsChangedRole), int(OnlineCountRole), int(PersonCountRole)})
        QVERIFY2(!p.data(role).isValid(), qPrintable(QString::number(role)));

    const QModelIndex g = model.index(1, 0);
    QCOMPARE(g.data().toString(), QStringLiteral("Talk"));
    QCOMPARE(g.data(NodeTypeRole).toInt(), int(BaseNode::Group));
    QCOMPARE(g.data(IdRole).toString(), QStringLiteral("g"));
    QCOMPARE(g.data(Qt::DecorationRole).value<QIcon>().cacheKey(),
             icons->defaultIcon(PersonData::Online, AvatarPainter::Medium, 2).cacheKey());
    // A group has no state to ask for, although its picture is the one drawn for Online.
    QVERIFY(!g.data(StateRole).isValid());
}

QTEST_MAIN(TestBaseModel)
#include "tst_basemodel.moc"
