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
    m_groups.insert(id, record);
}

void GroupManager::CleanGroupData(const QString &id)
{
    const auto it = m_groups.find(id);
    if (it == m_groups.end() || !it.value())
        return;
    GroupData *record = it.value();
    if (!record->nodes().isEmpty())
        return;
    m_groups.erase(it);
    // Windows watching the record learn of its end through destroyed(); it
    // goes later because the caller may still be inside GroupData::clear().
    record->deleteLater();
}
