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

    void openDataBase();
    // Rebuilds the group list from the group-list document.
    void populateGroupModel(const QString &document);
    // A group of kind 0, 1 or 2; creation time in microseconds as text.
    void addGroup(const QString &id, const QString &name, const QString &createTime,
                  const QString &ownerId, const QString &ownerSiteId, const QString &ownerName,
                  const QString &description, int kind);
    // Nothing for a group the registry does not hold.
    void deleteGroup(const QString &id);
    void setGroupName(const QString &id, const QString &name);
    // Fetches the group picture from the web server.
    void updatePixmap(const QString &id, const QString &picturePath);

private:
    QMap<QString, GroupData *> m_groups;
};

#endif // GROUPMANAGER_H
