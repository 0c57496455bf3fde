#ifndef GROUPSTORE_H
#define GROUPSTORE_H

#include <QHash>
#include <QString>
#include <QStringList>

class UserDatabase;

// The groups the user is in as the group list keeps them (vel_Group).
class GroupStore
{
public:
    struct Group
    {
        QString name;
        int kind = 0;
        bool shield = false;
    };

    explicit GroupStore(UserDatabase &database);

    // False when no row has that id.
    bool group(const QString &id, Group *row) const;
    // A new row, not muted.
    void addGroup(const QString &id, const QString &name, const QString &description, const QString &ownerId,
                  const QString &ownerName, const QString &createDate, int kind);
    void setShieldFlag(const QString &id, bool flag);
    QStringList groupIds() const;
    // Each row's alert setting by its group id.
    QHash<QString, bool> shieldFlags() const;
    void removeGroup(const QString &id);
    // The group's messages go with it (through their own store).
    void removeGroupMessages(const QString &id);

private:
    UserDatabase &m_database;
};

#endif // GROUPSTORE_H
