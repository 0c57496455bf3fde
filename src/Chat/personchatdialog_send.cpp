// Sending and message actions of the one-to-one page: sign requests,
// resends and favourites.
#include "personchatdialog.h"

#include "Data/Store/messagestore.h"

#include "Text/vmfbody.h"
#include "Data/datamanager.h"
#include "Data/persondata.h"
#include "Network/commonsocket.h"
#include "Network/messagestate.h"
#include "Text/styletextbrowser.h"

#include <QLabel>
#include <QVariant>

namespace {

constexpr int SignFlag = MessageFlag::MustSign;
constexpr int MaxCollectedChars = 2048;

} // namespace

void PersonChatDialog::onSendMessageButtonClicked()
{
    SendMessage(m_signButton->isChecked());
}

void PersonChatDialog::SendMessage(bool needSign)
{
    sendInput([needSign](QString &subject) {
        if (!needSign)
            return 0;
        subject = VmfBody::needSignWord();
        return int(SignFlag);
    });
}

BaseChatWidget::SendingStore PersonChatDialog::sendingStore(const QString &msgId, const QString &subject,
                                                            int flag) const
{
    const QPointer<ChatManager> manager = chatEngine();
    const QString peerId = m_chatId;
    return [manager, peerId, msgId, subject, flag](const QString &body, const QDateTime &time) {
        if (manager)
            manager->addLog(LogEntry::outgoing(peerId, msgId, time, body, subject, flag));
    };
}

BaseChatWidget::PacketSender PersonChatDialog::packetSender(const QString &msgId, const QString &subject,
                                                            int flag) const
{
    const QPointer<ChatManager> manager = chatEngine();
    const QString peerId = m_chatId;
    const QString peerName = m_peerName;
    return [manager, peerId, peerName, msgId, subject, flag](const QString &body) {
        if (manager)
            manager->addMsgSendMsgPacket(peerId, peerName, msgId, subject, body, flag);
    };
}

void PersonChatDialog::onResend(QString msgId)
{
    MessageRecord stored;
    if (!storedMessage(msgId, &stored) || resendWithPictures(msgId, stored.subject, stored.content))
        return;
    // Through the engine, so that the resend gets an acknowledgement deadline
    // of its own and the spinner cannot run for ever. A sign request is not
    // repeated.
    ChatManager *manager = chatEngine();
    manager->addMsgSendMsgPacket(m_chatId, m_nameLabel->text(), msgId, stored.subject, stored.content, 0);
    manager->sqlUpdateState(msgId, ChatManager::Sending);
}

void PersonChatDialog::addCollectionMsg(QString msgId)
{
    MessageRecord stored;
    if (!storedMessage(msgId, &stored))
        return;
    const QString &content = stored.content;
    if (content.size() > MaxCollectedChars)
        return;
    PersonData *person = directory().findPersonData(m_chatId);
    if (!person)
        return;
    CommonSocket *connection = chatEngine()->socket();
    if (!connection)
        return;
    if (!stored.own) {
        connection->addCollectMsgPacket(m_chatId, person->name(), person->name(), content);
        return;
    }
    // The user wrote it: the favourite is the user's, collected from the
    // conversation with the partner, and a file sent is on this disk.
    chatEngine()->noteCollectedFile(msgId, content);
    connection->addCollectMsgPacket(ownUserId(), ownName(), person->name(), content);
}
