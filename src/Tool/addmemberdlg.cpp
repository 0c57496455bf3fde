/*
 * Runs the picking dialog around one decision point: presses on source rows, presses on picked
 * rows and calls by key all meet in toggle(). It refuses, unpicks or picks, keeping the picked
 * model, both key lists, the set of picked keys and the count in step. The result model is
 * separate: rebuild() refills it with matches for the typed text, or with recent entries when
 * there is none. The stack shows either those results or the page chosen in the combo box,
 * switched by onComboCurrent() and by the search box's focus events. showGroup() can add a further
 * page later.
 */
#include "addmemberdlg.h"

#include "Data/basemodel.h"
#include "Data/contactsmanager.h"
#include "Data/contactsmodel.h"
#include "Data/datamanager.h"
#include "Data/groupdata.h"
#include "Data/groupnode.h"
#include "Data/organizationmanager.h"
#include "Data/orgdepnode.h"
#include "Data/personnode.h"
#include "Data/groupregistry.h"
#include "Tool/addgroupfromorgdelegate.h"
#include "Tool/addusersorglistview.h"
#include "Tool/addusersorgtreeview.h"
#include "Tool/comboboxaccessible.h"
#include "Tool/qbasemessagebox.h"
#include "Tool/searchlineedit.h"
#include "View/baseproxymodel.h"
#include "View/organizationproxymodel.h"
#include "Data/searchdepnode.h"
#include "Data/searchmodel.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A key is a prefix followed by the id, such as Person@42. toggleKey() cuts the prefix off and
// toggle() puts it back, so both directions depend on these constants.
const QString PersonKey = QStringLiteral("Person@");
const QString GroupKey = QStringLiteral("Group@");
const QString DepKey = QStringLiteral("Dep@");
// The tip waits until the click that caused it has been handled.
const int TipDelayMsecs = 100;

// The attribute concerns the focus ring on macOS and changes nothing on other platforms.
void hideFocusRect(QWidget *view)
{
    view->setAttribute(Qt::WA_MacShowFocusRect, false);
}

// The contacts and groups pages: the source's rows, all with small icons.
AddUsersOrgTreeView *smallRowsView(QAbstractItemModel *source, QWidget *parent)
{
    // With no source the view is returned without a model, so its page still takes its place in
    // the stack and callers must expect model() to be null.
    auto *view = new AddUsersOrgTreeView(parent);
    if (source) {
        auto *proxy = new baseProxyModel(view);
        proxy->setRowMode(organizationProxyModel::AllSmall);
        proxy->setSourceModel(source);
        view->setModel(proxy);
    }
    view->setHeaderHidden(true);
    hideFocusRect(view);
    return view;
}

bool isDepartment(const QModelIndex &index)
{
    return index.data(NodeTypeRole).toInt() == BaseNode::Department;
}

// A department row stands for its first or last member in the arrow-key walk.
QModelIndex standIn(const QModelIndex &top, bool last)
{
    // For a department of four members this gives row 3 when last is true and row 0 otherwise. A
    // person, a group or an empty department stands for itself.
    const int members = isDepartment(top) ? top.model()->rowCount(top) : 0;
    return members > 0 ? top.model()->index(last ? members - 1 : 0, 0, top) : top;
}

} // namespace

// The count is taken as given and must already include the fixed keys, since nothing here adds
// them to it. The picked set starts as a copy of the fixed set, so m_fixedSet has to stay declared
// before m_pickedSet.
addMemberDlg::addMemberDlg(int limit, int count, const QStringList &fixedKeys, bool emitOk, bool selfSelectable,
                           QWidget *parent, DataManager &directory)
    : QDialog(parent)
    , m_limit(limit)
    , m_count(count)
    , m_emitOk(emitOk)
    , m_selfSelectable(selfSelectable)
    , m_fixedKeys(fixedKeys)
    , m_fixedSet(fixedKeys.cbegin(), fixedKeys.cend())
    , m_pickedSet(m_fixedSet)
    , m_directory(directory)
{
    // Fixed keys lead the selected list, while m_newKeys starts empty and receives only what is
    // picked from here on.
    m_selectedKeys = fixedKeys;
    OrganizationManager *org = m_directory.organizationManager();
    ContactsManager *contacts = m_directory.contactsManager();

    m_okButton = new QPushButton(tr("OK"), this);
    m_cancelButton = new QPushButton(tr("Cancel"), this);
    m_counter = new QLabel(this);
    m_counter->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    // The search box has to exist before the source views: they use it as focus proxy, and filling
    // the combo box calls onComboCurrent(), which reads its text.
    buildSearch();

    m_stack = new QStackedWidget(this);
    m_stack->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_combo = new QComboBox(this);
    nameComboBox(m_combo, tr("Choose from"));
    connect(m_combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &addMemberDlg::onComboCurrent);

    buildSourceViews(org, contacts);

    buildPicks();

    // With emitOk the button only sends sgnOk() and the dialog stays open, leaving it to the
    // receiver to close it. Otherwise OK accepts the dialog directly.
    if (m_emitOk)
        connect(m_okButton, &QPushButton::released, this, &addMemberDlg::sgnOk);
    else
        connect(m_okButton, &QPushButton::released, this, &QDialog::accept);
    connect(m_cancelButton, &QPushButton::released, this, &QDialog::reject);

    buildLayout();

    rebuild(QString());
    if (!m_fixedKeys.isEmpty())
        initSelectListView();
    updateCounter();
    // Focus starts on Cancel because focus in the search box would make eventFilter() switch the
    // stack to the result page.
    m_cancelButton->setFocus();
    resize(520, 440);
}

addMemberDlg::~addMemberDlg() = default;

void addMemberDlg::buildSearch()
{
    m_search = new SearchLineEdit(this);
    m_search->setPromptText(tr("Search user"));
    m_search->setFrame(false);
    m_search->setStyleSheet(QStringLiteral("background-color: rgb(217,217, 217)"));
    // The filter lets eventFilter() see focus entering and leaving the box, which decides whether
    // results or a source page is shown.
    m_search->installEventFilter(this);
    // Only while typing: the source trees keep their own arrow keys.
    auto *up = new QAction(m_search);
    up->setShortcut(QKeySequence(Qt::Key_Up));
    up->setShortcutContext(Qt::WidgetShortcut);
    auto *down = new QAction(m_search);
    down->setShortcut(QKeySequence(Qt::Key_Down));
    down->setShortcutContext(Qt::WidgetShortcut);
    m_search->addAction(up);
    m_search->addAction(down);
    connect(up, &QAction::triggered, this, &addMemberDlg::onKeyUp);
    connect(down, &QAction::triggered, this, &addMemberDlg::onKeyDown);
    connect(m_search, &QLineEdit::textChanged, this, &addMemberDlg::search);
}

void addMemberDlg::buildSourceViews(OrganizationManager *org, ContactsManager *contacts)
{
    // Search results.
    m_resultModel = new searchModel(m_directory, this);
    m_resultView = new AddUsersOrgTreeView(m_stack);
    m_resultView->setHeaderHidden(true);
    hideFocusRect(m_resultView);
    m_resultView->setRootIsDecorated(false);
    m_resultView->setExpandsOnDoubleClick(false);
    m_resultView->setIndentation(0);
    m_resultView->setModel(m_resultModel);
    // A click into the results leaves the focus in the search box, so the arrow shortcuts, which
    // work only while that box has focus, keep moving through the rows.
    m_resultView->setFocusProxy(m_search);
    delegateFor(m_resultView)->setDepartmentIcon(true);
    connect(m_resultView, &AddUsersOrgTreeView::sgnPersonItemClicked, this, &addMemberDlg::onItemClicked);
    m_stack->addWidget(m_resultView);

    // The organisation.
    m_orgView = new AddUsersOrgTreeView(m_stack);
    // Without an organisation the view stays empty but is still added below, because Page values
    // are used directly as stack indexes.
    if (org) {
        auto *proxy = new organizationProxyModel(m_orgView);
        proxy->setIconState(organizationProxyModel::AllSmall);
        proxy->setSourceModel(org->model());
        proxy->setSortRole(Qt::DecorationRole);
        proxy->setSortCaseSensitivity(Qt::CaseSensitive);
        proxy->setDynamicSortFilter(true);
        proxy->sort(0, Qt::AscendingOrder);
        m_orgView->setModel(proxy);
        // The company alone at the top: its departments and people show instead.
        if (proxy->rowCount() == 1)
            m_orgView->setRootIndex(proxy->index(0, 0));
    }
    m_orgView->setIconSize(QSize(20, 20));
    m_orgView->setHeaderHidden(true);
    hideFocusRect(m_orgView);
    m_orgView->setSelectionMode(QAbstractItemView::SingleSelection);
    delegateFor(m_orgView);
    connect(m_orgView, &AddUsersOrgTreeView::sgnPersonItemClicked, this, &addMemberDlg::onItemClicked);
    connect(m_orgView, &AddUsersOrgTreeView::sgnAddDepItemClicked, this, &addMemberDlg::onItemClicked);
    m_stack->addWidget(m_orgView);

    // The contacts.
    m_friendsView = smallRowsView(contacts ? contacts->model() : nullptr, m_stack);
    delegateFor(m_friendsView);
    connect(m_friendsView, &AddUsersOrgTreeView::sgnPersonItemClicked, this, &addMemberDlg::onItemClicked);
    connect(m_friendsView, &AddUsersOrgTreeView::sgnAddDepItemClicked, this, &addMemberDlg::onItemClicked);
    m_stack->addWidget(m_friendsView);

    // The pages must be in the stack before this: the first item added to an empty combo box
    // becomes current, and onComboCurrent() then switches the stack to the organisation page.
    m_combo->addItem(tr("Organization"), int(OrganizationPage));
    m_combo->addItem(tr("My friends"), int(FriendsPage));
}

void addMemberDlg::buildPicks()
{
    // The picks.
    m_pickedModel = new searchModel(m_directory, this);
    m_selectionView = new AddUsersOrgListView(this);
    m_selectionView->setModel(m_pickedModel);
    hideFocusRect(m_selectionView);
    m_selectionView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // This delegate learns the fixed keys so it can leave out their remove marks. The refusal
    // itself does not depend on the drawing; toggle() makes it from m_fixedSet.
    auto *picked = new AddGroupFromOrgDelegate(m_selectionView);
    picked->setSelfAddable(m_selfSelectable);
    picked->setDepartmentIcon(true);
    picked->setRemoveMode(true);
    picked->setFixedKeys(m_fixedKeys);
    picked->setOwnId(ownId());
    m_selectionView->setItemDelegate(picked);
    connect(m_selectionView, &AddUsersOrgListView::sgnItemClicked, this, &addMemberDlg::onItemClicked);
}

void addMemberDlg::buildLayout()
{
    auto *left = new QVBoxLayout;
    left->setSpacing(4);
    left->addWidget(m_combo);
    left->addWidget(m_search);
    left->addWidget(m_stack);
    auto *right = new QVBoxLayout;
    right->setSpacing(6);
    right->addWidget(m_counter);
    right->addWidget(m_selectionView);
    auto *columns = new QHBoxLayout;
    columns->setSpacing(3);
    columns->addLayout(left);
    columns->addLayout(right);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    buttons->addStretch();
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);
    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(6, 6, 6, 6);
    m_outer->setSpacing(5);
    m_outer->addLayout(columns);
    m_outer->addLayout(buttons);
}

// The view is made the delegate's parent because setItemDelegate() does not take ownership. Each
// view gets a delegate of its own, so options set for one do not reach another.
AddGroupFromOrgDelegate *addMemberDlg::delegateFor(AddUsersOrgTreeView *view)
{
    auto *delegate = new AddGroupFromOrgDelegate(view);
    delegate->setSelfAddable(m_selfSelectable);
    delegate->setOwnId(ownId());
    view->setItemDelegate(delegate);
    return delegate;
}

QString addMemberDlg::ownId() const
{
    return m_directory.ownUserId();
}

void addMemberDlg::showGroup(QAbstractItemModel *groups)
{
    // The page is built once; a later call returns here and its model is ignored.
    if (m_groupsView)
        return;
    m_groupsView = smallRowsView(groups, m_stack);
    auto *delegate = new AddGroupFromOrgDelegate(m_groupsView);
    delegate->setOwnId(ownId());
    m_groupsView->setItemDelegate(delegate);
    // The view has no model when groups was null, and the page is then added empty.
    if (QAbstractItemModel *model = m_groupsView->model()) {
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex folder = model->index(row, 0);
            if (model->hasChildren(folder))
                m_groupsView->expand(folder);
        }
    }
    // This must be the fourth widget in the stack, after the three from buildSourceViews(), to
    // match GroupsPage.
    m_stack->addWidget(m_groupsView);
    m_showGroups = true;
    m_combo->addItem(tr("Groups"), int(GroupsPage));
    // Only the person signal is connected, which group rows send as well. A folder of groups
    // therefore cannot be picked as a whole.
    connect(m_groupsView, &AddUsersOrgTreeView::sgnPersonItemClicked, this, &addMemberDlg::onItemClicked);
    // The recent entries were read in the constructor with m_showGroups still false, so they are
    // read again now that groups may be listed.
    rebuild(QString());
}

QString addMemberDlg::counterText() const
{
    return tr("Contacts selected %1/%2").arg(QString::number(m_count), QString::number(m_limit));
}

void addMemberDlg::updateCounter()
{
    m_counter->setText(counterText());
}

void addMemberDlg::onComboCurrent(int i)
{
    // The page number travels as item data, so it need not equal the item's position: the first
    // item, index 0, leads to page 1.
    const QVariant page = m_combo->itemData(i);
    if (!page.isValid())
        return;
    // A search typed for one source does not stand over another source's
    // unfiltered list.
    if (!m_search->text().isEmpty())
        m_search->clear();
    // The page is set after the clearing above, which itself runs search() and refills the result
    // model with recent entries.
    m_stack->setCurrentIndex(page.toInt());
}

bool addMemberDlg::eventFilter(QObject *watched, QEvent *event)
{
    // Entering the box shows the results, at first the recent entries. Leaving it empty returns to
    // the combo box's page, while leaving it with text keeps the matches in view. The event is
    // only observed and still goes on to the box.
    if (watched == m_search) {
        if (event->type() == QEvent::FocusIn)
            m_stack->setCurrentIndex(ResultPage);
        else if (event->type() == QEvent::FocusOut && m_search->text().isEmpty())
            onComboCurrent(m_combo->currentIndex());
    }
    return QDialog::eventFilter(watched, event);
}

// Source pages and the list of picks both arrive here, so a press on a picked row unpicks it
// wherever the row is shown.
void addMemberDlg::onItemClicked(const QModelIndex &index)
{
    toggle(index.data(NodeTypeRole).toInt(), index.data(IdRole).toString());
}

bool addMemberDlg::pick(const QString &key)
{
    // Checked first because toggleKey() would unpick a key that is already picked. A department
    // that was split into persons is not in the set under its own key, so picking it again goes on
    // to look for members not yet picked.
    if (m_pickedSet.contains(key) || m_fixedSet.contains(key))
        return false;
    return toggleKey(key) == Outcome::Picked;
}

bool addMemberDlg::unpick(const QString &key)
{
    // The mirror of pick(): a key that is not picked would be picked by toggleKey(). The second
    // test is needed because m_pickedSet holds the fixed keys too.
    if (!m_pickedSet.contains(key) || m_fixedSet.contains(key))
        return false;
    return toggleKey(key) == Outcome::Unpicked;
}

addMemberDlg::Outcome addMemberDlg::toggleKey(const QString &key)
{
    if (key.startsWith(PersonKey))
        return toggle(BaseNode::Person, key.mid(PersonKey.size()));
    if (key.startsWith(GroupKey))
        return toggle(BaseNode::Group, key.mid(GroupKey.size()));
    if (key.startsWith(DepKey))
        return toggle(BaseNode::Department, key.mid(DepKey.size()));
    return Outcome::Ignored;
}

addMemberDlg::Outcome addMemberDlg::toggle(int kind, const QString &id)
{
    // An empty id passes only for a department, where the contacts are asked below whether they
    // have such a folder.
    if (id.isEmpty() && kind != BaseNode::Department)
        return Outcome::Ignored;
    OrganizationManager *org = m_directory.organizationManager();
    ContactsManager *contacts = m_directory.contactsManager();
    GroupRegistry *groups = m_directory.groups();

    QString key;
    int weight = 1;
    bool organisationDepartment = false;
    switch (kind) {
    case BaseNode::Department:
        key = DepKey + id;
        // The organisation is asked first, so an id known to both sides counts as its department.
        // The weight is the department's whole head count, and the flag later selects how it is
        // added.
        if (org && !id.isEmpty() && org->departmentNode(id)) {
            weight = org->getDepPersonCount(id);
            organisationDepartment = true;
        } else if (contacts && contacts->hasFolder(id)) {
            weight = contacts->getContactDepPersonNum(id);
        } else {
            return Outcome::Ignored;
        }
        break;
    case BaseNode::Person:
        // The own account is refused here as well as in the delegate's drawing, since pick() and
        // presses outside the mark reach this point too.
        if (!m_selfSelectable && id == ownId())
            return Outcome::Ignored;
        key = PersonKey + id;
        break;
    case BaseNode::Group:
        key = GroupKey + id;
        break;
    default:
        return Outcome::Ignored;
    }

    // Has to come before the test for picked keys: fixed keys are in that set as well and would
    // otherwise be unpicked.
    if (m_fixedSet.contains(key))
        return Outcome::Fixed;
    // Unpicking comes before the limit test, so it still works when the dialog is full.
    if (m_pickedSet.contains(key)) {
        unpickKey(key, kind, id, weight);
        updateCounter();
        return Outcome::Unpicked;
    }
    // Filling the limit exactly is allowed: with 47 of 50 picked, a department of 3 passes, while
    // with 48 it is refused as a whole and nothing is added.
    if (m_count + weight > m_limit) {
        // With the dialog as context object, the timer's call is dropped if the dialog is
        // destroyed first.
        QTimer::singleShot(TipDelayMsecs, this, &addMemberDlg::showTipWnd);
        return Outcome::OverLimit;
    }

    Outcome outcome = Outcome::Picked;
    switch (kind) {
    case BaseNode::Person:
        m_pickedModel->addPerson(new PersonNode(id, m_pickedModel));
        appendKey(key);
        ++m_count;
        break;
    case BaseNode::Group:
        // A group that the registry does not know, or a missing registry, leaves model, keys and
        // count untouched, and pick() then returns false.
        if (GroupData *group = groups ? groups->groupData(id) : nullptr) {
            m_pickedModel->addPerson(new GroupNode(group->kind(), group->name(), id, m_pickedModel, groups));
            appendKey(key);
            ++m_count;
        } else {
            outcome = Outcome::NothingNew;
        }
        break;
    default:
        // Kept whole, a department is one row and one key but counts with all its members: one of
        // 12 raises the count by 12.
        if (organisationDepartment && m_wholeDepartments) {
            m_pickedModel->addDepartment(new search_DepNode(org->departmentNode(id)->name(), id, m_pickedModel));
            appendKey(key);
            m_count += weight;
        } else {
            // Otherwise the members become separate person picks, as they do for every contacts
            // folder. Only the persons really added are counted, so a department of 5 with 2
            // already picked adds 3.
            const int added = organisationDepartment ? pickPersons(org->getDepPersonList(id), !m_selfSelectable)
                                                     : pickPersons(contacts->members(id), false);
            m_count += added;
            if (added == 0)
                outcome = Outcome::NothingNew;
        }
        break;
    }
    updateCounter();
    return outcome;
}

// Keys are recorded while the ids are read, and the rows are created together afterwards.
int addMemberDlg::pickPersons(const QStringList &ids, bool skipOwn)
{
    const QString own = ownId();
    QStringList fresh;
    for (const QString &id : ids) {
        if (id.isEmpty() || (skipOwn && id == own))
            continue;
        const QString key = PersonKey + id;
        // Since appendKey() fills this set during the loop, an id listed twice is also caught
        // here: a, a, b gives two rows.
        if (m_pickedSet.contains(key))
            continue;
        appendKey(key);
        fresh.append(id);
    }
    const QVector<PersonNode *> nodes = PersonNode::createMany(fresh, m_pickedModel);
    if (nodes.isEmpty())
        return 0;
    // One reset for the lot: a row insertion each would relayout the list
    // thousands of times.
    m_pickedModel->velBeginResetModel();
    // The nodes go straight to the root, past the model's own addPerson(), so this loop must stay
    // between the begin and end of the reset.
    for (PersonNode *node : qAsConst(nodes))
        m_pickedModel->root()->addPerson(node);
    m_pickedModel->velEndResetModel();
    return nodes.size();
}

// Both lists and the set change together here and in unpickKey(). The lists keep the order of
// picking, and the set answers whether a key is picked without a walk through them.
void addMemberDlg::appendKey(const QString &key)
{
    m_newKeys.append(key);
    m_selectedKeys.append(key);
    m_pickedSet.insert(key);
}

// The caller has already made sure that the key is picked and not fixed, and passes the weight to
// take off the count.
void addMemberDlg::unpickKey(const QString &key, int kind, const QString &id, int weight)
{
    DepNode *root = m_pickedModel->root();
    if (kind == BaseNode::Department) {
        const QVector<DepNode *> &departments = root->departments();
        for (int i = 0; i < departments.size(); ++i) {
            if (static_cast<const search_DepNode *>(departments.at(i))->id() == id) {
                m_pickedModel->removeDepartment(i);
                break;
            }
        }
    } else {
        const QVector<BaseNode *> &rows = root->persons();
        for (int i = 0; i < rows.size(); ++i) {
            const BaseNode *node = rows.at(i);
            // Persons and groups share one list, so the type must match before the cast below, and
            // a group with the same id as a person is passed over.
            if (node->nodeType() != kind)
                continue;
            const QString rowId = kind == BaseNode::Person ? static_cast<const PersonNode *>(node)->id()
                                                           : static_cast<const GroupNode *>(node)->id();
            if (rowId == id) {
                // Later rows move up by one after the removal, so the loop ends here. One match is
                // enough because a key is picked only once.
                m_pickedModel->removePerson(i);
                break;
            }
        }
    }
    m_newKeys.removeOne(key);
    m_selectedKeys.removeOne(key);
    m_pickedSet.remove(key);
    m_count -= weight;
}

// Shows rows for the preselected people and organisation departments. It leaves keys and count
// alone, as the constructor has set both.
void addMemberDlg::initSelectListView()
{
    OrganizationManager *org = m_directory.organizationManager();
    for (const QString &key : qAsConst(m_fixedKeys)) {
        if (key.startsWith(PersonKey)) {
            m_pickedModel->addPerson(new PersonNode(key.mid(PersonKey.size()), m_pickedModel));
        } else if (key.startsWith(DepKey) && org) {
            const QString id = key.mid(DepKey.size());
            if (const OrgDepNode *department = org->departmentNode(id))
                m_pickedModel->addDepartment(new search_DepNode(department->name(), id, m_pickedModel));
        }
    }
}

void addMemberDlg::search(const QString &text)
{
    clear();
    rebuild(text);
    m_search->setButtonShow(!text.isEmpty());
}

void addMemberDlg::clear()
{
    m_resultModel->velBeginResetModel();
    m_resultModel->root()->clear();
    m_resultModel->velEndResetModel();
}

void addMemberDlg::rebuild(const QString &text)
{
    m_resultModel->velBeginResetModel();
    DepNode *root = m_resultModel->root();
    root->clear();
    // The database pointer is dereferenced, and the constructor already calls rebuild(), so the
    // directory needs an open user database before the dialog is created.
    const PickerSearchStore store(*m_directory.userDatabase());
    if (!text.isEmpty()) {
        for (const QString &id : store.findPersons(text))
            root->addPerson(new PersonNode(id, m_resultModel));
    } else {
        GroupRegistry *groups = m_directory.groups();
        for (const PickerSearchStore::RecentEntry &entry : store.recentEntries(m_showGroups)) {
            if (entry.id.isEmpty())
                continue;
            if (entry.type == BaseNode::Person) {
                root->addPerson(new PersonNode(entry.id, m_resultModel));
            } else if (entry.type == BaseNode::Group && groups) {
                // A recent group that the registry no longer knows is left out, since its kind and
                // name come from there.
                if (const GroupData *group = groups->groupData(entry.id))
                    root->addPerson(new GroupNode(group->kind(), group->name(), entry.id, m_resultModel, groups));
            }
        }
    }
    m_resultModel->velEndResetModel();
    // A model reset collapses the tree, so expanding has to follow the end of the reset.
    m_resultView->expandAll();
}

void addMemberDlg::showTipWnd()
{
    QBaseMessageBox::tell(this, tr("Beyond the limit number(%1), please try again.").arg(m_limit),
                          QBaseMessageBox::warn);
}

// Moves the current row only and picks nothing. With two departments of 2 and 3 members, repeated
// presses visit rows 0 and 1 of the first, then 0 to 2 of the second, and stop there without
// wrapping round.
void addMemberDlg::onKeyDown()
{
    const int tops = m_resultModel->rowCount();
    if (tops == 0)
        return;
    const QModelIndex current = m_resultView->currentIndex();
    QModelIndex next;
    if (!current.isValid()) {
        next = standIn(m_resultModel->index(0, 0), false);
    } else if (!current.parent().isValid()) {
        if (isDepartment(current))
            next = m_resultModel->index(0, 0, current);
        else if (current.row() + 1 < tops)
            next = m_resultModel->index(current.row() + 1, 0);
    } else {
        // Inside a department the walk goes to the next member, and after the last one to the next
        // top row or the member standing in for it.
        const QModelIndex department = current.parent();
        if (current.row() + 1 < m_resultModel->rowCount(department))
            next = m_resultModel->index(current.row() + 1, 0, department);
        else if (department.row() + 1 < tops)
            next = standIn(m_resultModel->index(department.row() + 1, 0), false);
    }
    if (next.isValid())
        m_resultView->setCurrentIndex(next);
}

// The walk of onKeyDown() in reverse: with no current row it starts at the very end, and it enters
// a department from below, at its last member.
void addMemberDlg::onKeyUp()
{
    const int tops = m_resultModel->rowCount();
    if (tops == 0)
        return;
    const QModelIndex current = m_resultView->currentIndex();
    QModelIndex next;
    if (!current.isValid()) {
        next = standIn(m_resultModel->index(tops - 1, 0), true);
    } else if (!current.parent().isValid()) {
        if (current.row() == 0)
            return;
        const QModelIndex previous = m_resultModel->index(current.row() - 1, 0);
        next = isDepartment(current) ? standIn(previous, true) : previous;
    } else if (current.row() > 0) {
        next = m_resultModel->index(current.row() - 1, 0, current.parent());
    } else if (current.parent().row() > 0) {
        // From a first member the walk skips the department's own row and goes to the end of the
        // top row before it. In the first department nothing is set and the current row stays.
        next = standIn(m_resultModel->index(current.parent().row() - 1, 0), true);
    }
    if (next.isValid())
        m_resultView->setCurrentIndex(next);
}
