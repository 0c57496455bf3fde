#ifndef GROUPDATA_H
#define GROUPDATA_H

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QVector>

class BaseModel;
class GroupNode;

// The one in-memory record of a group, team or discussion, shared by every
// node that shows it. Changes are made on the record and then announced with
// updateData().
class GroupData : public QObject
{
    Q_OBJECT

public:
    // 0 group, 1 team, 2 discussion
    GroupData(int kind, const QString &name, const QString &id);
    ~GroupData() override;

    const QString &id() const { return m_id; }
    const QString &name() const { return m_name; }
    // Also sets both pinyin keys; no notification.
    void setName(const QString &name);
    int kind() const { return m_kind; }

    const QString &description() const { return m_description; }
    // The texts below are cut to their bounds, whoever read them.
    void setDescription(const QString &description);
    const QString &ownerId() const { return m_ownerId; }
    void setOwnerId(const QString &id) { m_ownerId = id; }
    const QString &ownerSiteId() const { return m_ownerSiteId; }
    void setOwnerSiteId(const QString &id) { m_ownerSiteId = id; }
    const QString &ownerName() const { return m_ownerName; }
    void setOwnerName(const QString &name);
    const QString &simpleSpell() const { return m_simpleSpell; }
    const QString &fullSpell() const { return m_fullSpell; }
    const QString &notice() const { return m_notice; }
    void setNotice(const QString &notice);
    int memberCount() const { return m_memberCount; }
    // Kept for the group-information update, which sends it back unchanged.
    int secondNumber() const { return m_secondNumber; }
    void setSecondNumber(int number) { m_secondNumber = number; }
    bool deleteFlag() const { return m_deleteFlag; }
    bool shieldFlag() const { return m_shieldFlag; }

    QImage &image() { return m_image; }
    const QImage &image() const { return m_image; }
    // Scaled and rounded; no notification.
    void setImage(const QImage &image);

    GroupNode *findNodeInModel(BaseModel *model) const;
    // Repaints every node of the record in its model, then emits dataChanged.
    void updateData(const QVector<int> &roles);

    // Adds or removes n members, or sets the count to n; never below zero.
    void setMemberCount(int n, bool up, bool absolute);
    void setShieldFlag(bool shield);
    void updateShieldFlag(bool shield);
    void setDeleteFalg(bool deleted);

    // Removes every node of the record from the lists that hold it. The last
    // node's going drops the record from the registry: do not use it after.
    void clear();

    const QList<GroupNode *> &nodes() const { return m_nodes; }
    void attachNode(GroupNode *node);
    void detachNode(GroupNode *node);

signals:
    void sgnDeleteFlag(bool deleted);
    void dataChanged(QVector<int> roles);

private:
    QString m_name;
    QString m_id;
    QString m_description;
    QString m_ownerId;
    QString m_ownerSiteId;
    QString m_ownerName;
    QString m_simpleSpell;
    QString m_fullSpell;
    QImage m_image;
    QString m_notice;
    int m_memberCount = 0;
    int m_secondNumber = 0;
    bool m_deleteFlag = false;
    bool m_shieldFlag = false;
    int m_kind = 0;
    QList<GroupNode *> m_nodes;
};

#endif // GROUPDATA_H
