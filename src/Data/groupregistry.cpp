#include "groupregistry.h"

#include "groupdata.h"

GroupRegistry::~GroupRegistry() = default;

GroupData *GroupRegistry::groupData(const QString &id) const
{
    return m_groups.value(id, nullptr);
}

void GroupRegistry::AddGroupData(const QString &id, GroupData *record)
{
    m_groups.insert(id, record);
}

void GroupRegistry::CleanGroupData(const QString &id)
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

// Without the group manager there is no group list: nothing is kept.
bool GroupRegistry::storedGroup(const QString &, QString *, int *, bool *) const
{
    return false;
}

void GroupRegistry::populateGroupModel(const QByteArray &, const std::function<void()> &applied)
{
    if (applied)
        applied();
}

void GroupRegistry::addGroup(const QString &, const QString &, const QString &, const QString &,
                             const QString &, const QString &, const QString &, int)
{
}

void GroupRegistry::deleteGroup(const QString &) {}

void GroupRegistry::setGroupName(const QString &, const QString &) {}

void GroupRegistry::updatePixmap(const QString &, const QString &) {}
