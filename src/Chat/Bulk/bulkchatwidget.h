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

private:
    QList<QPersistentModelIndex> m_receiverRows;
    QStringList m_receivers;
};

#endif // BULKCHATWIDGET_H
