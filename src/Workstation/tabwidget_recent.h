#ifndef TABWIDGET_RECENT_H
#define TABWIDGET_RECENT_H

#include "Data/basenode.h"
#include "Workstation/basetab.h"

#include <QDateTime>
#include <QMap>
#include <QModelIndex>
#include <QPointer>
#include <QString>

#include <functional>

class BaseChatWidget;
class BoardChatWidget;
class BulkChatWidget;
class GroupChatDialog;
class PersonChatDialog;
class QListView;
class QMenu;
class QStackedWidget;
class VerifyChatDialog;

// The conversations tab: the conversation list beside the stack of open chat
// pages, each page kept under its item key ("Person@" and the id, ...).
// Pages left on the stack unseen for more than ten minutes are closed by a
// sweep every minute.
class tabWidget_Recent : public BaseTab
{
    Q_OBJECT

public:
    explicit tabWidget_Recent(PanelHost &host, QWidget *parent = nullptr);
    ~tabWidget_Recent() override;

    // A page left this many seconds ago is closed by the next sweep.
    static constexpr int IdleSecs = 600;
    static constexpr int SweepMsecs = 60000;

    // The page key of a conversation; empty for a type that has no page.
    static QString getSearchId(BaseNode::Type type, const QString &id);

    PersonChatDialog *getPersonDialog(const QString &userId) const;
    GroupChatDialog *getGroupDialog(const QString &groupId) const;
    BulkChatWidget *getBulkDialog(const QString &bulkId) const;
    BoardChatWidget *getBoardDialog(const QString &appId) const;
    VerifyChatDialog *getVerifyDialog(const QString &verifyId) const;

    // The key of the page on screen; empty while the placeholder shows.
    QString getCurrentChatId() const;
    // The chat id of the page on screen when it is of that kind, else empty.
    QString getCurrentPersonId() const;
    QString getCurrentGroupId() const;
    QString getCurrentBulkId() const;
    QString getCurrentVerifyId() const;
    // The conversation id of the list's current row.
    QString getCurrentItemId() const;

    QWidget *createChild() override;
    void showMenu(const QPoint &globalPos) override;

    // Opens a conversation's page without taking the screen from the page
    // the user is working in.
    void openPageBehind(BaseNode::Type type, const QString &id);
    // The sweep: closes the pages left more than IdleSecs ago, except the one
    // on screen.
    void closeIdlePages();
    // The clock of leave times and the sweep; tests move it.
    void setClock(std::function<QDateTime()> clock);

    // The list's context menu for a row (none: the empty area); the caller
    // runs and deletes it.
    QMenu *contextMenu(const QModelIndex &index);

    QListView *view() const { return m_view; }
    QStackedWidget *pageStack() const { return m_stack; }
    // The chat page on the stack's top; null while the placeholder shows.
    BaseChatWidget *shownPage() const;
    // Marks the shown page's unread messages read once the user can read
    // it (BaseChatWidget::isInSight), the list's count with them.
    void readPageInSight();
    // The page on screen was put there by the tab (at a start, for a first
    // conversation, after its row went), not opened by the user: it shows
    // but reads nothing until the user opens its row or acts in it.
    bool shownPageUnopened() const;
    int pageCount() const { return m_chatPages.size(); }

public slots:
    // Makes sure the conversation exists and shows its page, its row the
    // list's current one.
    void CreateChat(BaseNode::Type type, QString id);
    // Makes sure the conversation exists and selects its row.
    void setCurrentChat(int type, QString id);
    void onDialogClose();
    void autoSelect();
    void onViewDoubleClicked(const QModelIndex &index);
    // A click on the current row shows its page should another be on screen.
    void onViewClicked(const QModelIndex &index);
    // Return or Space on a row: its page, with the keys in its message box.
    void onViewOpened(const QModelIndex &index);
    void onCustomContextMenuRequested(const QPoint &pos);
    void onViewItemActive(const QModelIndex &current, const QModelIndex &previous);
    void onRowsAboutToBeRemoved(const QModelIndex &parent, int first, int last);
    void onRowsInserted(const QModelIndex &parent, int first, int last);
    void onViewProfile();
    void onProcessOnlineReminder();
    void onViewMessageLog();
    void onQuit();
    void onModifyCard();
    void onRename();
    void onSetGroupMsgSetting();
    void onModifyHead();
    void onMessageLog();
    void onBulkSendAgain();
    void onDeleteSession();
    void onDeleteAllSession();
    void openGroupMsgManager();
    void onSetTop();

protected:
    void timerEvent(QTimerEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *page(BaseNode::Type type, const QString &id) const;
    QString currentIdOf(int chatType) const;
    BaseChatWidget *makePage(BaseNode::Type type, const QString &id);
    QDateTime now() const;
    // The group the menu entries act on: the right-clicked row's.
    QString menuGroupId() const;
    // The panel shows the tab before its page stack, and a window is
    // activated after it is shown: the read waits for the end of the turn.
    void readPageInSightLater();
    void watchWindow();
    // Chooses a row for the user: its page shows, unopened.
    void chooseRow(const QModelIndex &index);
    void setUnopened(QWidget *page);
    // The user opened the page on screen: it reads what it shows.
    void openedByUser();

    int m_sweepTimerId = 0;
    QMap<QString, QPointer<QWidget>> m_chatPages;
    QMap<QWidget *, QDateTime> m_leaveTimes;
    QStackedWidget *m_stack = nullptr;
    QListView *m_view = nullptr;
    std::function<QDateTime()> m_clock;
    // A bulk page whose own close signal is being handled: deleted later.
    QWidget *m_closingPage = nullptr;
    // The window whose state and activation bring the page into sight.
    QPointer<QWidget> m_watchedWindow;
    bool m_readQueued = false;
    bool m_choosing = false;
    QPointer<QWidget> m_unopenedPage;
    QObject *m_userActs = nullptr; // the application's filter while a page waits
    // Rows inserted while no page was open: the first row is chosen a turn later.
    bool m_insertQueued = false;
};

#endif // TABWIDGET_RECENT_H
