/*
 * Keeps a department's members in two forms, pending entries and nodes, and its counters in step
 * with both. addPersonInfo() chooses the form, loadPersons() and loadPerson() turn entries into
 * nodes through showMember(), and the other member methods look through both lists so that callers
 * need not load anything. Members are counted when they are added, so turning an entry into a node
 * leaves the counters alone. Each change to the counters is carried up the parent chain, which is
 * why departments must be attached and taken out through the methods here.
 */
#include "orgdepnode.h"

#include "basemodel.h"
#include "datamanager.h"
#include "organizationmodel.h"
#include "orgpersonnode.h"
#include "persondata.h"
#include "Data/Store/personrowstore.h"
#include "pinyinkeys.h"
#include "Data/Store/organizationstore.h"

#include <QVariant>

#include <memory>

namespace {

// The directory of the organisation the department is shown in; null while
// it is in none.
DataManager *directoryOf(const OrgDepNode *department)
{
    const auto *model = qobject_cast<const OrganizationModel *>(department->model());
    return model ? model->directory() : nullptr;
}

} // namespace

OrgDepNode::OrgDepNode(const QString &name, const QString &departmentId, BaseModel *model)
    : DepNode(name, model)
    , m_departmentId(departmentId)
{
}

const QString &OrgDepNode::initials() const
{
    // The flag marks the value as known, not the text itself, so a name that spells to nothing is
    // not spelled again on each call.
    if (!m_initialsKnown) {
        m_initials = PinyinKeys::initials(name());
        m_initialsKnown = true;
    }
    return m_initials;
}

const QString &OrgDepNode::fullSpell() const
{
    if (!m_fullSpellKnown) {
        m_fullSpell = PinyinKeys::spelling(name());
        m_fullSpellKnown = true;
    }
    return m_fullSpell;
}

OrgDepNode::~OrgDepNode() = default;

bool OrgDepNode::isMemberOnline(const QString &userId) const
{
    const DataManager *manager = directoryOf(this);
    if (!manager)
        return false;
    // The record's state decides even when a presence code is kept as well.
    if (const PersonData *record = manager->findPersonData(userId))
        return record->state() != PersonData::Offline;
    int code = 0;
    // A user with neither a record nor a code counts as offline.
    return manager->presenceCode(userId, &code) && code != 0;
}

void OrgDepNode::resetCounters()
{
    m_memberCount = 0;
    m_onlineCount = 0;
}

void OrgDepNode::addCounts(int members, int online)
{
    // An empty department, as a document's are when they are attached.
    if (members == 0 && online == 0)
        return;
    // The tree is kept free of cycles, so the walk ends at the root.
    for (DepNode *node = this; node; node = node->parent()) {
        OrgDepNode *department = dynamic_cast<OrgDepNode *>(node);
        if (!department)
            break;
        // Held at 0 on the way down: 2 members with a change of -3 give 0, not -1.
        department->m_memberCount = qMax(0, department->m_memberCount + members);
        department->m_onlineCount = qMax(0, department->m_onlineCount + online);
    }
}

void OrgDepNode::addPersonInfo(const QString &userId, int orderIndex)
{
    const DataManager *manager = directoryOf(this);
    // The signed-in user gets a node even while the other members of the department wait as
    // pending entries.
    const bool own = manager && userId == manager->ownUserId();
    bool online = false;
    if (m_loaded || own) {
        auto *node = new OrgPersonNode(userId, model());
        node->setOrderIndex(orderIndex);
        addPerson(node);
        online = node->state() != PersonData::Offline;
    } else {
        m_pending.append(qMakePair(userId, orderIndex));
        online = isMemberOnline(userId);
    }
    addCounts(1, online ? 1 : 0);
}

void OrgDepNode::addDep(DepNode *department)
{
    addDepartment(department);
    // The child's counters already cover its whole subtree, so adding them once here is enough for
    // every level above. A child that is not an OrgDepNode adds nothing.
    if (auto *child = dynamic_cast<OrgDepNode *>(department))
        addCounts(child->memberCount(), child->onlineCount());
}

void OrgDepNode::addDepsOf(OrgDepNode *from)
{
    // Summed before the move, because afterwards the departments are no longer in the list of
    // from.
    int members = 0;
    int online = 0;
    for (const DepNode *department : from->departments()) {
        if (const auto *child = dynamic_cast<const OrgDepNode *>(department)) {
            members += child->memberCount();
            online += child->onlineCount();
        }
    }
    takeDepartmentsOf(from);
    // An ancestor of both sides ends where it began: with 12 members and 5 of them moved, it goes
    // to 7 and back to 12.
    from->addCounts(-members, -online);
    addCounts(members, online);
}

void OrgDepNode::takeDep(OrgDepNode *department)
{
    // Only a direct sub-department is found; one further down leaves the tree and the counters as
    // they are.
    const int i = indexOfDepartment(department);
    if (i < 0)
        return;
    takeDepartmentAt(i);
    // Starts at this department, so the one taken out keeps its own counters and addDep() can add
    // them again elsewhere.
    addCounts(-department->memberCount(), -department->onlineCount());
}

void OrgDepNode::addOnline(int delta)
{
    for (DepNode *node = this; node; node = node->parent()) {
        OrgDepNode *department = dynamic_cast<OrgDepNode *>(node);
        if (!department)
            break;
        department->m_onlineCount = qMax(0, department->m_onlineCount + delta);
        // Every index of a row is made after its parent's members are; while
        // they wait, no view shows the row, and asking for its index would
        // make every member's node and record for one repaint.
        const auto *parent = dynamic_cast<const OrgDepNode *>(department->parent());
        if (department->model() && parent && (parent->isLoaded() || parent->pendingMembers().isEmpty()))
            department->model()->updateData(department, {OnlineCountRole});
    }
}

void OrgDepNode::loadPersons()
{
    if (m_loaded)
        return;
    QStringList ids;
    ids.reserve(m_pending.size());
    for (const auto &entry : qAsConst(m_pending))
        ids.append(entry.first);
    // One read for a department of thousands, not one per member.
    const QHash<QString, PersonRow> rows = PersonNode::unknownRows(ids, directoryOf(this));
    QStringList queued;
    for (const auto &entry : qAsConst(m_pending))
        showMember(entry.first, entry.second, queued, &rows);
    // One presence request covers all the members just shown who were not queued before.
    if (!queued.isEmpty()) {
        if (DataManager *manager = directoryOf(this))
            manager->addOnlineCheck(queued);
    }
    m_pending.clear();
    m_pending.squeeze();
    // From here on addPersonInfo() makes nodes directly, so no new pending entries arise.
    m_loaded = true;
}

// Shows one member and leaves the rest pending, so the department does not count as loaded. The
// search goes through the entries in order and takes the first match.
PersonData *OrgDepNode::loadPerson(const QString &userId)
{
    int entry = -1;
    for (int i = 0; i < m_pending.size(); ++i) {
        if (m_pending.at(i).first == userId) {
            entry = i;
            break;
        }
    }
    if (entry < 0)
        return nullptr;

    QStringList queued;
    PersonData *record = showMember(userId, m_pending.at(entry).second, queued);
    // The entry stays pending, so a later call can try again once the user has a name.
    if (!record)
        return nullptr;
    if (!queued.isEmpty()) {
        if (DataManager *manager = directoryOf(this))
            manager->addOnlineCheck(queued);
    }
    m_pending.removeAt(entry);
    return record;
}

PersonData *OrgDepNode::showMember(const QString &userId, int orderIndex, QStringList &queued,
                                   const QHash<QString, PersonRow> *rows)
{
    // The pointer owns the node until addPerson() takes it, so the early return for a nameless
    // user also frees it.
    std::unique_ptr<OrgPersonNode> node;
    if (rows) {
        const auto found = rows->constFind(PersonRowStore::key(userId));
        // A user missing from rows is passed on as null, meaning the table has no row, so no
        // separate read is made.
        node = std::make_unique<OrgPersonNode>(userId, model(), found == rows->constEnd() ? nullptr : &found.value());
    } else {
        node = std::make_unique<OrgPersonNode>(userId, model());
    }
    PersonData *record = node->personData();
    if (record->name().isEmpty())
        return nullptr;
    node->setOrderIndex(orderIndex);
    // The flag sits on the record rather than the node, so a user listed in several departments is
    // not queued again while it is set.
    if (!record->isOnlineQueued()) {
        record->setOnlineQueued(true);
        queued.append(userId);
    }
    addPerson(node.release());
    return record;
}

QStringList OrgDepNode::getPersonList() const
{
    QStringList ids;
    ids.reserve(personCount() + m_pending.size());
    // The casts here and in the methods below rely on persons() holding OrgPersonNode objects, the
    // kind addPersonInfo() and showMember() add.
    for (const BaseNode *node : persons())
        ids.append(static_cast<const OrgPersonNode *>(node)->id());
    for (const auto &entry : m_pending)
        ids.append(entry.first);
    return ids;
}

bool OrgDepNode::hasMember(const QString &userId) const
{
    for (const BaseNode *node : persons()) {
        if (static_cast<const OrgPersonNode *>(node)->id() == userId)
            return true;
    }
    for (const auto &entry : m_pending) {
        if (entry.first == userId)
            return true;
    }
    return false;
}

// Writes nodes and pending entries alike, so saving does not force the department to load. Without
// a directory there is no database to write to, and nothing happens.
void OrgDepNode::savePersonList()
{
    DataManager *directory = directoryOf(this);
    if (!directory)
        return;
    OrganizationStore tables(*directory->userDatabase());
    for (const BaseNode *node : persons()) {
        const auto *member = static_cast<const OrgPersonNode *>(node);
        tables.addMember({m_departmentId, member->id(), member->orderIndex()});
    }
    for (const auto &entry : qAsConst(m_pending))
        tables.addMember({m_departmentId, entry.first, entry.second});
}

// Changes the stored index only; the member keeps its place in the list.
void OrgDepNode::modifyPersonInfo(const QString &userId, int orderIndex)
{
    for (BaseNode *node : persons()) {
        auto *member = static_cast<OrgPersonNode *>(node);
        if (member->id() == userId) {
            member->setOrderIndex(orderIndex);
            break;
        }
    }
    for (auto &entry : m_pending) {
        if (entry.first == userId) {
            entry.second = orderIndex;
            break;
        }
    }
}

bool OrgDepNode::removePersonInfo(const QString &userId)
{
    int members = 0;
    int online = 0;
    for (int i = 0; i < personCount(); ++i) {
        auto *member = static_cast<OrgPersonNode *>(persons().at(i));
        if (member->id() != userId)
            continue;
        ++members;
        // The state is read before the node is taken out, as the node is deleted at the end of
        // this block.
        if (member->state() != PersonData::Offline)
            ++online;
        const std::unique_ptr<BaseNode> removed(takePersonAt(i));
        break;
    }
    for (int i = 0; i < m_pending.size(); ++i) {
        if (m_pending.at(i).first != userId)
            continue;
        ++members;
        if (isMemberOnline(userId))
            ++online;
        m_pending.removeAt(i);
        break;
    }
    // A user found as an online node and also as an online pending entry lowers both counters by
    // 2. One who is not listed gives 0 and 0, and addCounts() returns at once.
    addCounts(-members, -online);
    return members > 0;
}

bool OrgDepNode::hasChildren() const
{
    return personCount() > 0 || !m_pending.isEmpty() || departmentCount() > 0;
}

int OrgDepNode::getPersonCount() const
{
    // Counts this department's own members only, unlike memberCount(): 3 nodes and 4 pending
    // entries give 7, whatever the sub-departments hold.
    return personCount() + m_pending.size();
}

int OrgDepNode::getChildCount() const
{
    return departmentCount() + getPersonCount();
}
