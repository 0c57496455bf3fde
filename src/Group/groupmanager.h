#ifndef GROUPMANAGER_H
#define GROUPMANAGER_H

#include <QMap>
#include <QObject>
#include <QString>

class GroupData;

// The groups, teams and discussions of the user, with the registry of the
// shared group records that every group node refers to.
class GroupManager : public QObject
{
    Q_OBJECT

public:
    explicit GroupManager(QObject *parent = nullptr);
    ~GroupManager() override;

    // Registry entry of the id, compared case-sensitively; null when absent.
    GroupData *groupData(const QString &id) const;
    const QMap<QString, GroupData *> &groupRegistry() const { return m_groups; }

    void AddGroupData(const QString &id, GroupData *record);
    // Drops the entry once no node shows the record any more.
    void CleanGroupData(const QString &id);

private:
    QMap<QString, GroupData *> m_groups;
};

#endif // GROUPMANAGER_H
