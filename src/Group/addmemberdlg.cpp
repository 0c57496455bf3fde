/*
 * Runs a two-column picker: a search fills the result tree on the left, and clicks move keys in
 * and out of the list on the right. Typing goes through search() to rebuild(), while a click on a
 * result is turned into a key that unpick() or pick() applies. Those two keep m_newKeys,
 * m_selectedKeys, m_count and the visible list in step, so a change to one of them belongs with
 * the others. Fixed keys are in m_selectedKeys from the start but not in m_newKeys.
 */
#include "addmemberdlg.h"

#include "Data/datamanager.h"
#include "Data/groupdata.h"
#include "Data/persondata.h"
#include "Group/groupmanager.h"
#include "Tool/searchlineedit.h"
#include "Workstation/searchdepnode.h"
#include "Workstation/searchmanager.h"
#include "Workstation/searchmodel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

const QString PersonKey = QStringLiteral("Person@");
const QString GroupKey = QStringLiteral("Group@");

QString ownId()
{
    DataManager *manager = DataManager::instance();
    return manager ? manager->ownUserId() : QString();
}

} // namespace

// The count is taken as given and the fixed keys do not raise it, so they count only if the caller
// included them: limit 200, count 1 and one fixed key start at 1/200.
addMemberDlg::addMemberDlg(int limit, int count, const QStringList &fixedKeys, bool emitOk,
                           bool selfSelectable, QWidget *parent)
    : QDialog(parent)
    , m_limit(limit)
    , m_count(count)
    , m_emitOk(emitOk)
    , m_selfSelectable(selfSelectable)
    , m_fixedKeys(fixedKeys)
{
    m_selectedKeys = fixedKeys;

    m_search = new SearchLineEdit(this);
    m_search->m_promptText = tr("Search user");
    m_resultModel = new searchModel(this);
    m_resultView = new QTreeView(this);
    m_resultView->setHeaderHidden(true);
    m_resultView->setRootIsDecorated(false);
    m_resultView->setIndentation(0);
    m_resultView->setExpandsOnDoubleClick(false);
    m_resultView->setModel(m_resultModel);
    connect(m_resultView, &QTreeView::clicked, this, &addMemberDlg::onItemClicked);
    connect(m_search, &QLineEdit::textChanged, this, &addMemberDlg::search);

    m_counter = new QLabel(this);
    m_pickedList = new QListWidget(this);
    // unpick() deletes the clicked item, so the key is read out first and the item must not be
    // used afterwards.
    connect(m_pickedList, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        unpick(item->data(Qt::UserRole).toString());
    });

    m_okButton = new QPushButton(tr("OK"), this);
    m_cancelButton = new QPushButton(tr("Cancel"), this);
    // With m_emitOk the window stays open after OK and whoever handles sgnOk decides what follows;
    // otherwise OK ends the dialog as accepted.
    if (m_emitOk)
        connect(m_okButton, &QPushButton::released, this, &addMemberDlg::sgnOk);
    else
        connect(m_okButton, &QPushButton::released, this, &QDialog::accept);
    connect(m_cancelButton, &QPushButton::released, this, &QDialog::reject);

    auto *left = new QVBoxLayout;
    left->setSpacing(4);
    left->addWidget(m_search);
    left->addWidget(m_resultView);
    auto *right = new QVBoxLayout;
    right->setSpacing(6);
    right->addWidget(m_counter);
    right->addWidget(m_pickedList);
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

    // These rows bypass pick(), which would refuse keys already in m_selectedKeys.
    for (const QString &key : fixedKeys) {
        auto *item = new QListWidgetItem(keyName(key), m_pickedList);
        item->setData(Qt::UserRole, key);
        item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
    }
    rebuild(QString());
    updateCounter();
    m_cancelButton->setFocus();
    resize(520, 440);
}

addMemberDlg::~addMemberDlg() = default;

void addMemberDlg::showGroup()
{
    // Nothing clears this flag again. The current text is searched once more because the
    // constructor's rebuild() ran without groups.
    m_showGroups = true;
    rebuild(m_search->text());
}

QString addMemberDlg::counterText() const
{
    return tr("Contacts selected %1/%2").arg(m_count).arg(m_limit);
}

void addMemberDlg::updateCounter()
{
    m_counter->setText(counterText());
}

// Falls back to the bare id when the person or group is not found, or the person has no name. A
// key of another kind, or any key without a DataManager, is returned whole.
QString addMemberDlg::keyName(const QString &key) const
{
    DataManager *manager = DataManager::instance();
    if (key.startsWith(PersonKey) && manager) {
        const QString id = key.mid(PersonKey.size());
        const PersonData *person = manager->findPersonData(id);
        return person && !person->name().isEmpty() ? person->name() : id;
    }
    if (key.startsWith(GroupKey) && manager && manager->groupManager()) {
        const QString id = key.mid(GroupKey.size());
        const GroupData *group = manager->groupManager()->groupData(id);
        return group ? group->name() : id;
    }
    return key;
}

bool addMemberDlg::pick(const QString &key)
{
    // A key already present is refused before anything changes, which keeps each key at one list
    // row and one count. At limit 3 and count 3 every further key is refused.
    if (m_selectedKeys.contains(key) || m_count >= m_limit)
        return false;
    if (!m_selfSelectable && key == PersonKey + ownId())
        return false;
    m_newKeys.append(key);
    m_selectedKeys.append(key);
    ++m_count;
    auto *item = new QListWidgetItem(keyName(key), m_pickedList);
    item->setData(Qt::UserRole, key);
    updateCounter();
    return true;
}

bool addMemberDlg::unpick(const QString &key)
{
    // Only keys added by pick() are in m_newKeys, so an unknown key returns false without touching
    // the count.
    if (m_fixedKeys.contains(key) || !m_newKeys.removeOne(key))
        return false;
    m_selectedKeys.removeOne(key);
    --m_count;
    for (int row = 0; row < m_pickedList->count(); ++row) {
        if (m_pickedList->item(row)->data(Qt::UserRole).toString() == key) {
            // takeItem() hands the item over to the caller, so it has to be deleted here.
            delete m_pickedList->takeItem(row);
            break;
        }
    }
    updateCounter();
    return true;
}

void addMemberDlg::onItemClicked(const QModelIndex &index)
{
    const QString id = index.data(IdRole).toString();
    if (id.isEmpty())
        return;
    QString key;
    switch (index.data(NodeTypeRole).toInt()) {
    case 2:
        key = PersonKey + id;
        break;
    case 3:
        key = GroupKey + id;
        break;
    default:
        return;
    }
    // A click toggles. For a fixed key both calls refuse, since it cannot be unpicked and is
    // already selected, so nothing changes.
    if (!unpick(key))
        pick(key);
}

void addMemberDlg::search(const QString &text)
{
    rebuild(text);
}

// The tree is cleared and refilled between the begin and end reset calls, so the view does not
// work with nodes that are already gone.
void addMemberDlg::rebuild(const QString &text)
{
    m_resultModel->velBeginResetModel();
    m_resultModel->root()->clear();
    auto *people = new search_DepNode(tr("Colleague"), QString(), m_resultModel);
    QStringList found;
    SearchManager::searchOrgPerson(text, people, found);
    // A folder joins the tree only when it has hits; an empty one is still held here alone and is
    // deleted.
    if (people->personCount() > 0)
        m_resultModel->root()->addDepartment(people);
    else
        delete people;
    if (m_showGroups) {
        auto *groups = new search_DepNode(tr("Group"), QString(), m_resultModel);
        SearchManager::searchGroup(text, groups);
        if (groups->personCount() > 0)
            m_resultModel->root()->addDepartment(groups);
        else
            delete groups;
    }
    m_resultModel->velEndResetModel();
    // A model reset loses the expanded state, so the folders are opened again after each search.
    m_resultView->expandAll();
}
