#ifndef BULKCHATWIDGET_H
#define BULKCHATWIDGET_H

#include "Chat/basechatwidget.h"

#include <QList>
#include <QModelIndex>
#include <QStringList>

// The page of one bulk message; a new one composes the message first.
class BulkChatWidget : public BaseChatWidget
{
    Q_OBJECT

public:
    explicit BulkChatWidget(QString bulkId, QWidget *parent = nullptr);
    ~BulkChatWidget() override;

    // The receivers of a new message: organisation rows, or the receiver list
    // of an earlier bulk message (entries separated by ";").
    void initSendUserListView(const QList<QModelIndex> &rows);
    void initSendUserListViewByResend(const QString &receivers);

    const QList<QPersistentModelIndex> &receiverRows() const { return m_receiverRows; }
    const QStringList &receivers() const { return m_receivers; }

    // The message went out: the page shows it as sent.
    void finishEdit();
    bool isComposing() const { return m_composing; }
    // Kind 1: the receivers of the ';'-separated list have read the message.
    void populateModel(int kind, const QString &readers);
    // One receiver read the message.
    void updateModelItem(QString userId, QString name);
    // The receivers by whether they read the message.
    QStringList readers() const;
    QStringList unreadReceivers() const;

private:
    QList<QPersistentModelIndex> m_receiverRows;
    QStringList m_receivers;
    QStringList m_readers;
    bool m_composing = false;
};

#endif // BULKCHATWIDGET_H
