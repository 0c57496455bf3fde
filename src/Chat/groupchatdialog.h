#ifndef GROUPCHATDIALOG_H
#define GROUPCHATDIALOG_H

#include "Chat/basechatwidget.h"
#include "Chat/chatmanager.h"

#include <QMap>
#include <QSet>

class ChatAtWidget;
class GroupMemberPanel;
class QVBoxLayout;

// The group chat page. The chat engine hands it messages and member lists
// directly.
class GroupChatDialog : public BaseChatWidget
{
    Q_OBJECT

public:
    // A bar above the view: a pinned message or an @-reminder.
    struct TopBar
    {
        QString msgId;
        QString text;
        QDateTime time;
    };

    explicit GroupChatDialog(QString groupId, QWidget *parent = nullptr);
    ~GroupChatDialog() override;

    // The last flag has no visible effect.
    void displaySendMessage(int platform, const QDateTime &time, const QString &msgId,
                            const QString &body, ChatManager::msg_state state, bool alreadyRead,
                            bool flag);
    // A message of a member, or with an empty id and sender a tip line.
    void displayReceivedMessage(const QDateTime &time, const QString &senderId, const QString &msgId,
                                const QString &body, ChatManager::msg_state state, bool alreadyRead,
                                bool flag);
    void commitSendedMessage(const QString &msgId, const QDateTime &time);
    void setSendFiled(QString &msgId);
    // Also drops the pinned bar of that message.
    void setMsgWithdraw(const QString &msgId, const QString &text);
    void cancelMessage(const QString &fileIds, const QString &msgId);
    void setTitle(const QString &name);
    const QString &title() const { return m_title; }

    // --- members, roles and bars (groupchatdialog_members.cpp) ---
    // Replaces the member list from a member list document, then shows the
    // stored bars not shown yet.
    void populateModel(const QString &memberListXml);
    // Entries are a user id, ';' and a name.
    void addGroupItems(const QStringList &entries);
    void removePerson(const QStringList &userIds);
    bool containsPerson(const QString &userId) const;
    void setAdmin(const QString &userId, int flag);
    void updateOwner(const QString &userId);
    void updateUserNameMap(const QString &userId, const QString &name);
    void displayCardModify();
    void getRoleType(int &selectedRole, int &ownRole) const;
    // A pinned message replaces the one shown before.
    void addTopWidget(const QString &content, const QDateTime &time, const QString &msgId);
    // Whether a pinned message of the sender may be kept: only the owner and
    // administrators pin. Shows the bar when the roles are known; before the
    // member list has come it is kept for the list to decide.
    bool acceptTopMessage(const QString &content, const QDateTime &time, const QString &msgId,
                          const QString &senderId);
    // The stored bars of the group that are not shown yet.
    void loadTopMsg();

    GroupMemberPanel *memberPanel() const { return m_memberPanel; }
    const QString &memberListXml() const { return m_memberListXml; }
    // Listed members: user id to shown name.
    QMap<QString, QString> members() const;
    // Every member the page has seen: user id to the name its messages show.
    const QMap<QString, QString> &nameMap() const;
    QSet<QString> admins() const;
    const QString &ownerId() const;
    QList<TopBar> topBars() const;
    const QList<ChatAtWidget *> &bars() const { return m_bars; }
    // The own role in the group: 2 owner, 1 administrator, 0 member (also
    // before the member list has arrived).
    int ownRole() const;

public slots:
    // Opens the group's shared files, or raises them.
    void onShareFile();

    // --- members and bars (groupchatdialog_members.cpp) ---
    // A message that mentions the user.
    void addAtWidget(const QString &msgId, const QDateTime &time, const QString &text);
    void onAtWClicked();
    void onAtWClosed();
    void onInviteUsers();
    void onQuitGroup();
    void addInviteGroupItems();

private:
    // Builds the member panel and the bar area; the constructor calls it.
    void setUpMembers();
    void insertBar(ChatAtWidget *bar);
    void dropBar(ChatAtWidget *bar);
    // Stored messages from the bar's time up to the oldest shown one.
    void loadHistoryDownTo(const ChatAtWidget *bar);

    QString m_title;

    // Members and bars.
    GroupMemberPanel *m_memberPanel = nullptr;
    QString m_memberListXml;
    bool m_membersListed = false;
    QFrame *m_messageArea = nullptr;
    QVBoxLayout *m_messageAreaLayout = nullptr;
    QList<ChatAtWidget *> m_bars;
    QDateTime m_oldestShown;
};

#endif // GROUPCHATDIALOG_H
