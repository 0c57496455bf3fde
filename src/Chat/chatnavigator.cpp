/*
 * Connects the chat code with the windows and the session: it passes message events to open
 * conversation pages, raises new-message tips, opens dialogs and hands out login values, socket
 * and settings. It installs itself as the ChatHost on construction and withdraws on destruction.
 * Pages are looked up through the conversations tab at the moment of use, and an event for a page
 * that is not open is dropped, so nothing here replaces storing a message. Both the tab and the
 * application pointer may be null, and the methods then do nothing or answer with null, false or a
 * default.
 */
#include "chatnavigator.h"

#include "Chat/Bulk/buldthreadprogrssbar.h"
#include "Chat/Bulk/bulkchatwidget.h"
#include "Chat/boardchatwidget.h"
#include "Chat/chatmanager.h"
#include "Chat/groupchatdialog.h"
#include "Chat/personchatdialog.h"
#include "Chat/verifychatdialog.h"
#include "Data/appsettings.h"
#include "Data/datamanager.h"
#include "Data/persondata.h"
#include "Data/plugininfo.h"
#include "Data/recentmodel.h"
#include "Group/addmemberdlg.h"
#include "Group/discussiongroupprofilewidget.h"
#include "Group/groupsettingwidget.h"
#include "Network/filesocketforchat.h"
#include "Platform/mediamodule.h"
#include "Tool/MyCollection/addcollectionresultwidget.h"
#include "Tool/qbasemessagebox.h"
#include "Workstation/maindialog.h"
#include "Workstation/shownewmessagetipwidget.h"
#include "Workstation/tabwidget_recent.h"
#include "velapplication.h"

#include <QApplication>

namespace {

// The conversations tab while it exists.
tabWidget_Recent *tab()
{
    // Read again on each call, not cached, because the tab can come and go while the navigator
    // lives. Callers must test the result for null.
    return tabWidget_Recent::m_recent;
}

// The group kind of discussions.
constexpr int DiscussionKind = 2;

} // namespace

ChatNavigator::ChatNavigator(VelApplication *app)
    : QObject(app)
    , m_app(app)
{
    // From here on ChatHost::installed() can return this object, so the members a call may need
    // have to be set before this line.
    ChatHost::install(this);
}

ChatNavigator::~ChatNavigator()
{
    // Clears the slot only if it still holds this object. If a second navigator was installed
    // later, destroying the first leaves the second in place.
    if (ChatHost::installed() == this)
        ChatHost::install(nullptr);
}

// --- pages -------------------------------------------------------------------

bool ChatNavigator::hasPages() const
{
    return tab() != nullptr;
}

// Null can mean that there is no tab as well as that no page is open; callers treat both alike.
// The other page lookups follow the same pattern.
PersonChatDialog *ChatNavigator::personPage(const QString &userId) const
{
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

// Gives no result, so a caller that needs the page has to look it up afterwards, as fillBulk()
// does.
void ChatNavigator::openPage(BaseNode::Type type, const QString &id)
{
    if (tab())
        tab()->CreateChat(type, id);
}

void ChatNavigator::openPageBehind(BaseNode::Type type, const QString &id)
{
    if (!tab())
        return;
    // With no current chat there is nothing to stay behind, so the page is opened in the ordinary
    // way. Otherwise the chat the user is in keeps its place.
    if (tab()->getCurrentChatId().isEmpty())
        tab()->CreateChat(type, id);
    else
        tab()->openPageBehind(type, id);
}

void ChatNavigator::showConversations()
{
    if (MainDialog *panel = m_app ? m_app->mainDialog() : nullptr)
        panel->setCurrentTab(MainDialog::RecentTab);
}

// --- messages on the pages ----------------------------------------------------

void ChatNavigator::messageAcknowledged(bool group, const QString &chatId, const QString &msgId,
                                        const QDateTime &time)
{
    // The flag chooses the lookup, so a group and a person with the same id are not confused. The
    // braces matter: without them the else would bind to the inner if, and messages to persons
    // would never be acknowledged.
    if (group) {
        if (GroupChatDialog *page = groupPage(chatId))
            page->commitSendedMessage(msgId, time);
    } else if (PersonChatDialog *page = personPage(chatId)) {
        page->commitSendedMessage(msgId, time);
    }
}

void ChatNavigator::messageFailed(bool group, const QString &chatId, const QString &msgId)
{
    // The page gets a local copy, so the caller's id stays as it was whatever the call does with
    // its argument.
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
}

void ChatNavigator::messageSending(bool group, const QString &chatId, const QString &msgId, const QDateTime &time,
                                   const QString &body)
{
    // The two pages take their arguments in different orders: time before id for a group, id
    // before time for a person.
    if (group) {
        if (GroupChatDialog *page = groupPage(chatId))
            page->displaySendMessage(0, time, msgId, body, ChatManager::Sending, false, false);
    } else if (PersonChatDialog *page = personPage(chatId)) {
        page->displaySendMessage(0, msgId, time, body, ChatManager::Sending, false, 0, false);
    }
}

// For a message of the user's own that was not typed into this page. It goes through the same
// display call as messageSending(), but as Unread instead of Sending, because it has already been
// sent; userId names the conversation.
void ChatNavigator::ownMessageArrived(const QString &userId, const QString &msgId, const QDateTime &time,
                                      const QString &body, int msgFlag, bool voice)
{
    if (PersonChatDialog *page = personPage(userId))
        page->displaySendMessage(1, msgId, time, body, ChatManager::Unread, false, msgFlag, voice);
}

void ChatNavigator::messageArrived(const QString &userId, const QString &msgId, const QDateTime &time,
                                   const QString &body, int msgFlag, bool voice)
{
    if (PersonChatDialog *page = personPage(userId))
        page->displayReceivedMessage(msgId, time, body, ChatManager::Read, false, msgFlag, voice);
}

void ChatNavigator::shaken(const QString &userId)
{
    if (PersonChatDialog *page = personPage(userId))
        page->displayShake();
}

// The application key doubles as the id of the board page.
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
    // Map before display, since displayCardModify() is given neither the member nor the card.
    page->updateUserNameMap(userId, card);
    page->displayCardModify();
}

// Fills the open chat page first and then, if the kind is known, the profile pane that belongs to
// that kind. Each is optional and skipped when absent.
void ChatNavigator::groupMembersListed(const QString &groupId, int groupKind, const QString &members)
{
    if (GroupChatDialog *page = groupPage(groupId))
        page->populateModel(members);
    // A negative kind means that it is not known which pane applies, so only the chat page is
    // filled.
    if (groupKind < 0)
        return;
    if (groupKind == DiscussionKind) {
        DiscussionGroupProfileWidget *pane = DiscussionGroupProfileWidget::getDiscussionProfileWidgetById();
        // The pane is fetched without an id and may be showing another group. If the list is for
        // g7 while the pane shows g9, the pane must stay untouched.
        if (pane && pane->currentGroupId() == groupId)
            pane->populate(members);
    } else {
        GroupSettingWidget *pane = GroupSettingWidget::getGroupSettingWidget();
        if (pane && pane->currentGroupId() == groupId)
            pane->populate(members);
    }
}

bool ChatNavigator::fillBulk(const QString &bulkId, const QString &receivers)
{
    // Opening gives no result, so the page is looked up again. Without a tab both steps come to
    // nothing and the caller gets false.
    openPage(BaseNode::Bulk, bulkId);
    BulkChatWidget *page = bulkPage(bulkId);
    if (page)
        page->initSendUserListViewByResend(receivers);
    return page != nullptr;
}

// Same steps as the overload above, but with rows of a model. Model indexes go stale when their
// model changes, so pass freshly taken ones.
bool ChatNavigator::fillBulk(const QString &bulkId, const QList<QModelIndex> &rows)
{
    openPage(BaseNode::Bulk, bulkId);
    BulkChatWidget *page = bulkPage(bulkId);
    if (page)
        page->initSendUserListView(rows);
    return page != nullptr;
}

void ChatNavigator::sendFileOnPage(const QString &userId, const QString &path)
{
    if (PersonChatDialog *page = personPage(userId))
        page->onSendFile(path);
}

// --- attention -----------------------------------------------------------------

bool ChatNavigator::inBackground() const
{
    MainDialog *panel = m_app ? m_app->mainDialog() : nullptr;
    // Without a main window the answer is false, not true. A minimized window counts as background
    // even if it still reports itself active.
    return panel && (!panel->isActiveWindow() || panel->isMinimized());
}

void ChatNavigator::alert()
{
    // The 0 keeps the alert going until the window becomes active. The null test matters because
    // Qt takes a null widget to mean all top-level windows.
    if (MainDialog *panel = m_app ? m_app->mainDialog() : nullptr)
        QApplication::alert(panel, 0);
}

// Shows a tip and flashes the main window for a new message, provided tips are switched on and the
// user is not already looking at the window. The message type decides which conversation the tip
// is for.
void ChatNavigator::announce(int msgType, const QString &senderId, const QString &senderName, const QString &msgId,
                             const QString &appKey, const QString &subject)
{
    // The directory's settings are the login's; the application's stand in.
    DataManager *data = DataManager::instance();
    AppSettings *appSettings = data && data->appSettings() ? data->appSettings() : settings();
    MainDialog *panel = m_app ? m_app->mainDialog() : nullptr;
    // Switching tips off also stops the flashing, since both come after this test.
    if (!appSettings || !appSettings->m_recvMsgTipShow || !panel)
        return;
    if (panel->isActiveWindow() && !panel->isMinimized())
        return;
    switch (msgType) {
    // The braces are required: picture is initialized inside the case, and C++ forbids jumping
    // past that to a later label.
    case 0: {
        const QPixmap picture = data ? QPixmap::fromImage(data->getPersonData(senderId)->image()) : QPixmap();
        ShowNewMessageTipWidget::showNewMessageTip(BaseNode::Person, senderId, picture, senderName, subject);
        QApplication::alert(panel, 0);
        break;
    }
    case 1: {
        // Stretched to exactly 40 by 40, ignoring proportions, so an 80 by 40 image would lose
        // half its width and none of its height.
        const QPixmap picture = QPixmap(QStringLiteral(":/images/Main/img_multi.png"))
                                    .scaled(40, 40, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The bulk conversation is the message's own.
        ShowNewMessageTipWidget::showNewMessageTip(BaseNode::Bulk, msgId, picture, senderName, subject);
        QApplication::alert(panel, 0);
        break;
    }
    case 3:
        // The tip needs a known application, but the flash below does not: with an empty or
        // unknown key the window still flashes. The key is tested first, so no lookup is made for
        // an empty one.
        if (const PluginInfo *entry = appKey.isEmpty() ? nullptr : RecentModel::application(appKey)) {
            ShowNewMessageTipWidget::showNewMessageTip(BaseNode::Board, appKey, entry->icon,
                                                       ChatManager::tr("Application"), subject);
        }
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

// --- session -------------------------------------------------------------------

const LoginValues *ChatNavigator::loginValues() const
{
    // A pointer to the application's object and not a copy, so it must not be used after the
    // application object is gone.
    return m_app ? &m_app->loginValues() : nullptr;
}

CommonSocket *ChatNavigator::socket() const
{
    return m_app ? m_app->socket() : nullptr;
}

AppSettings *ChatNavigator::settings() const
{
    return m_app ? m_app->settings() : nullptr;
}

QString ChatNavigator::autoReplyKey() const
{
    // Without an application the state counts as offline, which falls to the default branch. An
    // empty key means that no automatic reply applies; away and idle share one.
    switch (m_app ? m_app->userState() : int(VelApplication::StateOffline)) {
    case VelApplication::StateAway:
    case VelApplication::StateIdle:
        return QStringLiteral("Away");
    case VelApplication::StateBusy:
        return QStringLiteral("Busy");
    case VelApplication::StateDoNotDisturb:
        return QStringLiteral("Disturb");
    default:
        return QString();
    }
}

bool ChatNavigator::isOffline() const
{
    return !m_app || m_app->userState() == VelApplication::StateOffline;
}

// --- dialogs -------------------------------------------------------------------

void ChatNavigator::warn(const QString &message)
{
    // exec() runs its own event loop until the box is closed, so other events, including incoming
    // packets, can be handled before warn() returns.
    QBaseMessageBox box(m_app ? m_app->mainDialog() : nullptr, QBaseMessageBox::TipBox);
    box.setTypeAndText(message, QBaseMessageBox::warn);
    box.exec();
}

void ChatNavigator::collectResult(bool kept)
{
    (new addCollectionResultWidget(kept, nullptr))->show();
}

// Returns at once and reports later through done. Cancelling gives an empty list, so callers must
// take that as nothing to forward.
void ChatNavigator::pickForwardTargets(const std::function<void(const QStringList &)> &done)
{
    const bool withPanel = m_app && m_app->mainDialog();
    auto *picker = new addMemberDlg(8, 0, QStringList(), false, withPanel, nullptr);
    picker->showGroup();
    picker->setWindowTitle(ChatManager::tr("Select people to forward"));
    // The lambda copies done, because the reference would be dangling by the time the dialog
    // finishes. deleteLater() only schedules the deletion, so m_selectedKeys can still be read on
    // the next line.
    connect(picker, &QDialog::finished, picker, [picker, done](int result) {
        picker->deleteLater();
        done(result == QDialog::Accepted ? picker->m_selectedKeys : QStringList());
    });
    picker->open();
}

// Ties a progress window to a running transfer. The transfer must not be null, since Qt refuses
// such connections and nothing here would then move or close the bar.
void ChatNavigator::showUploadProgress(FileSocketForChat *transfer)
{
    auto *progress = new buldThreadProgrssBar(m_app ? m_app->mainDialog() : nullptr);
    connect(transfer, &FileSocketForChat::valueChange, progress, &buldThreadProgrssBar::onValueChange);
    // With progress as the context object, the lambda runs in the window's thread and not in the
    // transfer's, and is dropped if the window goes first. reject() hides it at once while the
    // deletion waits for the event loop.
    connect(transfer, &QThread::finished, progress, [progress] {
        progress->reject();
        progress->deleteLater();
    });
    // Gone with its transfer, however that ends.
    connect(transfer, &QObject::destroyed, progress, &QObject::deleteLater);
    progress->open();
}
