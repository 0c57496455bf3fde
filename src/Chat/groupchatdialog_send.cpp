// Sending and message actions of the group page: pins, resends, favourites,
// clearing, the alert menu and the chat log.
#include "groupchatdialog.h"

#include "Chat/chatatwidget.h"
#include "Chat/chatcomposer.h"
#include "Data/Store/messagestore.h"
#include "Text/vmfbody.h"
#include "Data/appsettings.h"
#include "Data/datamanager.h"
#include "Data/groupdata.h"
#include "Data/persondata.h"
#include "Data/Store/storedtime.h"
#include "Group/Engine/groupmanager.h"
#include "Network/commonsocket.h"
#include "Text/styletextbrowser.h"
#include "Tool/urlview.h"
#include "Tool/basetoolbutton.h"
#include "Chat/Engine/chatcontext.h"
#include "Chat/Engine/pageservices.h"
#include "Chat/chatlogurl.h"
#include "Chat/Engine/chatmanager.h"
#include "Data/webapplicationservice.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QVariant>

#include <memory>

namespace {

// Counted with QString::size() over the whole stored content: 2048 units are still collected, 2049
// are dropped without a message.
constexpr int MaxCollectedChars = 2048;

} // namespace

void GroupChatDialog::onSendMessageButtonClicked()
{
    SendMessage();
}

void GroupChatDialog::SendMessage()
{
    // The lambda supplies the message's flag, StickyFlag for a pin and 0 otherwise, and leaves its
    // string argument as it is.
    sendInput([this](QString &) {
        if (!m_stickyButton->isChecked())
            return 0;
        // Released as the flag is taken, so one press pins one message and the next goes out
        // plain.
        m_stickyButton->setChecked(false);
        return int(StickyFlag);
    });
}

// Builds the step that writes an outgoing message to the log in the Sending state. Everything it
// needs is captured by value, so it does not touch the page when it runs.
BaseChatWidget::SendingStore GroupChatDialog::sendingStore(const QString &msgId, const QString &subject,
                                                           int flag) const
{
    const QPointer<ChatManager> manager = chatEngine();
    const LoginValues *values = manager ? manager->loginValues() : nullptr;
    // A copy, so that the closure keeps no pointer into the manager; with no manager or no login
    // the sender's id and name are empty.
    const LoginValues login = values ? *values : LoginValues();
    return [manager, groupId = m_chatId, name = groupName(), userId = login.userId, userName = login.displayName,
            msgId, subject, flag](const QString &body, const QDateTime &time) {
        // The QPointer turns null when the manager is destroyed, and the closure then does
        // nothing.
        if (manager) {
            manager->addGroupLog(groupId, name, msgId, time, body, subject, true, ChatManager::Sending, userId,
                                 userName, flag, 0, 0);
        }
    };
}

// The sending counterpart of sendingStore(). Give both the same msgId and flag, or the logged
// message and the packet no longer match.
BaseChatWidget::PacketSender GroupChatDialog::packetSender(const QString &msgId, const QString &subject,
                                                           int flag) const
{
    const QPointer<ChatManager> manager = chatEngine();
    const QString groupId = m_chatId;
    return [manager, groupId, msgId, subject, flag](const QString &body) {
        if (manager)
            manager->addGroupSendMsgPacket(groupId, msgId, subject, body, flag);
    };
}

// Sends a stored message again under its old id. It stops when the message is not in the store, or
// when resendWithPictures() returns true for it.
void GroupChatDialog::onResend(QString msgId)
{
    MessageRecord stored;
    if (!storedMessage(msgId, &stored) || resendWithPictures(msgId, stored.subject, stored.content))
        return;
    // Through the engine, so that the resend gets an acknowledgement deadline
    // of its own and the spinner cannot run for ever. A pin is not repeated.
    ChatManager *manager = chatEngine();
    manager->addGroupSendMsgPacket(m_chatId, msgId, stored.subject, stored.content, 0);
    manager->sqlUpdateGroupState(msgId, ChatManager::Sending);
    // The page keeps its own record of the message, apart from the engine's state; findMessage()
    // may give null, and then there is no spinner to start.
    if (PageMessage *message = findMessage(msgId)) {
        message->state = ChatManager::Sending;
        message->spinning = true;
    }
}

// Each check that fails ends the request silently: message not stored, content too long, sender or
// group unknown, no connection.
void GroupChatDialog::addCollectionMsg(QString msgId)
{
    QString senderId;
    QString content;
    if (!chatEngine()->store().groupMessages().authorAndContent(msgId, &senderId, &content))
        return;
    if (content.size() > MaxCollectedChars)
        return;
    PersonData *person = directory().findPersonData(senderId);
    const GroupData *group = context().group(m_chatId);
    if (!person || !group)
        return;
    // Tested before noteCollectedFile(), so that without a connection no file is noted for a
    // favourite that was not sent.
    CommonSocket *connection = chatEngine()->socket();
    if (!connection)
        return;
    // A file the user sent is on this disk.
    if (senderId == ownUserId())
        chatEngine()->noteCollectedFile(msgId, content);
    // The source label is built from the group's name: a group called Sales gives "Group-Sales".
    connection->addCollectMsgPacket(senderId, person->name(), QStringLiteral("Group-%1").arg(group->name()), content);
}

void GroupChatDialog::onClearChat()
{
    BaseChatWidget::onClearChat();
    chatEngine()->store().tops().clearGroupTops(m_chatId);
    // deleteLater() leaves a bar alive until control is back in the event loop, in case one of its
    // own signals led here. The list is emptied at once, so no pointer outlives its bar.
    for (ChatAtWidget *bar : qAsConst(m_bars))
        bar->deleteLater();
    m_bars.clear();
}

// The caller deletes the menu. The button is its parent as well, which is harmless: a deleted
// child takes itself off its parent.
QMenu *GroupChatDialog::buildAlertMenu()
{
    auto *menu = new QMenu(m_msgSettingButton);
    QAction *withAlerts = menu->addAction(tr("Receive with Alerts"));
    QAction *withoutAlerts = menu->addAction(tr("Receive without Alerts"));
    withAlerts->setCheckable(true);
    withoutAlerts->setCheckable(true);
    // The shield flag is the opposite of alerts. Without a group record neither entry is checked.
    if (const GroupData *group = context().group(m_chatId)) {
        withAlerts->setChecked(!group->shieldFlag());
        withoutAlerts->setChecked(group->shieldFlag());
    }
    connect(withAlerts, &QAction::triggered, this, [this] { setAlerts(true); });
    connect(withoutAlerts, &QAction::triggered, this, [this] { setAlerts(false); });
    return menu;
}

void GroupChatDialog::setAlerts(bool on)
{
    // The group may have gone while the menu was open; the setting in force
    // stays as it is.
    GroupData *group = context().group(m_chatId);
    // Equal values mean a change is due, as the flag is the reverse of on: with on true and the
    // flag true, the flag becomes false. With on true and the flag false, alerts are already on.
    if (group && group->shieldFlag() == on)
        group->updateShieldFlag(!on);
}

void GroupChatDialog::onmsgSettingBtnPressed()
{
    // exec() returns when the menu has closed, so the menu can be freed at the end of this
    // function.
    std::unique_ptr<QMenu> menu(buildAlertMenu());
    menu->exec(m_msgSettingButton->mapToGlobal(QPoint(0, m_msgSettingButton->height())));
    // The open menu can swallow the mouse release, which would leave the button drawn as pressed.
    m_msgSettingButton->setDown(false);
}

void GroupChatDialog::onChatlogPressed()
{
    WebApplicationService *web = directory().webApplications();
    // The log opens in two steps: ask for a token, then openPMsgManager() when it arrives. The
    // unique connection keeps repeated presses from opening it several times for one answer.
    connect(web, &WebApplicationService::getTokenFinished, this, &GroupChatDialog::openPMsgManager,
            Qt::UniqueConnection);
    web->getToken();
}

void GroupChatDialog::openPMsgManager()
{
    WebApplicationService *web = directory().webApplications();
    // Taken off after one use; otherwise any later token from this service would open the log
    // again.
    disconnect(web, &WebApplicationService::getTokenFinished, this, &GroupChatDialog::openPMsgManager);
    const LoginValues *login = chatEngine()->loginValues();
    PageServices *host = chatEngine()->pageServices();
    UrlView::openUrl(groupMessageLogUrl(login ? *login : LoginValues(), m_chatId), QLatin1String(ChatLogWindowKey),
                     host ? host->mainWindow() : nullptr);
}
