#include "bulkchatwidget.h"

BulkChatWidget::BulkChatWidget(QString bulkId, QWidget *parent)
    : BaseChatWidget(BaseChatWidget::Bulk, std::move(bulkId), parent)
{
}

BulkChatWidget::~BulkChatWidget() = default;

void BulkChatWidget::initSendUserListView(const QList<QModelIndex> &rows)
{
    m_receiverRows.clear();
    for (const QModelIndex &row : rows)
        m_receiverRows.append(QPersistentModelIndex(row));
    m_composing = true;
}

void BulkChatWidget::initSendUserListViewByResend(const QString &receivers)
{
    m_receivers = receivers.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    m_composing = true;
}

void BulkChatWidget::finishEdit()
{
    m_composing = false;
}

void BulkChatWidget::populateModel(int kind, const QString &readers)
{
    if (m_composing || kind != 1)
        return;
    for (const QString &id : readers.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (m_receivers.contains(id) && !m_readers.contains(id))
            m_readers.append(id);
    }
}

void BulkChatWidget::updateModelItem(QString userId, QString name)
{
    Q_UNUSED(name)
    if (!m_composing && m_receivers.contains(userId) && !m_readers.contains(userId))
        m_readers.append(userId);
}

QStringList BulkChatWidget::readers() const
{
    return m_readers;
}

QStringList BulkChatWidget::unreadReceivers() const
{
    QStringList unread;
    for (const QString &id : m_receivers) {
        if (!m_readers.contains(id))
            unread.append(id);
    }
    return unread;
}
