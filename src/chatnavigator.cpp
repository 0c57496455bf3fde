/*
 * Turns calls from the chat engine into actions on widgets. Nearly every call looks up the
 * conversations tab through the panel host, then the page for the given id, and does nothing on a
 * page that is not open. No page pointer is kept between calls, so pages and the panel itself may
 * come and go freely. Member lists also go to the side pane that shows the same group, and toasts,
 * taskbar alerts and dialogs hang on the main panel rather than on a page. The constructor
 * registers the object with the chat manager and the destructor takes it out again.
 */
#include "chatnavigator.h"

#include "Chat/Bulk/buldthreadprogrssbar.h"
#include "Chat/Bulk/bulkchatwidget.h"
#include "Chat/boardchatwidget.h"
#include "Chat/Engine/chatcontext.h"
#include "Chat/Engine/chatmanager.h"
#include "Chat/groupchatdialog.h"
#include "Chat/personchatdialog.h"
#include "Chat/verifychatdialog.h"
#include "Data/appsettings.h"
#include "Data/avatarpainter.h"
#include "Data/datamanager.h"
#include "Data/persondata.h"
#include "Data/plugininfo.h"
#include "Data/recentmodel.h"
#include "Data/webapplicationservice.h"
#include "Tool/addmemberdlg.h"
#include "Group/discussiongroupprofilewidget.h"
#include "Group/Engine/groupmanager.h"
#include "Group/groupsettingwidget.h"
#include "Network/filesocketforchat.h"
#include "Network/groupkind.h"
#include "Network/sessioncontroller.h"
#include "Platform/mediamodule.h"
#include "Tool/MyCollection/addcollectionresultwidget.h"
#include "Tool/noticeopenmsgdialog.h"
#include "Tool/qbasemessagebox.h"
#include "Workstation/maindialog.h"
#include "Workstation/panelhost.h"
#include "Workstation/shownewmessagetipwidget.h"
#include "Workstation/tabwidget_recent.h"

#include <QApplication>

ChatNavigator::ChatNavigator(PanelHost &host, ChatManager &chat, AvatarPainter &icons, QObject *parent)
    : QObject(parent)
    , m_host(host)
    , m_icons(icons)
    , m_chat(chat)
{
    // From here on the engine can call back into this object, which is why the references are set
    // in the initialiser list before it.
    chat.setHost(this);
    // A notice at login comes before its application's icon: the toast
    // telling of it takes the icon once it is in.
    connect(chat.directory().webApplications(), &WebApplicationService::pluginImageChanged, this,
            [this](const QString &appKey) {
                // The toast on screen now, if there is one. It may have moved on to another
                // conversation since the notice came, so both its type and its id must match the
                // application before it is touched.
                ShowNewMessageTipWidget *shown = ShowNewMessageTipWidget::m_showW;
                if (!shown || shown->conversationType() != BaseNode::Board || shown->conversationId() != appKey)
                    return;
                // The signal brings just the key, so the icon is fetched from the directory. Title
                // and body are handed back as they stand; the picture is what changes.
                const PluginInfo *entry = RecentModel::application(&m_chat.directory(), appKey);
                if (entry && !entry->icon.isNull())
                    shown->setInfo(BaseNode::Board, appKey, entry->icon, shown->titleText(), shown->bodyText());
            });
}

ChatNavigator::~ChatNavigator()
{
    // Another host may have been set in the meantime. Clearing without this check would unhook
    // that one too.
    if (m_chat.host() == this)
        m_chat.setHost(nullptr);
}

tabWidget_Recent *ChatNavigator::tab() const
{
    // Asked afresh on each call, since the panel may not exist yet or may be gone. Everything
    // below that needs a page passes through here, so a null result means there are no pages at
    // all.
    MainDialog *panel = m_host.mainDialog();
    return panel ? panel->recentTab() : nullptr;
}

// --- pages -------------------------------------------------------------------

PersonChatDialog *ChatNavigator::personPage(const QString &userId) const
{
    // Null covers both cases, no tab and no page open for the id, so callers need one check. The
    // other page lookups below follow the same rule.
    return tab() ? tab()->getPersonDialog(userId) : nullptr;
}

GroupChatDialog *ChatNavigator::groupPage(const QString &groupId) const
{
    return tab() ? tab()->getGroupDialog(groupId) : nullptr;
}

BulkChatWidget *ChatNavigator::bulkPage(const QString &bulkId) const
{
    return tab() ? tab()->getBulkDialog(bulkId) : nullptr;
}

BoardChatWidget *ChatNavigator::boardPage(const QString &boardId) const
{
    return tab() ? tab()->getBoardDialog(boardId) : nullptr;
}

VerifyChatDialog *ChatNavigator::verifyPage(const QString &verifyId) const
{
    return tab() ? tab()->getVerifyDialog(verifyId) : nullptr;
}

bool ChatNavigator::hasPage(BaseNode::Type type, const QString &id) const
{
    switch (type) {
    case BaseNode::Person:
        return personPage(id) != nullptr;
    case BaseNode::Group:
        return groupPage(id) != nullptr;
    case BaseNode::Bulk:
        return bulkPage(id) != nullptr;
    case BaseNode::Board:
        return boardPage(id) != nullptr;
    case BaseNode::Verify:
        return verifyPage(id) != nullptr;
    // Types without a kind of page here count as having none.
    default:
        return false;
    }
}

void ChatNavigator::openPage(BaseNode::Type type, const QString &id)
{
    // Without a tab the call has no effect and reports nothing. Callers that need the page must
    // look it up afterwards, as fillBulk does.
    if (tab())
        tab()->CreateChat(type, id);
}

void ChatNavigator::openPageBehind(BaseNode::Type type, const QString &id)
{
    if (!tab())
        return;
    // With no conversation in front there is nothing to stay behind, so the page is opened the
    // ordinary way. Otherwise the current conversation keeps its place.
    if (tab()->getCurrentChatId().isEmpty())
        tab()->CreateChat(type, id);
    else
        tab()->openPageBehind(type, id);
}

bool ChatNavigator::hasConversationsTab() const
{
    return tab() != nullptr;
}

QString ChatNavigator::currentChat() const
{
    // Empty both without a tab and when the tab has no current conversation; hasConversationsTab
    // tells the two apart.
    return tab() ? tab()->getCurrentChatId() : QString();
}

void ChatNavigator::showConversations()
{
    if (MainDialog *panel = m_host.mainDialog())
        panel->setCurrentTab(MainDialog::RecentTab);
}

// --- messages on the pages ----------------------------------------------------

void ChatNavigator::messageAcknowledged(bool group, const QString &chatId, const QString &msgId,
                                        const QDateTime &time)
{
    // The flag picks the kind of page, as group and person ids are looked up separately. When the
    // page is closed the acknowledgement changes nothing on screen.
    if (group) {
        if (GroupChatDialog *page = groupPage(chatId))
            page->commitSendedMessage(msgId, time);
    } else if (PersonChatDialog *page = personPage(chatId)) {
        page->commitSendedMessage(msgId, time);
    }
}

void ChatNavigator::messageFailed(bool group, const QString &chatId, const QString &msgId)
{
    QString id = msgId;
    if (group) {
        if (GroupChatDialog *page = groupPage(chatId))
            page->setSendFiled(id);
    } else if (PersonChatDialog *page = personPage(chatId)) {
        page->setSendFiled(id);
    }
}

void ChatNavigator::messageWithdrawn(bool group, const QString &chatId, const QString &msgId, const QString &notice)
{
    if (group) {
        if (GroupChatDialog *page = groupPage(chatId))
            page->setMsgWithdraw(msgId, notice);
    } else if (PersonChatDialog *page = personPage(chatId)) {
        page->setMsgWithdraw(msgId, notice);
    }
    // Runs whether or not a page was found, because a toast can be showing the withdrawn message
    // while its conversation is closed.
    ShowNewMessageTipWidget::messageWithdrawn(group ? BaseNode::Group : BaseNode::Person, chatId, msgId, notice);
}

void ChatNavigator::messageRead(const QString &userId, const QString &msgId)
{
    if (PersonChatDialog *page = personPage(userId))
        page->setMsgReaded(msgId);
}

void ChatNavigator::messageSending(bool group, const QString &chatId, const QString &msgId, const QDateTime &time,
                                   const QString &body)
{
    // Mind the argument order: the group page takes the time before the message id, the person
    // page the id before the time. The message is put up as Sending; messageAcknowledged or
    // messageFailed later finds it by the same id.
    if (group) {
        if (GroupChatDialog *page = groupPage(chatId))
            page->displaySendMessage(0, time, msgId, body, ChatManager::Sending, false, false);
    } else if (PersonChatDialog *page = personPage(chatId)) {
        page->displaySendMessage(0, msgId, time, body, ChatManager::Sending, false, 0, false);
    }
}

void ChatNavigator::ownMessageArrived(const QString &userId, const QString &msgId, const QDateTime &time,
                                      const QString &body, int msgFlag, bool voice)
{
    // Differs from messageSending in its first argument, 1 instead of 0, and in the state, Unread
    // instead of Sending. The flag and the voice mark are passed through as received.
    if (PersonChatDialog *page = personPage(userId))
        page->displaySendMessage(1, msgId, time, body, ChatManager::Unread, false, msgFlag, voice);
}

void ChatNavigator::messageArrived(const QString &userId, const QString &msgId, const QDateTime &time,
                                   const QString &body, int msgFlag, bool voice)
{
    // Shown with the state Read from the start, unlike a group message from someone else, which
    // groupMessageArrived shows as Unread.
    if (PersonChatDialog *page = personPage(userId))
        page->displayReceivedMessage(msgId, time, body, ChatManager::Read, false, msgFlag, voice);
}

void ChatNavigator::shaken(const QString &userId)
{
    if (PersonChatDialog *page = personPage(userId))
        page->displayShake();
}

void ChatNavigator::boardMessage(const QString &appKey, const QDateTime &time, const QString &msgId,
                                 const QString &subject, const QString &body, const QString &senderId)
{
    if (BoardChatWidget *board = boardPage(appKey))
        board->addBoard(time, msgId, subject, body, senderId, 1);
}

void ChatNavigator::peerTyping(const QString &userId)
{
    if (PersonChatDialog *page = personPage(userId))
        page->setInput();
}

void ChatNavigator::memberCardChanged(const QString &groupId, const QString &userId, const QString &card)
{
    GroupChatDialog *page = groupPage(groupId);
    if (!page)
        return;
    // The name map is changed before the page is told to show the card change; keep this order so
    // that the page already holds the new card by then.
    page->updateUserNameMap(userId, card);
    page->displayCardModify();
}

void ChatNavigator::groupMembersListed(const QString &groupId, int groupKind, const QList<ListedMember> &members)
{
    // The page and the side pane are filled independently: either may be open without the other.
    if (GroupChatDialog *page = groupPage(groupId))
        page->populateModel(members);
    // A negative kind means the list is for the page alone, and the panes are left as they are.
    if (groupKind < 0)
        return;
    if (groupKind == GroupKind::Discussion) {
        // The lookup takes no id in spite of its name. The pane may be showing another group, so
        // its current id is compared before the members go in.
        DiscussionGroupProfileWidget *pane = DiscussionGroupProfileWidget::getDiscussionProfileWidgetById();
        if (pane && pane->currentGroupId() == groupId)
            pane->populate(members);
    } else {
        GroupSettingWidget *pane = GroupSettingWidget::getGroupSettingWidget();
        if (pane && pane->currentGroupId() == groupId)
            pane->populate(members);
    }
}

// --- groups --------------------------------------------------------------------

void ChatNavigator::groupTip(const QString &groupId, const QDateTime &time, const QString &tip)
{
    // A tip has no sender and no message id, so both are empty. The true near the end sets it
    // apart from the ordinary messages of groupMessageArrived, which pass false there.
    if (GroupChatDialog *page = groupPage(groupId))
        page->displayReceivedMessage(time, QString(), QString(), tip, ChatManager::Unread, true, false);
}

void ChatNavigator::groupTips(const QString &groupId, const QDateTime &time, const QStringList &tips)
{
    if (GroupChatDialog *page = groupPage(groupId))
        page->displayTips(time, tips);
}

void ChatNavigator::groupMessageArrived(const QString &groupId, const QString &msgId, const QDateTime &time,
                                        const QString &senderId, const QString &body, bool own)
{
    GroupChatDialog *page = groupPage(groupId);
    if (!page)
        return;
    // The user's own messages take the sending side of the page and count as Read. Those of others
    // take the receiving side, carry the sender's id and start as Unread.
    if (own)
        page->displaySendMessage(1, time, msgId, body, ChatManager::Read, false, false);
    else
        page->displayReceivedMessage(time, senderId, msgId, body, ChatManager::Unread, false, false);
}

void ChatNavigator::groupPinned(const QString &groupId, const QString &subject, const QDateTime &time,
                                const QString &msgId)
{
    if (GroupChatDialog *page = groupPage(groupId))
        page->addTopWidget(subject, time, msgId);
}

void ChatNavigator::alertGroupPage(const QString &groupId)
{
    GroupChatDialog *page = groupPage(groupId);
    // Looks at the window the page sits in, while alert() flashes the main panel. Without an open
    // page there is no flashing.
    if (page && !page->window()->isActiveWindow())
        alert();
}

void ChatNavigator::groupToast(const QString &groupId, const QString &msgId, const QString &text)
{
    // A group missing from the engine's records has no name or picture to show, so no toast
    // appears.
    GroupData *record = m_chat.context().group(groupId);
    if (!record)
        return;
    QPixmap picture = QPixmap::fromImage(record->image());
    // A group without a picture of its own gets the default one for its kind, at 40 by 40.
    if (picture.isNull())
        picture = m_icons.defaultIcon(PersonData::Online, AvatarPainter::Medium, record->kind()).pixmap(40, 40);
    ShowNewMessageTipWidget::showNewMessageTip(m_host, BaseNode::Group, groupId, picture, record->name(), text, msgId);
}

void ChatNavigator::groupRenamed(const QString &groupId, const QString &name)
{
    if (GroupChatDialog *page = groupPage(groupId))
        page->setTitle(name);
}

void ChatNavigator::groupOwnerChanged(const QString &groupId, const QString &ownerId)
{
    if (GroupChatDialog *page = groupPage(groupId))
        page->updateOwner(ownerId);
}

void ChatNavigator::groupAdminChanged(const QString &groupId, const QString &userId, int flag)
{
    if (GroupChatDialog *page = groupPage(groupId))
        page->setAdmin(userId, flag);
}

void ChatNavigator::groupMemberNamed(const QString &groupId, const QString &userId, const QString &name)
{
    if (GroupChatDialog *page = groupPage(groupId))
        page->updateUserNameMap(userId, name);
}

void ChatNavigator::groupMembersAdded(const QString &groupId, int groupKind, const QStringList &entries)
{
    // Entries are handed on unparsed, the same list to the page and to the pane. As in
    // groupMembersListed, the pane must be showing this very group.
    if (GroupChatDialog *page = groupPage(groupId))
        page->addGroupItems(entries);
    if (groupKind == GroupKind::Discussion) {
        DiscussionGroupProfileWidget *pane = DiscussionGroupProfileWidget::getDiscussionProfileWidgetById();
        if (pane && pane->currentGroupId() == groupId)
            pane->addItems(entries);
    } else {
        GroupSettingWidget *pane = GroupSettingWidget::getGroupSettingWidget();
        if (pane && pane->currentGroupId() == groupId)
            pane->addItems(entries);
    }
}

void ChatNavigator::groupMembersRemoved(const QString &groupId, int groupKind, const QStringList &userIds)
{
    if (GroupChatDialog *page = groupPage(groupId))
        page->removePerson(userIds);
    // Discussions have their own pane; every other kind goes to the settings pane. The ids are
    // removed there in addition to the page, since neither updates the other from here.
    if (groupKind == GroupKind::Discussion) {
        DiscussionGroupProfileWidget *pane = DiscussionGroupProfileWidget::getDiscussionProfileWidgetById();
        if (pane && pane->currentGroupId() == groupId)
            pane->removePerson(userIds);
    } else {
        GroupSettingWidget *pane = GroupSettingWidget::getGroupSettingWidget();
        if (pane && pane->currentGroupId() == groupId)
            pane->removePerson(userIds);
    }
}

// --- bulk messages and verifications ---------------------------------------------

void ChatNavigator::bulkRead(const QString &bulkId, const QString &readerId, const QString &readerName)
{
    if (BulkChatWidget *page = bulkPage(bulkId))
        page->updateModelItem(readerId, readerName);
}

void ChatNavigator::bulkSent(const QString &bulkId)
{
    if (BulkChatWidget *page = bulkPage(bulkId))
        page->finishEdit();
}

void ChatNavigator::bulkReadersListed(const QString &bulkId, int kind, const QByteArray &readers)
{
    if (BulkChatWidget *page = bulkPage(bulkId))
        page->populateFromReply(kind, readers);
}

void ChatNavigator::verificationArrived(const QString &pageId, const QString &userId, const QString &userName,
                                        const QString &msgId, const QString &groupId, const QString &content,
                                        const QDateTime &time, int state, bool ownRequest)
{
    if (VerifyChatDialog *page = verifyPage(pageId))
        page->addBox(userId, userName, msgId, groupId, content, time, state, ownRequest);
}

void ChatNavigator::verificationChanged(const QString &pageId, const QString &msgId, int state)
{
    if (VerifyChatDialog *page = verifyPage(pageId))
        page->updateState(msgId, state);
}

void ChatNavigator::verificationRefused(const QString &pageId)
{
    if (VerifyChatDialog *page = verifyPage(pageId))
        page->answerRefused();
}

bool ChatNavigator::fillBulk(const QString &bulkId, const QString &receivers)
{
    // The page must exist before it can be filled, and openPage returns nothing, so the page is
    // looked up again. With no conversations tab the lookup gives null and the caller gets false.
    openPage(BaseNode::Bulk, bulkId);
    BulkChatWidget *page = bulkPage(bulkId);
    if (page)
        page->initSendUserListViewByResend(receivers);
    return page != nullptr;
}

bool ChatNavigator::fillBulk(const QString &bulkId, const QList<QModelIndex> &rows)
{
    // The rows are read after the page has opened, so the indexes must still be valid by then.
    openPage(BaseNode::Bulk, bulkId);
    BulkChatWidget *page = bulkPage(bulkId);
    if (page)
        page->initSendUserListView(rows);
    return page != nullptr;
}

void ChatNavigator::sendFileOnPage(const QString &userId, const QString &path)
{
    // Does not open a page by itself: the file goes out if the person's conversation is already
    // open, and otherwise nothing is sent from here.
    if (PersonChatDialog *page = personPage(userId))
        page->onSendFile(path);
}

// --- attention -----------------------------------------------------------------

bool ChatNavigator::inBackground() const
{
    MainDialog *panel = m_host.mainDialog();
    // True for a panel that is minimised or not the active window. Without a panel the answer is
    // false, as there is nothing to bring forward.
    return panel && (!panel->isActiveWindow() || panel->isMinimized());
}

void ChatNavigator::alert()
{
    // A duration of 0 keeps the taskbar entry flashing until the window becomes active.
    if (MainDialog *panel = m_host.mainDialog())
        QApplication::alert(panel, 0);
}

void ChatNavigator::announce(int msgType, const QString &senderId, const QString &senderName, const QString &msgId,
                             const QString &appKey, const QString &subject)
{
    DataManager &data = m_chat.directory();
    MainDialog *panel = m_host.mainDialog();
    // The user's setting rules out everything below, the taskbar alert included. The panel is
    // needed as the window to flash.
    if (!data.appSettings()->recvMsgTipShow() || !panel)
        return;
    // Same test as inBackground(), turned round: with the panel in front neither toast nor alert
    // is wanted.
    if (panel->isActiveWindow() && !panel->isMinimized())
        return;
    // The type decides which id the toast carries: the sender for 0, the message for 1 and the
    // application key for 3. Any other value passes silently.
    switch (msgType) {
    case 0: {
        const QPixmap picture = QPixmap::fromImage(data.getPersonData(senderId)->image());
        ShowNewMessageTipWidget::showNewMessageTip(m_host, BaseNode::Person, senderId, picture, senderName, subject,
                                                   msgId);
        QApplication::alert(panel, 0);
        break;
    }
    case 1: {
        const QPixmap picture = QPixmap(QStringLiteral(":/images/Main/img_multi.png"))
                                    .scaled(40, 40, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The bulk conversation is the message's own.
        ShowNewMessageTipWidget::showNewMessageTip(m_host, BaseNode::Bulk, msgId, picture, senderName, subject);
        QApplication::alert(panel, 0);
        break;
    }
    case 3:
        // An empty key skips the lookup, and an unknown application gives null; both leave out the
        // toast.
        if (const PluginInfo *entry = appKey.isEmpty() ? nullptr : RecentModel::application(&data, appKey)) {
            // Until its icon is in, the picture its board has in the list.
            const QPixmap picture =
                entry->icon.isNull() ? QPixmap(QStringLiteral(":/images/Main/plugin.png")) : entry->icon;
            ShowNewMessageTipWidget::showNewMessageTip(m_host, BaseNode::Board, appKey, picture,
                                                       ChatManager::tr("Application"), subject);
        }
        // Outside the condition, so the taskbar flashes even when no application was found for a
        // toast.
        QApplication::alert(panel, 0);
        break;
    default:
        break;
    }
}

void ChatNavigator::playSound(const QString &path)
{
    MediaModule::play(path);
}

void ChatNavigator::readNotice(BaseNode::Type type, const QString &readerId, const QString &readerName,
                               const QString &subject, const QDateTime &opened)
{
    NoticeOpenMsgDialog::showNoticeOpenMsgDialog(m_host, type, readerId, readerName, subject, opened);
}

// --- session -------------------------------------------------------------------

const LoginValues *ChatNavigator::loginValues() const
{
    // Points at the panel host's own values rather than a copy, so it must not be kept longer than
    // the host.
    return &m_host.loginValues();
}

CommonSocket *ChatNavigator::socket() const
{
    return m_host.socket();
}

QString ChatNavigator::autoReplyKey() const
{
    // Away and idle share one key. All states not named here, offline among them, give an empty
    // string, meaning no key.
    switch (m_host.session()->userState()) {
    case SessionController::StateAway:
    case SessionController::StateIdle:
        return QStringLiteral("Away");
    case SessionController::StateBusy:
        return QStringLiteral("Busy");
    case SessionController::StateDoNotDisturb:
        return QStringLiteral("Disturb");
    default:
        return QString();
    }
}

QWidget *ChatNavigator::mainWindow() const
{
    return m_host.mainDialog();
}

ToolHost &ChatNavigator::tools() const
{
    // The panel host doubles as the host of the tools, so it is handed out directly.
    return m_host;
}

void ChatNavigator::addContact(const QString &userId, const QString &categoryId, QWidget *parent)
{
    m_host.addContact(userId, categoryId, parent);
}

void ChatNavigator::onGrabFinished(QObject *receiver, const std::function<void()> &done)
{
    // The connection ends with the receiver or the navigator, whichever goes first. It is not a
    // one-time call: done runs after each grab, and connecting twice runs it twice.
    connect(this, &ChatNavigator::grabFinished, receiver, done);
}

bool ChatNavigator::isOffline() const
{
    return m_host.session()->userState() == SessionController::StateOffline;
}

// --- dialogs -------------------------------------------------------------------

void ChatNavigator::warn(const QString &message)
{
    QBaseMessageBox::tell(m_host.mainDialog(), message, QBaseMessageBox::warn);
}

void ChatNavigator::collectResult(bool kept)
{
    (new addCollectionResultWidget(kept, m_host, nullptr))->show();
}

void ChatNavigator::pickForwardTargets(const std::function<void(const QStringList &)> &done)
{
    // The picker is told whether there is a main panel, since forwarding can also be asked for
    // without one.
    const bool withPanel = m_host.mainDialog() != nullptr;
    DataManager &data = m_chat.directory();
    auto *picker = new addMemberDlg(8, 0, QStringList(), false, withPanel, nullptr, data);
    // Without a group manager the picker gets a null model for its groups.
    picker->showGroup(data.groupManager() ? data.groupManager()->model() : nullptr);
    picker->setWindowTitle(ChatManager::tr("Select people to forward"));
    // QDialog emits finished on accept and on reject alike, so done runs in both cases. A
    // cancelled dialog gives an empty list, which the caller must take as nothing to forward.
    connect(picker, &QDialog::finished, picker, [picker, done](int result) {
        // Deletion waits for the event loop, so reading the selected keys on the next line still
        // works.
        picker->deleteLater();
        done(result == QDialog::Accepted ? picker->selectedKeys() : QStringList());
    });
    // Returns at once; the choice comes later through done. Whatever done captures must last until
    // then.
    picker->open();
}

void ChatNavigator::showUploadProgress(FileSocketForChat *transfer)
{
    auto *progress = new buldThreadProgrssBar(m_host.mainDialog());
    // The transfer is a thread. With the dialog as receiver, its signals are delivered in the
    // dialog's own thread, where widgets may be touched.
    connect(transfer, &FileSocketForChat::valueChange, progress, &buldThreadProgrssBar::onValueChange);
    connect(transfer, &QThread::finished, progress, [progress] {
        progress->reject();
        // The transfer's destruction asks for the same deletion again. Qt allows that: the object
        // is deleted once.
        progress->deleteLater();
    });
    // Gone with its transfer, however that ends.
    connect(transfer, &QObject::destroyed, progress, &QObject::deleteLater);
    // Opened after the connections are made, so the dialog is already listening when it appears.
    // The call does not wait for the transfer.
    progress->open();
}
