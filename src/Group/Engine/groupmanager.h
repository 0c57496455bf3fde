#ifndef GROUPMANAGER_H
#define GROUPMANAGER_H

#include "Data/groupregistry.h"
#include "Network/fieldbounds.h"

#include <QHash>
#include <QMap>
#include <QModelIndex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

class BaseModel;
class DataManager;
class DepNode;
class GroupListLoader;
struct ListedGroup;
class GroupStore;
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

    // Rebuilds the model from a group-list document (root "l"): a long one
    // is read on a worker thread and its rows made a few per turn.
    using GroupRegistry::populateGroupModel;
    void populateGroupModel(const QByteArray &document, const std::function<void()> &applied = {}) override;
    // Groups one list may bring; the rest is not read, with a line in the log.
    static constexpr int MaxGroups = FieldBounds::Groups;
    // Groups made rows in one turn.
    static constexpr int RowsPerTurn = 200;
    // A list is still being applied.
    bool isLoading() const;
    void createGroupItem(const QString &id, const QString &name, const QString &createTime,
                         const QString &description, const QString &ownerId,
                         const QString &ownerSiteId, const QString &ownerName, int kind, int unused,
                         int number, bool announce = false);
    // A group of kind 0, 1 or 2; creation time in microseconds as text.
    // Made while a list is applied, it is made again once the list is in.
    void addGroup(const QString &id, const QString &name, const QString &createTime,
                  const QString &ownerId, const QString &ownerSiteId, const QString &ownerName,
                  const QString &description, int kind) override;
    // Removes the group's row, table row and local messages; nothing for a
    // group the registry does not hold. A list being applied does not list
    // it again.
    void deleteGroup(const QString &id) override;
    void setGroupName(const QString &id, const QString &name) override;
    void setcurrentItemById(const QString &id);
    void setGroupShieldFlag(const QString &id, bool flag);
    void saveGroupShieldFlagToSQL();
    // Fetches the group picture from the web server and decodes it on the
    // picture worker. A group has one fetch and decode at a time; a change
    // that comes meanwhile waits, and a newer one replaces it, so however
    // many changes a group's owner or the server sends, a group costs at
    // most one picture's bytes in flight and one path waiting.
    void updatePixmap(const QString &id, const QString &picturePath) override;
    // Group pictures fetched or decoded at once in the program; the others
    // wait their turn (their newest path only).
    static constexpr int PictureFetches = 2;
    // Fetches or decodes running, and groups with a change waiting.
    int picturesRunning() const { return m_picturesRunning.size(); }
    int picturesWaiting() const { return m_pictureWaiting.size(); }

signals:
    void sgnSetCurrentItem(QModelIndex index);

public slots:
    void onReplyFinished();

private:
    friend class GroupListLoader;
    // After the last group of a list: the table keeps only the groups listed,
    // and the server is asked which of them are muted.
    void listApplied();
    // Makes rows of the groups from, at most a turn's worth; the first turn
    // of a list empties the folders first. Returns where the next turn starts.
    int applyGroups(const QVector<ListedGroup> &groups, int from, bool first);
    DepNode *folderOf(int kind) const;
    GroupStore store() const;
    // Writes the group's row when it has none, else takes its alert setting.
    void storeGroup(GroupData *record, const QString &description, const QString &createDate);
    void saveShieldFlag(const QString &id, bool flag);
    void requestInfo(const QString &id);
    void fetchPicture(const QString &id, const QString &picturePath);
    // The group's fetch and decode are over: the next waiting change goes.
    void pictureDone(const QString &id);

    DataManager *const m_directory;
    DepNode *m_teams = nullptr;
    DepNode *m_groupsFolder = nullptr;
    DepNode *m_discussions = nullptr;
    std::unique_ptr<BaseModel> m_model;
    QMap<QNetworkReply *, QString> m_pictureReplies;
    QSet<QString> m_picturesRunning;
    // The newest path of each group whose change waits, in the order the
    // groups first asked.
    QHash<QString, QString> m_pictureWaiting;
    QStringList m_pictureQueue;
    std::unique_ptr<GroupListLoader> m_listLoader;
    // While a list is applied: the alert setting of each group vel_Group
    // keeps, read once at its first turn rather than once per group.
    std::optional<QHash<QString, bool>> m_storedShields;
};

// The group side a directory (DataManager) makes for itself: a group manager
// under it.
GroupSide makeGroupSide(QObject *directory);

#endif // GROUPMANAGER_H
