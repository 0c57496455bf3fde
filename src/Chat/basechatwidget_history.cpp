// The stored history of the one-to-one and group pages: reading it a page at
// a time, showing entries at the end or above the shown ones, and clearing it.
#include "basechatwidget.h"

#include "Chat/Engine/chatcontext.h"
#include "Chat/Engine/chatmanager.h"
#include "Data/Store/messagestore.h"
#include "Data/recentmanager.h"
#include "Data/Store/storedtime.h"
#include "Data/withdrawalnotice.h"
#include "Text/messageframeproperty.h"
#include "Text/styletextbrowser.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

QList<MessageRecord> BaseChatWidget::readHistory(History which, const QDateTime &since)
{
    MessageStore::HistoryWindow window;
    if (which == History::Older) {
        window.before = true;
        window.beforeTime = m_earliestTime;
        window.beforeTie = m_earliestTie;
    }
    window.since = since;
    if (!since.isValid())
        window.limit = PageRows;
    QList<MessageRecord> rows = m_engine->store().conversation(m_chatType).history(m_chatId, window);
    std::reverse(rows.begin(), rows.end());
    if (!rows.isEmpty()) {
        m_earliestTime = rows.first().sendTime;
        m_earliestTie = rows.first().tie;
    }
    if (!since.isValid() && rows.size() < PageRows)
        m_moreHistory = false;
    m_timeAbove = QDateTime();
    if (!rows.isEmpty() && m_moreHistory) {
        // Time dividers of these rows are drawn after the row above them, as
        // they were when the rows came, so an older page shown later meets
        // them without a second divider for the same minute.
        MessageStore::HistoryWindow above;
        above.before = true;
        above.beforeTime = m_earliestTime;
        above.beforeTie = m_earliestTie;
        above.limit = 1;
        const QList<MessageRecord> row = m_engine->store().conversation(m_chatType).history(m_chatId, above);
        if (!row.isEmpty())
            m_timeAbove = StoredTime::parse(row.first().sendTime);
    }
    return rows;
}

QDateTime BaseChatWidget::timeAbove() const
{
    return m_timeAbove.isValid() ? m_timeAbove : QDateTime(QDate(1970, 1, 1), QTime(0, 0));
}

bool BaseChatWidget::storedMessage(const QString &msgId, MessageRecord *record) const
{
    return m_engine->store().conversation(m_chatType).record(m_chatId, msgId, record);
}

bool BaseChatWidget::pageBackFrom(const QString &msgId)
{
    if (msgId.isEmpty())
        return false;
    MessageRecord row;
    if (!m_engine->store().conversation(m_chatType).record(m_chatId, msgId, &row))
        return false;
    m_earliestTime = row.sendTime;
    m_earliestTie = row.tie;
    m_moreHistory = true;
    return true;
}

void BaseChatWidget::showMessage(PageMessage message, const QString &senderName, QTextCursor *cursor,
                                 QDateTime *previous)
{
    // The engine may hand over a message that the first history page showed,
    // and an older page may reach one still shown after a trim.
    if (!message.msgId.isEmpty() && m_shownIds.contains(message.msgId))
        return;
    message.spinning = (message.flags & DisplayOwn) && message.state == ChatManager::Sending;
    // A row without id and sender is a tip line of a group event.
    // A withdrawn message's line, in the language in use.
    if (message.msgId.isEmpty())
        message.body = WithdrawalNotice::shown(message.body);
    if (message.msgId.isEmpty() && message.senderId.isEmpty())
        message.tip = message.body;
    if (!message.msgId.isEmpty())
        m_shownIds.insert(message.msgId);
    QTextCursor start(cursor ? *cursor : m_view->endCursor());
    start.setKeepPositionOnInsert(true);
    if (cursor) {
        m_messages.prepend(message);
        m_entryStarts.prepend(start);
        if (!message.tip.isEmpty())
            m_view->insertTip(*cursor, message.body);
        else
            m_view->insertMessage(*cursor, *previous, message.msgId, message.senderId, message.time, senderName,
                                  message.body, ChatManager::msg_state(message.state), message.flags);
    } else {
        m_messages.append(message);
        m_entryStarts.append(start);
        if (!message.tip.isEmpty())
            m_view->appendTipMessage(StyleTextBrowser::TipInfo, message.body);
        else
            m_view->appendMessage(message.msgId, message.senderId, message.time, senderName, message.body,
                                  ChatManager::msg_state(message.state), message.flags);
        trimShown();
    }
}

void BaseChatWidget::showMessages(const QList<PageMessage> &messages)
{
    if (!m_view || messages.isEmpty())
        return;
    QTextCursor edit(m_view->document());
    edit.beginEditBlock();
    m_trimHeld = true;
    for (const PageMessage &message : messages)
        showMessage(message, QString(), nullptr, nullptr);
    m_trimHeld = false;
    edit.endEditBlock();
    trimShown();
}

void BaseChatWidget::appendTip(const PageMessage &tip, int state)
{
    m_messages.append(tip);
    if (!m_view) {
        m_entryStarts.append(QTextCursor());
        return;
    }
    QTextCursor start(m_view->endCursor());
    start.setKeepPositionOnInsert(true);
    m_entryStarts.append(start);
    m_view->appendTipMessage(StyleTextBrowser::Tip_State(state), tip.tip);
    trimShown();
}

void BaseChatWidget::showOlder(
    const QList<MessageRecord> &rows,
    const std::function<void(const MessageRecord &row, QTextCursor *cursor, QDateTime *previous)> &show)
{
    QTextCursor cursor(m_view->document());
    cursor.movePosition(QTextCursor::Start);
    QDateTime previous = timeAbove();
    QList<PageMessage> older;
    QList<QTextCursor> olderStarts;
    // The whole page is one edit, laid out once: the messages shown below
    // it only move down instead of moving again for every message.
    cursor.beginEditBlock();
    for (const MessageRecord &row : rows) {
        const int before = m_messages.size();
        show(row, &cursor, &previous);
        if (m_messages.size() > before) {
            older.append(m_messages.takeFirst());
            olderStarts.append(m_entryStarts.takeFirst());
        }
    }
    cursor.endEditBlock();
    // The entries that were first stayed put while the older ones went in
    // right where they started.
    for (QTextCursor &start : m_entryStarts) {
        if (start.position() >= cursor.position())
            break;
        start.setPosition(cursor.position());
    }
    m_messages = older + m_messages;
    m_entryStarts = olderStarts + m_entryStarts;
}

void BaseChatWidget::trimShown()
{
    const int count = m_messages.size();
    if (m_trimHeld || count <= MaxShownMessages || !m_view || m_entryStarts.size() != count)
        return;
    QScrollBar *bar = m_view->verticalScrollBar();
    const bool following = bar->value() >= bar->maximum();
    if (!following && count < 2 * MaxShownMessages)
        return;
    QTextDocument *doc = m_view->document();
    const auto topOf = [doc](const QTextCursor &start) {
        return doc->documentLayout()->blockBoundingRect(doc->findBlock(start.position())).top();
    };
    // A sixth more goes at once, so most arrivals trim nothing.
    int cut = count - MaxShownMessages + MaxShownMessages / 6;
    if (!following) {
        // What the reader sees stays where it is.
        while (cut > 0 && topOf(m_entryStarts.at(cut)) > bar->value())
            --cut;
    }
    // Older pages start below the first message kept, as stored.
    while (cut > 0 && cut < count && !pageBackFrom(m_messages.at(cut).msgId))
        ++cut;
    if (cut <= 0 || cut >= count)
        return;
    const int position = m_entryStarts.at(cut).position();
    const int scrolled = bar->value() - int(topOf(m_entryStarts.at(cut)) - topOf(QTextCursor(doc)));
    for (int n = 0; n < cut; ++n)
        m_shownIds.remove(m_messages.at(n).msgId);
    m_messages.erase(m_messages.begin(), m_messages.begin() + cut);
    m_entryStarts.erase(m_entryStarts.begin(), m_entryStarts.begin() + cut);
    m_view->removeAbove(position);
    if (following)
        m_view->scrollToBottom();
    else
        bar->setValue(scrolled);
}

void BaseChatWidget::onClearChat()
{
    m_engine->clearConversation(m_chatType, m_chatId);
    m_moreHistory = false;
    m_view->clear();
    m_messages.clear();
    m_entryStarts.clear();
    m_shownIds.clear();
    context().recent().cheanChat(m_chatType == Group ? RecentManager::Group : RecentManager::Person, m_chatId);
}

void BaseChatWidget::listInRecent(const QDateTime &time, const QString &msgId, const QString &subject)
{
    context().recent().updateItem(time, m_chatType == Group ? RecentManager::Group : RecentManager::Person, msgId,
                                  m_chatId, subject, 0);
}
