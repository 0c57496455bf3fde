#ifndef GROUPCHATDIALOG_H
#define GROUPCHATDIALOG_H

#include "Chat/basechatwidget.h"
#include "Chat/Engine/chatmanager.h"
#include "Data/memberlist.h"
#include "Network/groupkind.h"
#include "Network/messagestate.h"
#include "Network/chatfileinfo.h"

#include <QDateTime>
#include <QMap>
#include <QSet>

class BaseToolButton;
class ChatAtWidget;
class GroupMemberPanel;
class QLabel;
class QLineEdit;
class QMenu;
class QModelIndex;
class QPushButton;
class QTextCursor;
class QToolButton;
class QVBoxLayout;

// The page of one group, team or discussion. The chat engine hands it
// messages and member lists directly.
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

    // The group record's kind.
    enum PageKind {
        KindGroup = GroupKind::Group,
        KindTeam = GroupKind::Team,
        KindDiscussion = GroupKind::Discussion
    };
    // The message flag of a message that stays on top of the members' pages.
    static constexpr int StickyFlag = MessageFlag::Pinned;

    GroupChatDialog(QString groupId, ChatManager &engine, QWidget *parent = nullptr);
    ~GroupChatDialog() override;

    // Marks the stored unread messages of the other members read, each with
    // a read receipt.
    void cleanUnread() override;
    void setInputFocus() override;

    void displaySendMessage(int platform, const QDateTime &time, const QString &msgId, const QString &body,
                            ChatManager::msg_state state, bool alreadyRead, bool appCard);
    // A message of a member, or with an empty id and sender a tip line.
    void displayReceivedMessage(const QDateTime &time, const QString &senderId, const QString &msgId,
                                const QString &body, ChatManager::msg_state state, bool alreadyRead, bool appCard);
    // Tip lines of one event, oldest first, shown as one change of the view.
    void displayTips(const QDateTime &time, const QStringList &tips);
    // An id the page does not show changes nothing.
    void commitSendedMessage(const QString &msgId, const QDateTime &time);
    // Also drops the bar of that message.
    void setMsgWithdraw(const QString &msgId, const QString &text);
    void setTitle(const QString &name);

    const QString &title() const { return m_title; }

    // --- members, roles and bars (groupchatdialog_members.cpp) ---
    // Replaces the member list, then, once every member is listed, shows the
    // stored bars not shown yet.
    void populateModel(const QList<ListedMember> &members);
    // From a member list document.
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
    // The stored bars of the group that are not shown yet; a pinned one only
    // while its sender is the owner or an administrator.
    void loadTopMsg();

    GroupMemberPanel *memberPanel() const { return m_memberPanel; }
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

    int groupKind() const { return m_groupKind; }

    void loadLog();
    void loadMore() override;

    // Sends what the input box holds; "Sticky on top" pins this one message.
    void SendMessage();
    // The "Message setting" menu: whether the group's messages come with
    // alerts; a choice takes effect when its action triggers. The caller
    // owns the menu.
    QMenu *buildAlertMenu();

    // The member panel: an overlay over the splitter whose right column
    // holds the group name, the invitation button, the search field, the
    // member list and the leave button.
    QWidget *memberOverlay() const { return m_memberOverlay; }
    QFrame *memberColumn() const { return m_memberColumn; }
    // Puts the member list into the column, below the search field, with a
    // floating scroll bar; the page keeps no other list.
    QLabel *titleLabel() const { return m_titleLabel; }
    QLineEdit *nameEditor() const { return m_nameEdit; }
    BaseToolButton *stickyButton() const { return m_stickyButton; }
    QToolButton *membersButton() const { return m_membersButton; }
    QToolButton *shareButton() const { return m_shareButton; }
    QToolButton *addUsersButton() const { return m_addUsersButton; }
    QToolButton *editNameButton() const { return m_editNameButton; }
    BaseToolButton *voiceButton() const { return m_voiceButton; }
    BaseToolButton *msgSettingButton() const { return m_msgSettingButton; }

public slots:
    void onSendMessageButtonClicked() override;
    void onResend(QString msgId);
    void addCollectionMsg(QString msgId);
    // Also forgets the group's bars, shown and stored.
    void onClearChat() override;
    void onmsgSettingBtnPressed();
    void onChatlogPressed();
    void openPMsgManager();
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

    void onHeadDoubleClick(QString userId);
    void onDeleteFlag(bool deleted);
    void onViewShow();
    void onViewHide();
    void onEditGroupName();
    void onEditGroupNameAccept();
    void onEditGroupNameCancel();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    SendingStore sendingStore(const QString &msgId, const QString &subject, int flag) const override;
    PacketSender packetSender(const QString &msgId, const QString &subject, int flag) const override;

private:
    QFrame *buildHeader(QWidget *parent);
    QWidget *buildToolbar();
    void buildMemberPanel();
    void tailorToGroup();
    // Shows a stored row above the shown ones.
    void showOlderRow(const MessageRecord &row, QTextCursor *cursor, QDateTime *previous);
    void replayClickUnderPanel(QMouseEvent *event);
    void placeMemberOverlay();
    // Tips centre in the part of the messages the open member panel leaves.
    void coverMessages();
    static constexpr int PanelLineWidth = 1;
    // Space kept free between the member panel and the Send row.
    static constexpr int SendRowGap = 4;
    QString groupName() const;
    void setAlerts(bool on);
    // Builds the member panel and the bar area; the constructor calls it.
    void setUpMembers();
    // The header's invitation, sticky and name edit buttons follow the
    // user's role as the member panel learns it.
    void followAddUsers(bool allowed);
    void followOwner(bool wasOwner, bool isOwner);
    // Takes the kind and owner the group record names once it names them.
    void followGroupRecord();
    void insertBar(ChatAtWidget *bar);
    void dropBar(ChatAtWidget *bar);
    // Stored messages from the bar's time up to the oldest shown one.
    void loadHistoryDownTo(const ChatAtWidget *bar);
    void removeBar(int index);

    QString m_title;

    // Members and bars.
    GroupMemberPanel *m_memberPanel = nullptr;
    bool m_membersListed = false;
    QFrame *m_messageArea = nullptr;
    QVBoxLayout *m_messageAreaLayout = nullptr;
    QList<ChatAtWidget *> m_bars;

    int m_groupKind = KindDiscussion;
    // Tailored to the group's record; a page opened before it waits for it.
    bool m_tailored = false;
    bool m_owner = false;

    QWidget *m_container = nullptr;
    QFrame *m_header = nullptr;
    QLabel *m_titleLabel = nullptr;
    QToolButton *m_membersButton = nullptr;
    QToolButton *m_addUsersButton = nullptr;
    QToolButton *m_quitButton = nullptr;
    QToolButton *m_shareButton = nullptr;
    BaseToolButton *m_msgSettingButton = nullptr;
    BaseToolButton *m_stickyButton = nullptr;

    QWidget *m_memberOverlay = nullptr;
    QFrame *m_memberColumn = nullptr;
    QWidget *m_nameSection = nullptr;
    QLineEdit *m_nameEdit = nullptr;
    QToolButton *m_editNameButton = nullptr;
    QToolButton *m_acceptNameButton = nullptr;
    QToolButton *m_cancelNameButton = nullptr;
    QWidget *m_leaveSection = nullptr;
    QPushButton *m_leaveButton = nullptr;
};

#endif // GROUPCHATDIALOG_H
