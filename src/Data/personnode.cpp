#include "personnode.h"

#include "basemodel.h"
#include "datamanager.h"
#include "personrowstore.h"

PersonNode::PersonNode(const QString &id, BaseModel *model, DataManager *manager)
    : PersonNode(id, model, manager, false, nullptr)
{
}

PersonNode::PersonNode(const QString &id, BaseModel *model, DataManager *manager, bool preloaded,
                       const PersonRow *row)
    : BaseNode(BaseNode::Person, model)
{
    if (!manager && model)
        manager = model->directory();
    // Models of the widget side do not name their directory yet.
    if (!manager)
        manager = DataManager::instance();
    m_manager = manager;
    if (manager)
        m_data = manager->findPersonData(id);
    if (!m_data) {
        m_data = preloaded ? new PersonData(id, row, manager) : new PersonData(id, manager, nullptr);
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

QVector<PersonNode *> PersonNode::createMany(const QStringList &ids, BaseModel *model, DataManager *manager)
{
    if (!manager && model)
        manager = model->directory();
    if (!manager)
        manager = DataManager::instance();
    QStringList unknown;
    for (const QString &id : ids) {
        if (!manager || !manager->findPersonData(id))
            unknown.append(id);
    }
    const QHash<QString, PersonRow> rows =
        unknown.isEmpty() ? QHash<QString, PersonRow>()
                          : PersonRowStore(manager ? manager->userDatabase() : nullptr).rows(unknown);
    QVector<PersonNode *> nodes;
    nodes.reserve(ids.size());
    for (const QString &id : ids) {
        const auto found = rows.constFind(PersonRowStore::key(id));
        nodes.append(new PersonNode(id, model, manager, true, found == rows.constEnd() ? nullptr : &found.value()));
    }
    return nodes;
}

void PersonNode::updateState(int previous, int current)
{
    Q_UNUSED(previous)
    Q_UNUSED(current)
    if (model())
        model()->updateData(this, {Qt::DecorationRole});
}
