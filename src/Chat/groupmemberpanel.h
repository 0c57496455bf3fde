#ifndef GROUPMEMBERPANEL_H
#define GROUPMEMBERPANEL_H

#include "Data/listedrows.h"
#include "Data/memberlist.h"

#include <QHash>
#include <QMap>
#include <QStringList>
#include <QWidget>

#include <functional>

class ChatManager;
class CommonSocket;
class DataManager;
class GroupData;
class GroupListModel;
class GroupListNode;
class GroupSearchModel;
class GroupSearchNode;
class groupProxyModel;
class PersonData;
class QCompleter;
class QListView;
class QMenu;
class QModelIndex;
class QPushButton;
class SearchLineEdit;

// The member column of a group page: "Add Users", the member search and the
// member list with its actions. It keeps the members, their roles and the
// names they go by in the group; the page forwards what the chat engine tells
// it. Transfer and removal change the list only when the server's answer
// comes back through the page.
class GroupMemberPanel : public QWidget
{
    Q_OBJECT

public:
    // The engine is the panel's way to the directory, the session and the
    // group requests' refusals; its page hands it over.
    GroupMemberPanel(const QString &groupId, int groupKind, const QString &ownerId, ChatManager &engine,
                     QWidget *parent = nullptr);

    // Replaces every member: the first rows at once, the others a few per
    // turn, as a group may have thousands.
    void populate(const QList<ListedMember> &members);
    // From a member list document; an unreadable one leaves the list empty.
    void populate(const QString &memberListXml);
    // Listed members whose rows are still to be made.
    int pendingMembers() const { return m_rows->pending(); }
    // Rows made in one turn.
    static constexpr int RowsPerTurn = ListedRows::PerTurn;
    // Entries are a user id, optionally ';' and a name; listed ids are skipped.
    void addMembers(const QStringList &entries);
    void removeMembers(const QStringList &ids);
    bool containsPerson(const QString &id) const;
    void updateOwner(const QString &newOwnerId);
    // The owner the group record names, known only after the panel was made
    // (a page opened at start-up): the list and buttons become what they
    // would have been with it from the start. An empty id changes nothing.
    void learnOwner(const QString &ownerId);
    // The group's kind, known only after the panel was made (a page opened
    // before its group's record): the invitation follows it. Roles come with
    // the next member list.
    void learnKind(int kind);
    void setAdmin(const QString &id, int role);
    void rename(const QString &id, const QString &name);
    // Roles of the selected row and of the user's own row; nothing is written
    // without a selection.
    void getRoleType(int &selectedRole, int &ownRole) const;
    // The role of a listed member, -1 for anyone else.
    int roleOf(const QString &id) const;

    const QString &ownerId() const { return m_ownerId; }
    int ownRole() const { return m_ownRole; }
    int groupKind() const { return m_kind; }
    bool isOwner() const;
    // User id to the name shown in this group; the message view reads it.
    QMap<QString, QString> &nameMap() { return m_nameMap; }
    const QMap<QString, QString> &nameMap() const { return m_nameMap; }
    const QStringList &inviteList() const { return m_inviteList; }

    GroupListModel *listModel() const { return m_listModel; }
    GroupSearchModel *searchModel() const { return m_searchModel; }
    groupProxyModel *listProxy() const { return m_listProxy; }
    QCompleter *completer() const { return m_completer; }
    QListView *view() const { return m_view; }
    SearchLineEdit *searchField() const { return m_search; }
    QPushButton *addUsersButton() const { return m_addUsers; }

    // The context menu for the selected row; null without one. The caller
    // owns it.
    QMenu *buildMemberMenu();

signals:
    // The user may invite now, or no longer.
    void addUsersAllowed(bool allowed);
    // The owner moved; wasOwner/isOwner tell the user's part in it.
    void ownerMoved(bool wasOwner, bool isOwner);
    // Every member of the list populate() was given has its row.
    void membersListed();
    // "@ him": the page inserts the mention into its input box.
    void mentionRequested(const QString &userId, const QString &name);

public slots:
    void search(const QString &text);
    void oncustomContextMenuRequested(const QPoint &point);
    void onViewItemDoubleClicked(const QModelIndex &index);
    void onSendMessage();
    void onAtPerson();
    void onViewInfo();
    void onGiveGroup();
    void onSetAdmin();
    void onUnSetAdmin();
    void onRemovePerson();
    void onModifyCard();
    void onInviteUsers();
    void addInviteGroupItems();
    void onQuitGroup();
    // The server's refusal of a transfer or removal in this group.
    void showRefusal(const QString &groupId, const QString &message);

private:
    QString currentId() const;
    QString ownId() const;
    DataManager &directory() const;
    QString personName(const QString &id) const;
    PersonData *registered(const QString &id) const;
    GroupData *groupRecord(const QString &groupId) const;
    QString siteId() const;
    CommonSocket *socket() const;
    // Waits for the server's answer to an administrator change of id.
    void awaitRoleAnswer(CommonSocket &socket, const QString &id, int previousRole);
    // Asks; accepted runs once the user agrees.
    void confirm(const QString &text, std::function<void()> accepted);
    // Asks the server to add the people and departments picked.
    void invite(const QStringList &newKeys);
    void setNodeRole(const QString &id, int role, bool mentionsToo);
    void announceAddUsers(bool allowed);
    // "Add Users", or "Add to Talk" for a discussion.
    void nameAddUsers();
    // Rows of the listed members at from up to, not including, to.
    void addListedRows(int from, int to);

    ChatManager *m_engine;
    QString m_groupId;
    int m_kind;
    QString m_ownerId;
    int m_ownRole = 0;
    QMap<QString, QString> m_nameMap;
    QStringList m_inviteList;
    // Rows of the member list and of the completion by user id: a change
    // of a thousand members looks each up once.
    QHash<QString, GroupListNode *> m_members;
    QHash<QString, GroupSearchNode *> m_candidates;
    // The list being shown, a slice of rows per turn.
    ListedRows *m_rows = nullptr;

    GroupListModel *m_listModel = nullptr;
    GroupSearchModel *m_searchModel = nullptr;
    groupProxyModel *m_listProxy = nullptr;
    groupProxyModel *m_searchProxy = nullptr;
    QCompleter *m_completer = nullptr;

    QPushButton *m_addUsers = nullptr;
    SearchLineEdit *m_search = nullptr;
    QListView *m_view = nullptr;
};

#endif // GROUPMEMBERPANEL_H
