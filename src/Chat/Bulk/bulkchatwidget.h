#ifndef BULKCHATWIDGET_H
#define BULKCHATWIDGET_H

#include "Chat/basechatwidget.h"

#include <QDateTime>
#include <QList>
#include <QModelIndex>
#include <QPointer>
#include <QStringList>

class QVBoxLayout;
class RecvBulkMessDialog;
class SendBulkMessDialog;

// The page of one bulk message: the compose view until the message is
// stored and accepted, then the view of the sent or received message.
class BulkChatWidget : public BaseChatWidget
{
    Q_OBJECT

public:
    BulkChatWidget(QString bulkId, ChatManager &engine, QWidget *parent = nullptr);
    ~BulkChatWidget() override;

    // A received unread message turns read: stored so in both tables and
    // one receipt to the sender.
    void cleanUnread() override;
    void setInputFocus() override;

    // The receivers of a new message: organisation rows, or the receiver list
    // of an earlier bulk message. Only while composing.
    void initSendUserListView(const QList<QModelIndex> &rows);
    void initSendUserListViewByResend(const QString &receivers);

    // While composing: the receivers as the message will list them.
    QStringList receivers() const;

    // The server took the message sent from here: the page shows it as sent.
    void finishEdit();
    bool isComposing() const { return m_composing; }
    // The reader list (kind 1: ';'-separated ids) and single read notices;
    // only while showing the message.
    void populateModel(int kind, const QString &readers);
    // The server's answer as it came, read off the GUI thread.
    void populateFromReply(int kind, const QByteArray &readers);
    void updateModelItem(QString userId, QString name);

    // The receivers shown as having read the message, and the others.
    QStringList readers() const;
    QStringList unreadReceivers() const;

    SendBulkMessDialog *composeView() const;
    RecvBulkMessDialog *messageView() const;

private:
    // Fills the fields from the table's row; false when it has none.
    bool load(bool bulkTable);
    void createDialog();
    // The reader list, from the server (sent and received messages alike).
    void requestReaders();

    QVBoxLayout *m_layout = nullptr;
    QPointer<QWidget> m_child;
    bool m_composing = true;
    int m_state = 2;
    QDateTime m_time;
    QString m_content;
    QString m_subject;
    QString m_senderId;
    QString m_receivers;
    QString m_attachments;
    QString m_dataPath;
    int m_droppedFiles = 0;
};

#endif // BULKCHATWIDGET_H
