#include "personnode.h"

#include "basemodel.h"
#include "datamanager.h"

PersonNode::PersonNode(const QString &id, BaseModel *model, DataManager *manager)
    : BaseNode(BaseNode::Person, model)
{
    if (!manager)
        manager = DataManager::instance();
    m_manager = manager;
    if (manager)
        m_data = manager->findPersonData(id);
    if (!m_data) {
        m_data = new PersonData(id, nullptr);
        if (manager)
            manager->AddPersonData(id, m_data);
    }
    m_data->attachNode(this);
}

PersonNode::~PersonNode()
{
    m_data->detachNode(this);
    if (!m_data->nodes().isEmpty())
        return;
    if (m_manager && m_manager->findPersonData(m_data->id()) == m_data) {
        // A copy: the call deletes the record that holds the id.
        const QString id = m_data->id();
        m_manager->CleanPersonData(id);
    } else if (!m_data->parent()) {
        // No registry holds it any more: its nodes owned it.
        delete m_data;
    }
}

void PersonNode::updateState(int previous, int current)
{
    Q_UNUSED(previous)
    Q_UNUSED(current)
    if (model())
        model()->updateData(this, {Qt::DecorationRole});
}
