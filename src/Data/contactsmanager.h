#ifndef CONTACTSMANAGER_H
#define CONTACTSMANAGER_H

#include "Network/fieldbounds.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

class ContactListLoader;
class ContactsDep;
class ContactsModel;
class DataManager;
class DepNode;
class PersonNode;

// One entry of a contacts list as read: a folder or a contact in one.
struct ListedContact
{
    bool folder = false;
    QString id;
    // The folder's name, or the contact's folder id.
    QString text;
};

// The user's personal contacts, filed in categories as the server lists
// them, with the model the contacts tab and the member pickers show. It only
// applies the server's replies and pushes; it sends nothing.
class ContactsManager : public QObject
{
    Q_OBJECT

public:
    // A child of its directory, which watches the presence of contacts.
    explicit ContactsManager(DataManager *directory);
    ~ContactsManager() override;

    ContactsModel *model() const { return m_model.get(); }
    ContactsDep *root() const { return m_root; }
    // Null while there is none.
    ContactsDep *defaultCategory() const { return m_defaultCategory; }
    const QMap<QString, ContactsDep *> &categoryMap() const { return m_categories; }
    // Each user's node added last.
    const QMap<QString, PersonNode *> &userMap() const { return m_users; }

    // Rebuilds the whole tree from a contacts list document: a long one is
    // read on a worker thread and its rows made a few per turn.
    void populate(const QByteArray &body);
    // Contacts and folders one list may bring; the rest is not read, with a
    // line in the log.
    static constexpr int MaxEntries = FieldBounds::Contacts;
    // Contacts and folders made rows in one turn.
    static constexpr int RowsPerTurn = 500;
    // A list is still being applied.
    bool isLoading() const;
    void createFriendGroupItem(const QString &name, const QString &id);
    void addUserItem(const QString &categoryId, const QString &userId, const QString &unused,
                     QStringList &watchList);

    // The changes from here to removeUser(userId) wait while a list is
    // applied, and follow it in the order they came: its first turn would
    // wipe what they made, a later turn bring back what they removed. A
    // newer list drops them, as it already holds them.
    void createGroup(const QString &name, const QString &id);
    void renameGroup(const QString &name, const QString &id);
    // The contacts of any other than the default category move to the
    // default category first.
    void removeGroup(const QString &id);
    // The empty id names the default category, which is made on first use.
    void addUser(const QString &categoryId, const QString &userId, const QString &unused = QString());
    void removeUser(const QString &categoryId, const QString &userId);
    // Files the user in that category alone: a contact filed elsewhere moves
    // there, as an accepted friend request does. An unknown category
    // changes nothing.
    void placeUser(const QString &categoryId, const QString &userId);
    // From wherever the user map places the user.
    void removeUser(const QString &userId);
    int getContactDepPersonNum(const QString &id) const;

    bool hasFolder(const QString &id) const { return m_categories.contains(id); }
    QString folderName(const QString &id) const;
    // The user ids of a category in row order.
    QStringList members(const QString &id) const;

signals:
    void sgnGroupAdded(QString name, QString id);
    void sgnRenameGroup(QString name, QString id);
    void sgnGroupDelete(QString id);

private:
    friend class ContactListLoader;
    // Makes rows of the entries from, at most a turn's worth; the first turn
    // of a list empties the tree first. Returns where the next turn starts.
    int applyEntries(const QVector<ListedContact> &entries, int from, QStringList &watchList);
    // After the last entry of a list.
    void listApplied(const QStringList &watchList);
    // Makes the default category at the first position.
    void createDefaultCategory(bool announce);
    // The category of that id, the default one made on first use.
    ContactsDep *categoryFor(const QString &id, bool announce);
    // A folder's node in the category map, for the caller to place.
    ContactsDep *newCategory(const QString &name, const QString &id);
    // A contact's node in the user map, its presence watched once, for the
    // caller to place.
    PersonNode *newContact(const QString &userId, QStringList &watchList);
    // Keeps the user map off a node about to be deleted: it moves to the
    // user's newest other node outside the dying category, or the entry goes.
    void forgetNode(PersonNode *node, const DepNode *dying = nullptr);
    // True when the change waits for the list being applied.
    bool heldForList(std::function<void()> change);

    ContactsDep *m_root = nullptr;
    ContactsDep *m_defaultCategory = nullptr;
    QMap<QString, ContactsDep *> m_categories;
    QMap<QString, PersonNode *> m_users;
    QVector<std::function<void()>> m_held;
    DataManager *m_directory;
    // Last, so the tree goes first, while the rest of the manager is whole.
    std::unique_ptr<ContactsModel> m_model;
    std::unique_ptr<ContactListLoader> m_listLoader;
};

#endif // CONTACTSMANAGER_H
