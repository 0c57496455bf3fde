/*
 * Keeps the map from group id to shared record, and changes records found through it. Removal
 * takes two steps: deleteGroup() marks and clears the record, and CleanGroupData() drops it from
 * the map once it has no nodes.
 */
#include "groupmanager.h"

#include "Data/groupdata.h"

GroupManager::GroupManager(QObject *parent)
    : QObject(parent)
{
}

GroupManager::~GroupManager() = default;

GroupData *GroupManager::groupData(const QString &id) const
{
    return m_groups.value(id, nullptr);
}

void GroupManager::AddGroupData(const QString &id, GroupData *record)
{
    // An id already in the map gets the new record in place of the old one.
    m_groups.insert(id, record);
}

void GroupManager::openDataBase()
{
    // The group table comes with the group list.
}

void GroupManager::populateGroupModel(const QString &document)
{
    Q_UNUSED(document)
}

void GroupManager::addGroup(const QString &id, const QString &name, const QString &createTime,
                            const QString &ownerId, const QString &ownerSiteId,
                            const QString &ownerName, const QString &description, int kind)
{
    Q_UNUSED(id)
    Q_UNUSED(name)
    Q_UNUSED(createTime)
    Q_UNUSED(ownerId)
    Q_UNUSED(ownerSiteId)
    Q_UNUSED(ownerName)
    Q_UNUSED(description)
    Q_UNUSED(kind)
}

void GroupManager::deleteGroup(const QString &id)
{
    GroupData *record = groupData(id);
    if (!record)
        return;
    // The mark is set first, so whatever clear() sets off already sees the record as deleted.
    record->setDeleteFalg(true);
    record->clear();
}

void GroupManager::setGroupName(const QString &id, const QString &name)
{
    if (GroupData *record = groupData(id)) {
        record->setName(name);
        // Role 0 is Qt::DisplayRole: only the shown text has changed.
        record->updateData({0});
    }
}

void GroupManager::updatePixmap(const QString &id, const QString &picturePath)
{
    Q_UNUSED(id)
    Q_UNUSED(picturePath)
}

void GroupManager::CleanGroupData(const QString &id)
{
    const auto it = m_groups.find(id);
    if (it == m_groups.end() || !it.value())
        return;
    GroupData *record = it.value();
    // With two nodes on the record a call changes nothing; it goes only when the list is empty.
    if (!record->nodes().isEmpty())
        return;
    // Erased before the deletion is scheduled, so groupData() no longer hands the record out and a
    // second call finds nothing to delete.
    m_groups.erase(it);
    // Windows watching the record learn of its end through destroyed(); it
    // goes later because the caller may still be inside GroupData::clear().
    record->deleteLater();
}
