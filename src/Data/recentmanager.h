#ifndef RECENTMANAGER_H
#define RECENTMANAGER_H

#include "Network/conversationkind.h"
#include "Network/fieldbounds.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class BaseNode;
class ConversationScreen;
class DataManager;
class RecentModel;
class RecentStore;

// The list of recent conversations: its nodes and model, the table
// vel_Recent_Contact that keeps it between runs, and the unread counts.
// Pinned conversations come first, each block newest first.
class RecentManager : public QObject
{
    Q_OBJECT

public:
    using Type = Conversation::Kind;
    static constexpr Type Person = Conversation::Person;
    static constexpr Type Group = Conversation::Group;
    static constexpr Type Bulk = Conversation::Bulk;
    static constexpr Type Board = Conversation::Board;
    static constexpr Type Verify = Conversation::Verify;

    // Larger lists lose their last rows when a conversation is recorded.
    static constexpr int MaxRows = 100;
    // Applications whose notices get no board are logged once each, up to
    // this many a run, their keys cut to MaxLoggedKeyChars.
    static constexpr int MaxReportedApplications = 64;
    static constexpr int MaxLoggedKeyChars = 64;
    // Conversations of groups not yet listed, held for the group lists
    // until one names the group; at most this many, their ids this large.
    static constexpr int MaxHeldGroups = FieldBounds::Groups;
    static constexpr qint64 MaxHeldBytes = 1 << 20;

    // A child of its directory, whose records and database it uses.
    explicit RecentManager(DataManager *directory);
    ~RecentManager() override;

    RecentModel *model() const { return m_model.get(); }
    // The sum of the conversations' unread counts.
    int totalUnread() const { return m_totalUnread; }

    // Creates the table when needed and loads the list; once per manager.
    void readSettings();
    // A group list is in: held conversations of groups it names are listed;
    // the others wait for a later list.
    void groupsListed();
    int heldGroupCount() const { return m_heldGroups.size(); }
    bool isHeld(const QString &groupId) const { return m_heldGroups.contains(groupId); }

    BaseNode *getNode(RecentManager::Type kind, const QString &id) const;
    // Whether the stored row of the conversation may name that message: not
    // once a later message is listed (a row names its newest message only).
    bool mayListMessage(RecentManager::Type kind, const QString &id, const QString &msgId) const;
    BaseNode *foundChatNode(RecentManager::Type kind, const QString &id) const;
    // Finds or opens a conversation; none for boards and verification.
    BaseNode *updateItem(RecentManager::Type kind, const QString &id);
    // Records a message; for a bulk message msgId is the sender. Returns the
    // increment actually counted (0 when its chat is on screen).
    int updateItem(const QDateTime &time, RecentManager::Type kind, const QString &msgId,
                   const QString &id, const QString &text, int increment);

    void cheanUnread(RecentManager::Type kind, const QString &id);
    // Counts never drop below 0.
    void changeUnread(RecentManager::Type kind, const QString &id, int delta);
    void setTop(BaseNode *node, bool top);
    void closeChat(RecentManager::Type kind, const QString &id);
    void closeChat(int kind, const QString &id) { closeChat(RecentManager::Type(kind), id); }
    void closeAllChat();
    // Blanks the entry's text and time; its table row goes.
    void cheanChat(RecentManager::Type kind, const QString &id);
    // The newest message was withdrawn.
    void withoutItem(RecentManager::Type kind, const QString &id, const QString &msgId,
                     const QString &notice);
    void removePerson(BaseNode *node);

    // Placement within the node's block (pinned first).
    void insertToTop(BaseNode *node);
    void moveToTop(BaseNode *node);
    void insertByTime(BaseNode *node);
    void moveByTime(BaseNode *node);

    void loadNode(int nodeType, const QString &id, const QDateTime &time, const QString &msgId,
                  const QString &text, bool top, QStringList &presence);

    static QString recentKey(RecentManager::Type kind, const QString &id);

    // While one lives, changes of the total are reported once, when the
    // last goes: a pass that lists a hundred conversations draws the
    // badges once, not a hundred times.
    class TotalHold
    {
    public:
        explicit TotalHold(RecentManager &recent);
        ~TotalHold();
        TotalHold(const TotalHold &) = delete;
        TotalHold &operator=(const TotalHold &) = delete;

    private:
        RecentManager &m_recent;
    };

    // Whether the person or group conversation's page is in sight: shown in
    // the active, non-minimised window. Its messages are read as they come.
    bool isShown(RecentManager::Type kind, const QString &id) const;
    // The screen asked; none (nothing shown) until the widget side sets one.
    void setScreen(const ConversationScreen *screen) { m_screen = screen; }
    const ConversationScreen *screen() const { return m_screen; }

signals:
    void totalUnreadChanged(int total);
    // A held group's conversation is listed: what came meanwhile may be
    // announced now.
    void heldGroupListed(const QString &groupId);

public slots:
    void onPluginImageChange(QString key);
    // A new application list: boards shown before it take their names and
    // pictures, boards of applications it no longer names go, and listed
    // applications with unread notices but no board get one.
    void onApplicationsListed();

private:
    // Shared by the manager's source files.
    static RecentStore storeOf(DataManager *directory);
    static QString verifyName(int kind);
    static QDateTime notFarAheadOfLocal(const QDateTime &stored);
    static QString groupLine(const QString &sender, const QString &subject);
    int rowOf(BaseNode *node) const;
    bool isListed(BaseNode *node) const;
    // None for a group the user's group list (or the last run's) does not
    // name: its conversation is held for the next list.
    BaseNode *makeGroupNode(const QString &id, const QString &msgId, const QString &text,
                            const QDateTime &time);
    void holdGroup(const QString &id);
    BaseNode *makeBulkNode(const QString &bulkId, const QString &senderId, const QString &text,
                           const QDateTime &time);
    // None once the application list has come without the application.
    BaseNode *makeBoardNode(const QString &appKey, const QString &msgId, const QString &text,
                            const QDateTime &time);
    bool applicationsListed() const;
    // Boards for listed applications whose unread notices have none.
    void addUnlistedBoards();
    // Says once per application why its notices have no board.
    void reportUnlistedApplication(const QString &appKey);
    void queuePresence(BaseNode *node, QStringList &presence) const;
    // Queues the user of a single new row for a presence query at once.
    void checkPresence(BaseNode *node) const;
    // Recounts the total from the nodes and, unless loading, reports it.
    void updateTotal(bool report = true);
    // Lists, while the list is being loaded, conversations with unread
    // messages but no stored row; the nodes it made.
    QList<BaseNode *> loadUnlisted(QStringList &presence);
    void writeRow(BaseNode *node, bool withTop);
    // Removes the last rows past MaxRows, their table rows too; never the
    // list's current row. The caller recounts the total.
    void dropOverflow();
    bool isCurrentRow(BaseNode *node) const;
    void deleteRow(BaseNode *node);
    void removeRow(int row);
    QString storedMsgId(BaseNode *node) const;

    DataManager *m_directory;
    const ConversationScreen *m_screen = nullptr;
    bool m_loaded = false;
    int m_totalUnread = 0;
    int m_totalHolds = 0;
    bool m_totalHeld = false; // a change waits for the last hold to go
    QMap<QString, BaseNode *> m_nodes;
    QSet<QString> m_reportedApplications;
    QSet<QString> m_heldGroups;
    qint64 m_heldBytes = 0;
    bool m_heldGroupsFullLogged = false;
    // Last, so the tree goes first, while the rest of the manager is whole.
    std::unique_ptr<RecentModel> m_model;
};

#endif // RECENTMANAGER_H
