#ifndef PERSONNODE_H
#define PERSONNODE_H

#include "basenode.h"
#include "persondata.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>
#include <vector>

class DataManager;
struct PersonRow;

// A person row. It holds no data of its own: everything is read through the
// user's shared record, which every node of the user points at.
class PersonNode : public BaseNode
{
public:
    // The record is looked up, or registered, in the model's directory; a
    // node of no model or of a model without one has a record of its own.
    PersonNode(const QString &id, BaseModel *model);
    // The record is looked up, or registered, in manager.
    PersonNode(const QString &id, BaseModel *model, DataManager &manager);
    ~PersonNode() override;
    // Nodes for ids in their order; the records not yet registered are
    // built from one read of all their rows. The records are those of the
    // model's directory, or of manager.
    static QVector<PersonNode *> createMany(const QStringList &ids, BaseModel *model);
    static QVector<PersonNode *> createMany(const QStringList &ids, BaseModel *model, DataManager &manager);
    // Nodes of no model that keep the records of ids registered in manager
    // while they live; those it lacks come from one read of all their rows.
    static std::vector<std::unique_ptr<PersonNode>> holdMany(const QStringList &ids, DataManager &manager);
    // As holdMany, but only for ids the table holds and manager has no
    // record of: a stranger gets none here, so a lookup still asks the
    // server about them.
    static std::vector<std::unique_ptr<PersonNode>> holdStored(const QStringList &ids, DataManager &manager);
    // The table's rows of the ids manager has no record of yet, read at
    // once and keyed by PersonRowStore::key(); none without a manager.
    static QHash<QString, PersonRow> unknownRows(const QStringList &ids, DataManager *manager);

    PersonData *personData() const { return m_data.get(); }

    const QString &id() const { return m_data->id(); }
    const QString &name() const { return m_data->name(); }
    const QString &note() const { return m_data->note(); }
    const QString &ssid() const { return m_data->ssid(); }
    const QString &brandid() const { return m_data->brandid(); }
    const QImage &image() const { return m_data->image(); }
    int getAccState() const { return m_data->accountState(); }

    // The presence shown for the user.
    PersonData::PersonState state() const { return m_data->state(); }

    // Repaints the node's decoration; the states themselves are not needed.
    void updateState(int previous, int current);

protected:
    // preloaded: row is what the table holds for id, null for no row. A
    // null manager stands for the model's directory.
    PersonNode(const QString &id, BaseModel *model, DataManager *manager, bool preloaded, const PersonRow *row);

private:
    static QVector<PersonNode *> createMany(const QStringList &ids, BaseModel *model, DataManager *manager);

    std::shared_ptr<PersonData> m_data;
};

#endif // PERSONNODE_H
