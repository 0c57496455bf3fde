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
}

void BulkChatWidget::initSendUserListViewByResend(const QString &receivers)
{
    m_receivers = receivers.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}
