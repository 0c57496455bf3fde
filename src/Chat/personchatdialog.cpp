#include "personchatdialog.h"

#include "Chat/chatcomposer.h"
#include "Text/inputtextbrowser.h"

#include <QVBoxLayout>

#include "Data/storedtime.h"
#include "Network/commonsocket.h"
#include "velapplication.h"

#include <QSqlQuery>
#include <QTimer>
#include <QVariant>

namespace {

int displayFlags(bool alreadyRead, int msgflag, bool appCard)
{
    return (alreadyRead ? 1 : 0) | ((msgflag >> 14) & 8) | (appCard ? 16 : 0);
}

} // namespace

PersonChatDialog::PersonChatDialog(QString userId, QWidget *parent)
    : BaseChatWidget(BaseChatWidget::Person, std::move(userId), parent)
    , m_typingTimer(new QTimer(this))
{
    m_typingTimer->setSingleShot(true);
    m_typingTimer->setInterval(TypingMsecs);
    m_composer = new ChatComposer(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    layout->addWidget(m_composer);
    connect(m_composer->input(), &InPutTextBrowser::onSendFile, this, &PersonChatDialog::onSendFile);
}

PersonChatDialog::~PersonChatDialog() = default;

void PersonChatDialog::cleanUnread()
{
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT Msg_ID, Send_Time, Msg_Subject FROM vel_Msg WHERE User_ID = ? "
                                 "AND Msg_State = 1 AND Msg_Type = 0 AND Msg_Sender = 'false'"));
    query.addBindValue(m_chatId);
    if (!query.exec())
        return;
    QList<QStringList> rows;
    while (query.next()) {
        rows.append({query.value(0).toString(), query.value(1).toString(), query.value(2).toString()});
    }
    VelApplication *app = VelApplication::instance();
    CommonSocket *socket = app ? app->socket() : nullptr;
    QSqlQuery update;
    update.prepare(QStringLiteral("UPDATE vel_Msg SET Msg_State = 0 WHERE Msg_ID = ?"));
    for (const QStringList &row : qAsConst(rows)) {
        const QDateTime sent = StoredTime::parse(row.at(1));
        if (socket) {
            socket->addMsgSetMsgReadedPacket(row.at(0), m_chatId, row.at(2),
                                             QString::number(sent.toMSecsSinceEpoch() * 1000));
        }
        update.bindValue(0, row.at(0));
        update.exec();
    }
}

void PersonChatDialog::displayReceivedMessage(const QString &msgId, const QDateTime &time,
                                              const QString &body, ChatManager::msg_state state,
                                              bool alreadyRead, int msgflag, bool appCard)
{
    PageMessage message;
    message.msgId = msgId;
    message.senderId = m_chatId;
    message.time = time;
    message.body = body;
    message.state = state;
    message.flags = displayFlags(alreadyRead, msgflag, appCard);
    m_messages.append(message);
}

void PersonChatDialog::displaySendMessage(int platform, const QString &msgId, const QDateTime &time,
                                          const QString &body, ChatManager::msg_state state,
                                          bool alreadyRead, int msgflag, bool appCard)
{
    appendSentMessage(platform, msgId, time, body, state, displayFlags(alreadyRead, msgflag, appCard));
}

void PersonChatDialog::commitSendedMessage(const QString &msgId, const QDateTime &time)
{
    markMessageSent(msgId, time, ChatManager::Unread);
}

void PersonChatDialog::setSendFiled(QString &msgId)
{
    markMessageFailed(msgId);
}

void PersonChatDialog::setMsgWithdraw(const QString &msgId, const QString &text)
{
    markMessageWithdrawn(msgId, text);
}

void PersonChatDialog::cancelMessage(const QString &fileIds, const QString &msgId)
{
    Q_UNUSED(fileIds)
    Q_UNUSED(msgId)
}

void PersonChatDialog::setMsgReaded(const QString &msgId)
{
    if (PageMessage *message = findMessage(msgId))
        message->state = ChatManager::Read;
}

void PersonChatDialog::setInput()
{
    m_typingTimer->start();
}

bool PersonChatDialog::isPeerTyping() const
{
    return m_typingTimer->isActive();
}

void PersonChatDialog::displayShake()
{
    PageMessage tip;
    tip.time = QDateTime::currentDateTime();
    tip.tip = tr("You have received a window jitter");
    m_messages.append(tip);
}

void PersonChatDialog::onSendFile(const QString &path)
{
    m_filesToSend.append(path);
}
