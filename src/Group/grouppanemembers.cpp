#include "grouppanemembers.h"

#include "Tool/creategroupdialog.h"
#include "grouplistmodelfortable.h"
#include "grouplistnodefortable.h"
#include "groupmemberlistdelegatefortable.h"
#include "View/groupproxymodel.h"
#include "Data/datamanager.h"
#include "Data/depnode.h"
#include "Data/groupdata.h"
#include "Data/organizationmanager.h"
#include "Data/persondata.h"
#include "Data/personnode.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QSet>
#include <QTableView>

GroupPaneMembers::GroupPaneMembers(QTableView *view, DataManager &directory, QObject *parent)
    : QObject(parent)
    , m_directory(directory)
    , m_view(view)
    , m_viewport(view->viewport())
    , m_model(new GroupListModelForTable(this))
    , m_proxy(new groupProxyModel(this))
    , m_rows(new ListedRows(this))
{
    connect(m_rows, &ListedRows::slice, this, &GroupPaneMembers::addListedRows);
    m_proxy->setSourceModel(m_model);
    m_proxy->setSortRole(StateRole);
    m_proxy->setSortCaseSensitivity(Qt::CaseSensitive);
    m_proxy->setDynamicSortFilter(true);
    m_proxy->sort(0, Qt::AscendingOrder);
    view->setModel(m_proxy);
    view->setFocusPolicy(Qt::StrongFocus);
    view->setItemDelegate(new GroupMemberListDelegateForTable(view));
    view->setFrameShape(QFrame::NoFrame);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Not a spreadsheet: Tab enters and leaves it, arrows move from member
    // to member, and the member at hand is drawn and scrolled to.
    view->setTabKeyNavigation(false);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setAccessibleName(tr("Members"));
    view->installEventFilter(this);
    view->setShowGrid(false);
    view->setWordWrap(false);
    view->horizontalHeader()->hide();
    // The style's least section width would widen the badge column.
    view->horizontalHeader()->setMinimumSectionSize(BadgeColumnWidth);
    view->verticalHeader()->hide();
    m_viewport->installEventFilter(this);
    fitColumns();
}

void GroupPaneMembers::setHeadings(QWidget *row)
{
    if (m_headingRow)
        m_headingRow->removeEventFilter(this);
    m_headingRow = row;
    m_headings = row ? row->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly) : QList<QLabel *>();
    if (row)
        row->installEventFilter(this);
    fitColumns();
}

bool GroupPaneMembers::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == m_view && type == QEvent::KeyPress) {
        // Escape steps back out of the table and Ctrl+Tab passes on, as
        // they do from a text box: no key keeps the focus inside.
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool back = key->key() == Qt::Key_Escape || key->key() == Qt::Key_Backtab
                          || (key->modifiers() & Qt::ShiftModifier);
        if (key->key() == Qt::Key_Escape
            || ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
                && (key->modifiers() & Qt::ControlModifier))) {
            QKeyEvent tab(QEvent::KeyPress, back ? Qt::Key_Backtab : Qt::Key_Tab,
                          back ? Qt::ShiftModifier : Qt::NoModifier);
            QCoreApplication::sendEvent(m_view, &tab);
            return true;
        }
    }
    if ((watched == m_viewport || watched == m_headingRow)
        && (type == QEvent::Resize || type == QEvent::Move || type == QEvent::Show))
        fitColumns();
    return QObject::eventFilter(watched, event);
}

void GroupPaneMembers::fitColumns()
{
    // The text columns share what the badge leaves, the last one taking
    // the odd pixels, so the table is as wide as the pane gives it.
    const int texts = GroupListModelForTable::ColumnCount - 1;
    const int room = qMax(0, m_view->viewport()->width() - BadgeColumnWidth);
    m_view->setColumnWidth(GroupListModelForTable::BadgeColumn, BadgeColumnWidth);
    for (int i = 0; i < texts; ++i)
        m_view->setColumnWidth(i + 1, i + 1 < texts ? room / texts : room - (texts - 1) * (room / texts));
    if (!m_headingRow)
        return;
    // Each heading over its column's text, wherever the view's viewport starts.
    const int origin = m_view->viewport()->mapTo(m_view->window(), QPoint(0, 0)).x()
                       - m_headingRow->mapTo(m_view->window(), QPoint(0, 0)).x();
    for (int i = 0; i < m_headings.size() && i < texts; ++i) {
        const int column = i + 1;
        m_headings.at(i)->setGeometry(origin + m_view->columnViewportPosition(column), 0,
                                      qMax(0, m_view->columnWidth(column) - GroupMemberListDelegateForTable::ColumnGap),
                                      m_headingRow->height());
    }
}

GroupListNodeFortable *GroupPaneMembers::makeRow(const QString &id, const QString &name, const QString &card)
{
    // A member the directory does not know is asked for now; department
    // and title wait until the row is drawn.
    m_directory.getPersonData(id);
    return new GroupListNodeFortable(id, name, card, m_model, m_directory);
}

int GroupPaneMembers::populate(const QString &memberListXml, const GroupData *record, const QString &ownId)
{
    QList<ListedMember> members;
    MemberList::read(memberListXml, &members);
    return populate(members, record, ownId);
}

int GroupPaneMembers::populate(const QList<ListedMember> &members, const GroupData *record, const QString &ownId)
{
    m_members.clear();
    m_model->velBeginResetModel();
    m_model->root()->clear();
    m_model->velEndResetModel();
    m_listedRoles = record != nullptr;
    m_listedOwner = record ? record->ownerId() : QString();
    // Known at once, while the rows come a few per turn.
    int ownRole = -1;
    for (const ListedMember &listed : members) {
        if (!listed.id.isEmpty() && listed.id.compare(ownId, Qt::CaseInsensitive) == 0) {
            if (m_listedRoles && listed.id.compare(m_listedOwner, Qt::CaseInsensitive) == 0)
                ownRole = MemberRole::Owner;
            else if (m_listedRoles && listed.role == MemberRole::Admin)
                ownRole = MemberRole::Admin;
            else
                ownRole = MemberRole::Member;
            break;
        }
    }
    m_rows->start(members);
    return ownRole;
}

void GroupPaneMembers::addListedRows(int from, int to)
{
    // Members the list names come from one read of the person table and
    // are not asked for one by one; one shown by the person's name is
    // looked up as before.
    QStringList named;
    for (int i = from; i < to; ++i) {
        const ListedMember &listed = m_rows->at(i);
        if (!listed.id.isEmpty() && !listed.card.isEmpty() && !m_directory.findPersonData(listed.id))
            named.append(listed.id);
    }
    const auto held = PersonNode::holdMany(named, m_directory);
    QVector<BaseNode *> rows;
    for (int i = from; i < to; ++i) {
        const ListedMember &listed = m_rows->at(i);
        const QString &id = listed.id;
        if (id.isEmpty() || m_members.contains(id) || m_rows->skips(id))
            continue;
        const QString personName = m_directory.getPersonData(id)->name();
        const QString card = listed.card.isEmpty() ? personName : listed.card;
        const QString name = personName.isEmpty() ? card : personName;
        int role = MemberRole::Member;
        if (m_listedRoles && id.compare(m_listedOwner, Qt::CaseInsensitive) == 0)
            role = MemberRole::Owner;
        else if (m_listedRoles && listed.role == MemberRole::Admin)
            role = MemberRole::Admin;
        GroupListNodeFortable *row = makeRow(id, name, card);
        row->setRole(role);
        rows.append(row);
        m_members.insert(id, card);
    }
    m_model->addPersons(rows);
}

void GroupPaneMembers::addItems(const QStringList &entries)
{
    QVector<BaseNode *> rows;
    for (const QString &entry : entries) {
        const QString id = entry.section(QLatin1Char(';'), 0, 0).toUpper();
        const QString name = entry.section(QLatin1Char(';'), -1);
        // The confirmation of an invitation and the event of the same
        // invitation both bring it.
        if (id.isEmpty() || m_members.contains(id))
            continue;
        rows.append(makeRow(id, name, name));
        m_members.insert(id, name);
    }
    // One insertion: the table lays itself out once for all of them.
    m_model->addPersons(rows);
}

void GroupPaneMembers::removePerson(const QStringList &userIds)
{
    QSet<QString> ids;
    for (const QString &userId : userIds) {
        const QString id = userId.toUpper();
        // A member who left does not come back with the rows still to be made.
        m_rows->noteLeft(id);
        if (m_members.remove(id))
            ids.insert(id);
    }
    if (ids.isEmpty())
        return;
    // One pass over the rows, the first row of each id.
    QSet<const BaseNode *> gone;
    for (BaseNode *row : m_model->root()->persons()) {
        const auto *member = static_cast<const PersonNode *>(row);
        if (ids.remove(member->id().toUpper()))
            gone.insert(row);
    }
    m_model->removePersons(gone);
}

void GroupPaneMembers::clear()
{
    m_rows->stop();
    m_members.clear();
    m_model->velBeginResetModel();
    m_model->root()->clear();
    m_model->velEndResetModel();
}

QStringList GroupPaneMembers::memberKeys() const
{
    QStringList keys;
    for (auto it = m_members.constBegin(); it != m_members.constEnd(); ++it)
        keys << QStringLiteral("Person@") + it.key();
    return keys;
}

QStringList GroupPaneMembers::inviteEntries(const QStringList &pickedKeys) const
{
    QStringList ids;
    const QStringList entries = createMemberEntries(m_directory, *m_directory.organizationManager(), pickedKeys, &ids)
                                    .split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QStringList kept;
    QSet<QString> seen;
    for (int i = 0; i < entries.size() && i < ids.size(); ++i) {
        const QString id = ids.at(i).toUpper();
        if (contains(id) || seen.contains(id))
            continue;
        seen.insert(id);
        kept << entries.at(i);
    }
    return kept;
}

QStringList GroupPaneMembers::memberNames() const
{
    QStringList names;
    for (int row = 0; row < m_model->rowCount(); ++row)
        names << m_model->index(row, 0).data(Qt::DisplayRole).toString();
    return names;
}
