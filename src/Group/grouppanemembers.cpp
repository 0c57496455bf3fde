#include "grouppanemembers.h"

#include "Tool/creategroupdialog.h"
#include "grouplistmodelfortable.h"
#include "grouplistnodefortable.h"
#include "Group/Engine/grouplog.h"
#include "groupmemberlistdelegatefortable.h"
#include "View/groupproxymodel.h"
#include "Data/boundedxml.h"
#include "Data/datamanager.h"
#include "Data/depnode.h"
#include "Data/groupdata.h"
#include "Data/organizationmanager.h"
#include "Data/persondata.h"

#include <QDomDocument>
#include <QEvent>
#include <QHeaderView>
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
{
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
    view->setSelectionMode(QAbstractItemView::NoSelection);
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
    int ownRole = -1;
    m_members.clear();
    m_model->velBeginResetModel();
    m_model->root()->clear();
    QDomDocument document;
    if (BoundedXml::setContent(document, memberListXml, lcGroup())
        && document.documentElement().tagName() == QLatin1String("l")) {
        for (QDomElement element = document.documentElement().firstChildElement(); !element.isNull();
             element = element.nextSiblingElement()) {
            const QString id = element.attribute(QStringLiteral("s1")).toUpper();
            if (id.isEmpty())
                continue;
            const QString personName = m_directory.getPersonData(id)->name();
            QString card = element.attribute(QStringLiteral("s3"));
            if (card.isEmpty())
                card = personName;
            const QString name = personName.isEmpty() ? card : personName;
            const int listed = element.attribute(QStringLiteral("n4")).toInt();
            int role = MemberRole::Member;
            if (record && id.compare(record->ownerId(), Qt::CaseInsensitive) == 0)
                role = MemberRole::Owner;
            else if (record && listed == MemberRole::Admin)
                role = MemberRole::Admin;
            if (id.compare(ownId, Qt::CaseInsensitive) == 0)
                ownRole = role;
            GroupListNodeFortable *row = makeRow(id, name, card);
            row->setRole(role);
            m_model->root()->addPerson(row);
            m_members.insert(id, card);
        }
    }
    m_model->velEndResetModel();
    return ownRole;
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
