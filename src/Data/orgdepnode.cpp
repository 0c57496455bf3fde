#include "orgdepnode.h"

#include "basemodel.h"
#include "datamanager.h"
#include "orgpersonnode.h"
#include "persondata.h"

OrgDepNode::OrgDepNode(const QString &name, const QString &departmentId, BaseModel *model)
    : DepNode(name, model)
    , m_departmentId(departmentId)
{
}

OrgDepNode::~OrgDepNode() = default;

void OrgDepNode::addPersonInfo(const QString &userId, int orderIndex)
{
    DataManager *manager = DataManager::instance();
    const bool own = manager && userId == manager->ownUserId();
    bool online = false;
    if (m_loaded || own) {
        OrgPersonNode *node = new OrgPersonNode(userId, model());
        node->setOrderIndex(orderIndex);
        addPerson(node);
        online = node->state() != PersonData::Offline;
    } else {
        m_pending.append(qMakePair(userId, orderIndex));
        int code = 0;
        online = manager && manager->presenceCode(userId, &code) && code != 0;
    }
    countMember(online);
}

void OrgDepNode::countMember(bool online)
{
    for (DepNode *node = this; node; node = node->parent()) {
        OrgDepNode *department = dynamic_cast<OrgDepNode *>(node);
        if (!department)
            break;
        ++department->m_memberCount;
        if (online)
            ++department->m_onlineCount;
    }
}

void OrgDepNode::addOnline(int delta)
{
    for (DepNode *node = this; node; node = node->parent()) {
        OrgDepNode *department = dynamic_cast<OrgDepNode *>(node);
        if (!department)
            break;
        department->m_onlineCount += delta;
        if (department->model())
            department->model()->updateData(department, {OnlineCountRole});
    }
}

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

    OrgPersonNode *node = new OrgPersonNode(userId, model());
    PersonData *record = node->personData();
    if (record->name().isEmpty()) {
        delete node;
        return nullptr;
    }
    node->setOrderIndex(m_pending.at(entry).second);
    if (!record->isOnlineQueued()) {
        record->setOnlineQueued(true);
        if (DataManager *manager = DataManager::instance())
            manager->addOnlineCheck({userId});
    }
    addPerson(node);
    m_pending.removeAt(entry);
    return record;
}
