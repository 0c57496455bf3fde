#ifndef TABWIDGET_RECENT_H
#define TABWIDGET_RECENT_H

#include "Data/basenode.h"
#include "Workstation/basetab.h"

#include <QMap>
#include <QModelIndex>
#include <QPointer>
#include <QString>

class BoardChatWidget;
class BulkChatWidget;
class GroupChatDialog;
class PersonChatDialog;
class QListView;
class QStackedWidget;
class VerifyChatDialog;

// The conversations tab: the conversation list beside the stack of open chat
// pages, each page kept under its item key ("Person@" and the id, ...).
// m_recent is the tab while it exists, else null.
class tabWidget_Recent : public BaseTab
{
    Q_OBJECT

public:
    explicit tabWidget_Recent(QWidget *parent = nullptr);
    ~tabWidget_Recent() override;

    static tabWidget_Recent *m_recent;

    // The page key of a conversation; empty for a type that has no page.
    static QString getSearchId(BaseNode::Type type, const QString &id);

    PersonChatDialog *getPersonDialog(const QString &userId) const;
    GroupChatDialog *getGroupDialog(const QString &groupId) const;
    BulkChatWidget *getBulkDialog(const QString &bulkId) const;
    BoardChatWidget *getBoardDialog(const QString &appId) const;
    VerifyChatDialog *getVerifyDialog(const QString &verifyId) const;

    // The chat id of the page on screen when it is of that kind, else empty.
    QString getCurrentPersonId() const;
    QString getCurrentGroupId() const;

    QWidget *createChild() override;
    QListView *view() const { return m_view; }

public slots:
    // Makes sure the conversation exists and shows its page, leaving the
    // list's selection where it is.
    void CreateChat(BaseNode::Type type, QString id);
    // Makes sure the conversation exists and selects its row.
    void setCurrentChat(int type, QString id);

private slots:
    void onViewItemActive(const QModelIndex &current, const QModelIndex &previous);

private:
    QWidget *page(BaseNode::Type type, const QString &id) const;
    QString currentIdOf(int chatType) const;

    QMap<QString, QPointer<QWidget>> m_chatPages;
    QStackedWidget *m_stack = nullptr;
    QListView *m_view = nullptr;
};

#endif // TABWIDGET_RECENT_H
