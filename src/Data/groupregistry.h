#ifndef GROUPREGISTRY_H
#define GROUPREGISTRY_H

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>

class GroupData;
class GroupManager;

// The group side of the directory as the directory sees it: the registry of
// the shared group records that every group node refers to, and the changes
// to the group list that the directory's packets make. The group manager is
// the one that keeps the list; this base alone keeps only the registry.
class GroupRegistry : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~GroupRegistry() override;

    // Registry entry of the id, compared case-sensitively; null when absent.
    // Never inserts.
    GroupData *groupData(const QString &id) const;
    const QMap<QString, GroupData *> &groupRegistry() const { return m_groups; }

    // Registers a record under the id, replacing an earlier one.
    virtual void AddGroupData(const QString &id, GroupData *record);
    // Drops the entry once no node shows the record any more.
    void CleanGroupData(const QString &id);

    // The name, kind and alert setting kept for a group; false when none.
    virtual bool storedGroup(const QString &id, QString *name, int *kind, bool *shield) const;
    // Rebuilds the group list from a group-list document; applied runs once
    // every group listed is in (a long list takes a few turns).
    virtual void populateGroupModel(const QByteArray &document, const std::function<void()> &applied = {});
    void populateGroupModel(const QString &document) { populateGroupModel(document.toUtf8()); }
    // A group of kind 0, 1 or 2; creation time in microseconds as text.
    virtual void addGroup(const QString &id, const QString &name, const QString &createTime,
                          const QString &ownerId, const QString &ownerSiteId, const QString &ownerName,
                          const QString &description, int kind);
    virtual void deleteGroup(const QString &id);
    virtual void setGroupName(const QString &id, const QString &name);
    // Fetches the group picture from the web server.
    virtual void updatePixmap(const QString &id, const QString &picturePath);

protected:
    QMap<QString, GroupData *> m_groups;
};

// A directory's group side: the registry it uses, and the same object as the
// group manager that the widget side uses; made by the side that knows both.
struct GroupSide
{
    GroupRegistry *registry = nullptr;
    GroupManager *manager = nullptr;
};

#endif // GROUPREGISTRY_H
