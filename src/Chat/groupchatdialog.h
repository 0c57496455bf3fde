#ifndef GROUPCHATDIALOG_H
#define GROUPCHATDIALOG_H

#include "Chat/basechatwidget.h"
#include "Chat/chatmanager.h"

#include <QMap>
#include <QSet>

class ChatComposer;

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
    // Fills the member lists from a member list document.
    void populateModel(const QString &memberListXml);

    // Entries are a user id, ';' and a name.
    void addGroupItems(const QStringList &entries);
    void removePerson(const QStringList &userIds);
    void setAdmin(const QString &userId, int flag);
    void updateOwner(const QString &userId);
    void setTitle(const QString &name);
    void updateUserNameMap(const QString &userId, const QString &name);
    void displayCardModify();
    // A pinned message replaces the one shown before.
    void addTopWidget(const QString &content, const QDateTime &time, const QString &msgId);

    const QString &memberListXml() const { return m_memberListXml; }
    const QMap<QString, QString> &members() const { return m_members; }
    const QSet<QString> &admins() const { return m_admins; }
    const QString &ownerId() const { return m_ownerId; }
    const QString &title() const { return m_title; }
    const QList<TopBar> &topBars() const { return m_topBars; }
    // The own role in the group: 2 owner, 1 administrator, 0 member (also
    // before the member list has arrived).
    int ownRole() const;

public slots:
    // Opens the group's shared files, or raises them.
    void onShareFile();

private:
    QString m_memberListXml;
    QMap<QString, QString> m_members; // user id to shown name
    QSet<QString> m_admins;
    QString m_ownerId;
    QString m_title;
    QList<TopBar> m_topBars;
};

#endif // GROUPCHATDIALOG_H
