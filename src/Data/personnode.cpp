/*
 * Builds the nodes that show users and binds each to its user's PersonData, which the nodes of one
 * directory share. Every constructor ends in the protected one, which takes the record from
 * shareRecord() or, without a directory, makes a private one, and then attaches the node; the
 * destructor detaches it. The batch functions first read the rows of unregistered ids through
 * unknownRows() and then hand each new node its row.
 */
#include "personnode.h"

#include "basemodel.h"
#include "datamanager.h"
#include "Data/Store/personrowstore.h"

PersonNode::PersonNode(const QString &id, BaseModel *model)
    : PersonNode(id, model, nullptr, false, nullptr)
{
}

PersonNode::PersonNode(const QString &id, BaseModel *model, DataManager &manager)
    : PersonNode(id, model, &manager, false, nullptr)
{
}

PersonNode::PersonNode(const QString &id, BaseModel *model, DataManager *manager, bool preloaded,
                       const PersonRow *row)
    : BaseNode(BaseNode::Person, model)
{
    if (!manager && model)
        manager = model->directory();
    // Handed to shareRecord() as the way to build a missing record. A preloaded null row still
    // picks the row constructor, which tells the record that the table was already asked.
    const auto make = [&] {
        return preloaded ? new PersonData(id, row, manager) : new PersonData(id, manager, nullptr);
    };
    m_data = manager ? manager->shareRecord(id, make) : std::shared_ptr<PersonData>(make());
    m_data->attachNode(this);
}

PersonNode::~PersonNode()
{
    // Runs while m_data still holds the record, so the record is alive here even when this node is
    // the last to keep it.
    m_data->detachNode(this);
}

QVector<PersonNode *> PersonNode::createMany(const QStringList &ids, BaseModel *model)
{
    return createMany(ids, model, nullptr);
}

QVector<PersonNode *> PersonNode::createMany(const QStringList &ids, BaseModel *model, DataManager &manager)
{
    return createMany(ids, model, &manager);
}

std::vector<std::unique_ptr<PersonNode>> PersonNode::holdMany(const QStringList &ids, DataManager &manager)
{
    std::vector<std::unique_ptr<PersonNode>> holders;
    holders.reserve(ids.size());
    for (PersonNode *holder : createMany(ids, nullptr, &manager))
        holders.emplace_back(holder);
    return holders;
}

std::vector<std::unique_ptr<PersonNode>> PersonNode::holdStored(const QStringList &ids, DataManager &manager)
{
    const QHash<QString, PersonRow> rows = unknownRows(ids, &manager);
    std::vector<std::unique_ptr<PersonNode>> holders;
    holders.reserve(ids.size());
    for (const QString &id : ids) {
        const auto found = rows.constFind(PersonRowStore::key(id));
        if (found != rows.constEnd())
            holders.emplace_back(new PersonNode(id, nullptr, &manager, true, &found.value()));
    }
    return holders;
}

QVector<PersonNode *> PersonNode::createMany(const QStringList &ids, BaseModel *model, DataManager *manager)
{
    if (!manager && model)
        manager = model->directory();
    const QHash<QString, PersonRow> rows = unknownRows(ids, manager);
    QVector<PersonNode *> nodes;
    nodes.reserve(ids.size());
    for (const QString &id : ids) {
        const auto found = rows.constFind(PersonRowStore::key(id));
        // A null row means that the table has none or that the id already had a record when the
        // rows were read.
        nodes.append(new PersonNode(id, model, manager, true, found == rows.constEnd() ? nullptr : &found.value()));
    }
    return nodes;
}

QHash<QString, PersonRow> PersonNode::unknownRows(const QStringList &ids, DataManager *manager)
{
    QStringList unknown;
    if (manager) {
        for (const QString &id : ids) {
            if (!manager->findPersonData(id))
                unknown.append(id);
        }
    }
    // Without a manager the list stays empty, which keeps the null pointer from being used here.
    return unknown.isEmpty() ? QHash<QString, PersonRow>() : PersonRowStore(*manager->userDatabase()).rows(unknown);
}

void PersonNode::updateState(int previous, int current)
{
    Q_UNUSED(previous)
    Q_UNUSED(current)
    if (model())
        model()->updateData(this, {Qt::DecorationRole});
}
