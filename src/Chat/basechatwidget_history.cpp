// The stored history of the one-to-one and group pages: reading it a page at
// a time, showing entries at the end or above the shown ones, and clearing it.
#include "basechatwidget.h"

#include "Chat/chatcontext.h"
#include "Chat/chatmanager.h"
#include "Chat/chatsql.h"
#include "Data/recentmanager.h"
#include "Data/storedtime.h"
#include "Text/messageframeproperty.h"
#include "Text/styletextbrowser.h"

#include <QTextCursor>

#include <algorithm>

QString BaseChatWidget::messageTable() const
{
    return m_chatType == Group ? QStringLiteral("vel_Msg_Group") : QStringLiteral("vel_Msg");
}

QString BaseChatWidget::ownerColumn() const
{
    return m_chatType == Group ? QStringLiteral("Group_ID") : QStringLiteral("User_ID");
}

QList<QVariantList> BaseChatWidget::readHistory(const QString &columns, int width, History which,
                                                const QDateTime &since)
{
    // Group tip lines have no id, so the row number orders them there.
    const QString tie = m_chatType == Group ? QStringLiteral("rowid") : QStringLiteral("Msg_ID");
    QString statement = QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ?")
                            .arg(columns, tie, messageTable(), ownerColumn());
    QVariantList values{m_chatId};
    if (which == History::Older) {
        statement += QStringLiteral(" AND (Send_Time < ? OR (Send_Time = ? AND %1 < ?))").arg(tie);
        values << m_earliestTime << m_earliestTime << m_earliestTie;
    }
    if (since.isValid()) {
        statement += QStringLiteral(" AND Send_Time >= ?");
        values << StoredTime::text(since);
    }
    statement += QStringLiteral(" ORDER BY Send_Time DESC, %1 DESC").arg(tie);
    if (!since.isValid()) {
        statement += QStringLiteral(" LIMIT ?");
        values << PageRows;
    }
    QList<QVariantList> rows = ChatSql::rows(statement, values, width + 1);
    std::reverse(rows.begin(), rows.end());
    if (!rows.isEmpty()) {
        m_earliestTime = rows.first().at(1).toString();
        m_earliestTie = rows.first().last();
    }
    if (!since.isValid() && rows.size() < PageRows)
        m_moreHistory = false;
    return rows;
}

QVariantList BaseChatWidget::storedMessage(const QString &msgId, const QString &columns, int width) const
{
    return ChatSql::firstRow(
        QStringLiteral("SELECT %1 FROM %2 WHERE Msg_ID = ? AND %3 = ?").arg(columns, messageTable(), ownerColumn()),
        {msgId, m_chatId}, width);
}

void BaseChatWidget::showMessage(PageMessage message, const QString &senderName, QTextCursor *cursor,
                                 QDateTime *previous)
{
    // The engine may hand over a message that the first history page showed.
    if (!cursor && findMessage(message.msgId))
        return;
    message.spinning = (message.flags & DisplayOwn) && message.state == ChatManager::Sending;
    // A row without id and sender is a tip line of a group event.
    if (message.msgId.isEmpty() && message.senderId.isEmpty())
        message.tip = message.body;
    if (cursor) {
        m_messages.prepend(message);
        if (!message.tip.isEmpty())
            m_view->insertTip(*cursor, message.body);
        else
            m_view->insertMessage(*cursor, *previous, message.msgId, message.senderId, message.time, senderName,
                                  message.body, ChatManager::msg_state(message.state), message.flags);
    } else {
        m_messages.append(message);
        if (!message.tip.isEmpty())
            m_view->appendTipMessage(StyleTextBrowser::TipInfo, message.body);
        else
            m_view->appendMessage(message.msgId, message.senderId, message.time, senderName, message.body,
                                  ChatManager::msg_state(message.state), message.flags);
    }
}

void BaseChatWidget::showOlder(
    const QList<QVariantList> &rows,
    const std::function<void(const QVariantList &row, QTextCursor *cursor, QDateTime *previous)> &show)
{
    QTextCursor cursor(m_view->document());
    cursor.movePosition(QTextCursor::Start);
    QDateTime previous(QDate(1970, 1, 1), QTime(0, 0));
    QList<PageMessage> older;
    for (const QVariantList &row : rows) {
        const int before = m_messages.size();
        show(row, &cursor, &previous);
        if (m_messages.size() > before)
            older.append(m_messages.takeFirst());
    }
    m_messages = older + m_messages;
}

void BaseChatWidget::onClearChat()
{
    ChatSql::write(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(messageTable(), ownerColumn()), {m_chatId});
    m_moreHistory = false;
    m_view->clear();
    m_messages.clear();
    if (RecentManager *recent = ChatContext::recent())
        recent->cheanChat(m_chatType == Group ? RecentManager::Group : RecentManager::Person, m_chatId);
}

void BaseChatWidget::listInRecent(const QDateTime &time, const QString &msgId, const QString &subject)
{
    if (RecentManager *recent = ChatContext::recent())
        recent->updateItem(time, m_chatType == Group ? RecentManager::Group : RecentManager::Person, msgId, m_chatId,
                           subject, 0);
}
