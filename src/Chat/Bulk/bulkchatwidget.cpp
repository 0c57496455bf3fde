/*
 * Holds one child view at a time and picks it by whether the message store has a row for the bulk
 * id. The constructor looks in one table and finishEdit() in the other; load() copies the row into
 * the fields, and createDialog() builds the compose view or the message view from them. The other
 * calls go through composeView() or messageView(), which give null in the wrong mode, so such a
 * call does nothing or returns an empty list. For an unread message the reader list is requested
 * from cleanUnread() instead of when the view is built.
 */
#include "bulkchatwidget.h"

#include "Chat/Bulk/bulklists.h"
#include "Chat/Bulk/recvbulkmessdialog.h"
#include "Chat/Bulk/sendbulkmessdialog.h"
#include "Chat/Engine/chatmanager.h"
#include "Data/Store/messagestore.h"
#include "Network/commonsocket.h"
#include "Text/inputtextbrowser.h"

#include <QVBoxLayout>

namespace {

QString micros(const QDateTime &time)
{
    // Stored times have millisecond precision, so the last three digits are zeros: 1700000000123
    // ms becomes "1700000000123000".
    return QString::number(time.toMSecsSinceEpoch() * 1000);
}

} // namespace

BulkChatWidget::BulkChatWidget(QString bulkId, ChatManager &engine, QWidget *parent)
    : BaseChatWidget(BaseChatWidget::Bulk, std::move(bulkId), engine, parent)
{
    // No row yet means the message is still being written. This has to be settled before
    // createDialog(), which chooses the view by m_composing and reads the loaded fields.
    m_composing = !load(true);
    if (m_composing)
        m_state = ChatManager::Sending;
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    createDialog();
}

BulkChatWidget::~BulkChatWidget() = default;

bool BulkChatWidget::load(bool bulkTable)
{
    MessageStore::BulkRow row;
    // Leaves before any field is assigned, so a failed load keeps the earlier values.
    if (!chatEngine()->store().bulkRow(m_chatId, bulkTable, &row))
        return false;
    m_time = row.time;
    m_content = row.content;
    m_subject = row.subject;
    m_senderId = row.senderId;
    m_receivers = row.receivers;
    m_attachments = row.attachments;
    m_dataPath = row.dataPath;
    m_state = row.state;
    m_droppedFiles = row.droppedFiles;
    return true;
}

void BulkChatWidget::createDialog()
{
    if (m_composing) {
        auto *compose = new SendBulkMessDialog(m_chatId, *chatEngine(), this);
        connect(compose, &SendBulkMessDialog::sgnClose, this, &BaseChatWidget::sgnCLose);
        m_child = compose;
    } else {
        // An unread one is asked for once it is read, so the list counts the user.
        if (m_state != ChatManager::Unread)
            requestReaders();
        auto *view = new RecvBulkMessDialog(*chatEngine(), this);
        view->display(m_time, m_chatId, m_content, m_senderId, m_receivers, m_attachments, m_subject,
                      m_droppedFiles);
        m_child = view;
    }
    m_layout->addWidget(m_child);
}

void BulkChatWidget::cleanUnread()
{
    // Makes repeated calls harmless: the state changes to Read on the first one, so later ones
    // send no second receipt.
    if (m_state != ChatManager::Unread)
        return;
    m_state = ChatManager::Read;
    ChatManager *chat = chatEngine();
    chat->markBulkRead(m_chatId);
    if (CommonSocket *socket = chat->socket())
        socket->addMsgSetMsgReadedPacket(m_chatId, m_senderId, m_subject, micros(m_time));
    // The server answers in order: the receipt is taken before the list is made.
    requestReaders();
}

void BulkChatWidget::requestReaders()
{
    if (CommonSocket *socket = chatEngine()->socket())
        socket->addGetMassListPacket(m_chatId, 1, micros(m_time), m_dataPath);
}

void BulkChatWidget::setInputFocus()
{
    if (SendBulkMessDialog *compose = composeView())
        compose->getInput()->setFocus(Qt::OtherFocusReason);
}

void BulkChatWidget::initSendUserListView(const QList<QModelIndex> &rows)
{
    if (SendBulkMessDialog *compose = composeView())
        compose->initSendUserListView(rows);
}

void BulkChatWidget::initSendUserListViewByResend(const QString &receivers)
{
    if (SendBulkMessDialog *compose = composeView())
        compose->initSendUserListViewByResend(receivers);
}

QStringList BulkChatWidget::receivers() const
{
    SendBulkMessDialog *compose = composeView();
    if (!compose)
        return QStringList();
    // Persons come first, then departments, each department id carrying the prefix that tells it
    // from a person's id.
    QStringList entries = compose->receiverPersons();
    for (const QString &id : compose->receiverDepartments())
        entries.append(BulkLists::DepartmentPrefix + id);
    return entries;
}

void BulkChatWidget::finishEdit()
{
    if (m_child) {
        m_layout->removeWidget(m_child);
        m_child->hide();
        // Deletion waits for the event loop, so a call that began inside the old view can still
        // return into it. Until then the view is hidden, and clearing m_child keeps the accessors
        // from handing it out.
        m_child->deleteLater();
        m_child = nullptr;
    }
    // With a row in the other table the page turns into the message view; without one it starts
    // again with a fresh compose view.
    if (load(false)) {
        m_composing = false;
    } else {
        m_state = ChatManager::Sending;
        m_composing = true;
    }
    createDialog();
}

void BulkChatWidget::populateModel(int kind, const QString &readers)
{
    if (RecvBulkMessDialog *view = messageView())
        view->populateModel(kind, readers);
}

void BulkChatWidget::populateFromReply(int kind, const QByteArray &readers)
{
    if (RecvBulkMessDialog *view = messageView())
        view->populateFromReply(kind, readers);
}

void BulkChatWidget::updateModelItem(QString userId, QString name)
{
    if (RecvBulkMessDialog *view = messageView())
        view->updateModelItem(userId, name);
}

QStringList BulkChatWidget::readers() const
{
    RecvBulkMessDialog *view = messageView();
    return view ? view->readIds() : QStringList();
}

QStringList BulkChatWidget::unreadReceivers() const
{
    RecvBulkMessDialog *view = messageView();
    return view ? view->unreadIds() : QStringList();
}

SendBulkMessDialog *BulkChatWidget::composeView() const
{
    // The mode is checked as well as the type, and a child already destroyed reads as null through
    // the QPointer, so callers have to test the result.
    return m_composing ? qobject_cast<SendBulkMessDialog *>(m_child.data()) : nullptr;
}

RecvBulkMessDialog *BulkChatWidget::messageView() const
{
    return m_composing ? nullptr : qobject_cast<RecvBulkMessDialog *>(m_child.data());
}
