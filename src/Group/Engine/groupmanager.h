#ifndef GROUPMANAGER_H
#define GROUPMANAGER_H

#include "Data/groupregistry.h"

#include <QMap>
#include <QModelIndex>
#include <QObject>
#include <QString>

#include <memory>

class BaseModel;
class DataManager;
class DepNode;
class GroupStore;
class QDomElement;
class QNetworkReply;

// The groups, teams and discussions of the user: their model (three folders),
// the registry of the shared group records that every group node refers to,
// the table vel_Group that keeps each group's alert setting between runs, and
// the group pictures.
class GroupManager : public GroupRegistry
{
    Q_OBJECT

public:
    // Under the directory, which it reads the connection and the picture
    // server from.
    explicit GroupManager(DataManager *directory);
    ~GroupManager() override;

    BaseModel *model() const { return m_model.get(); }
    DepNode *teamsFolder() const { return m_teams; }
    DepNode *groupsFolder() const { return m_groupsFolder; }
    DepNode *discussionsFolder() const { return m_discussions; }

    // Also keeps the record's alert setting in vel_Group as it changes.
    void AddGroupData(const QString &id, GroupData *record) override;

    // Creates vel_Group and its alert column when missing.
    // The name, kind and alert setting vel_Group keeps for a group; false
    // when it has no row.
    bool storedGroup(const QString &id, QString *name, int *kind, bool *shield) const override;

    // Rebuilds the model from a group-list document (root "l").
    void populateGroupModel(const QString &document) override;
    void parseLElement(const QDomElement &list);
    void createGroupItem(const QString &id, const QString &name, const QString &createTime,
                         const QString &description, const QString &ownerId,
                         const QString &ownerSiteId, const QString &ownerName, int kind, int unused,
                         int number);
    // A group of kind 0, 1 or 2; creation time in microseconds as text.
    void addGroup(const QString &id, const QString &name, const QString &createTime,
                  const QString &ownerId, const QString &ownerSiteId, const QString &ownerName,
                  const QString &description, int kind) override;
    // Removes the group's row, table row and local messages; nothing for a
    // group the registry does not hold.
    void deleteGroup(const QString &id) override;
    void setGroupName(const QString &id, const QString &name) override;
    void setcurrentItemById(const QString &id);
    void setGroupShieldFlag(const QString &id, bool flag);
    void saveGroupShieldFlagToSQL();
    // Fetches the group picture from the web server.
    void updatePixmap(const QString &id, const QString &picturePath) override;

signals:
    void sgnSetCurrentItem(QModelIndex index);

public slots:
    void onReplyFinished();

private:
    DepNode *folderOf(int kind) const;
    GroupStore store() const;
    // Writes the group's row when it has none, else takes its alert setting.
    void storeGroup(GroupData *record, const QString &description, const QString &createDate);
    void saveShieldFlag(const QString &id, bool flag);
    void requestInfo(const QString &id);

    DataManager *const m_directory;
    DepNode *m_teams = nullptr;
    DepNode *m_groupsFolder = nullptr;
    DepNode *m_discussions = nullptr;
    std::unique_ptr<BaseModel> m_model;
    QMap<QNetworkReply *, QString> m_pictureReplies;
};

// The group side a directory (DataManager) makes for itself: a group manager
// under it.
GroupSide makeGroupSide(QObject *directory);

#endif // GROUPMANAGER_H
