/*
 * Keeps the conversation list and the stack of chat pages in step, with the list's current row as
 * the driver. A change of row reaches onViewItemActive, which finds the page by its key or builds
 * it, raises it on the stack and stamps the page being left. Rows the tab picks itself go through
 * the same path with m_choosing set, so their page shows without its messages being read until the
 * user acts. Removing a row destroys its page, and a timer closes pages whose stamp has grown old.
 * The context menu slots take their conversation from the current row, so that row must be the one
 * the menu was opened for.
 */
#include "tabwidget_recent.h"

#include "Chat/boardchatwidget.h"
#include "Chat/Bulk/bulkchatwidget.h"
#include "Chat/Engine/chatmanager.h"
#include "Chat/groupchatdialog.h"
#include "Chat/personchatdialog.h"
#include "Chat/verifychatdialog.h"
#include "Data/basemodel.h"
#include "Data/datamanager.h"
#include "Data/groupdata.h"
#include "Data/recentmanager.h"
#include "Data/recentmodel.h"
#include "Data/Store/recentstore.h"
#include "Data/webapplicationservice.h"
#include "Group/groupitemmenuslot.h"
#include "Group/Engine/groupmanager.h"
#include "Network/commonsocket.h"
#include "Network/groupkind.h"
#include "Tool/PersonInfoWidget/personalinfowidget.h"
#include "Tool/urlview.h"
#include "View/recentcontactdelegate.h"
#include "View/recentlistview.h"
#include "Workstation/maindialog.h"
#include "Workstation/panelhost.h"
#include "Workstation/recenttabscreen.h"
#include "Workstation/tabwidget_group.h"
#include "Workstation/workstationsupport.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QListView>
#include <QMenu>
#include <QStackedWidget>
#include <QTimer>
#include <QTimerEvent>
#include <QUrl>

#include <memory>
#include <utility>

using namespace WorkstationSupport;

namespace {

// Relies on the page types lying side by side in the enum, with Person first and Verify last. It
// takes an int, so a raw number from a signal or a model role can be checked before it is cast.
bool hasPage(int type)
{
    return type >= BaseNode::Person && type <= BaseNode::Verify;
}

// Watches the whole application for the user's presses while a page the tab
// chose itself is on screen; installed only then.
class UserActs : public QObject
{
public:
    explicit UserActs(std::function<void(QWidget *)> pressed, QObject *parent)
        : QObject(parent)
        , m_pressed(std::move(pressed))
    {
    }

    // An application filter also sees events sent to objects that are not widgets, such as native
    // windows, hence the type test. A press that a widget ignores travels on to its parent and may
    // be reported again, so the callback must tolerate repeats. Returning false lets the event
    // reach its target unchanged.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress) {
            if (watched->isWidgetType())
                m_pressed(static_cast<QWidget *>(watched));
        }
        return false;
    }

private:
    std::function<void(QWidget *)> m_pressed;
};

} // namespace

tabWidget_Recent::tabWidget_Recent(PanelHost &host, QWidget *parent)
    : BaseTab(host, parent)
{
    new RecentTabScreen(this, *directory()->recentManager());
    // A coarse timer may drift by about five percent, some three seconds here, which does not
    // matter to a limit of ten minutes. A page left at 12:00:00 therefore goes at the first sweep
    // after 12:10:00, roughly a minute later at most.
    m_sweepTimerId = startTimer(SweepMsecs, Qt::CoarseTimer);

    auto *list = new RecentListView(this);
    m_view = list;
    m_view->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setIconSize(QSize(40, 40));
    BaseModel *model = directory()->recentManager()->model();
    // Before the view's own handlers: when the current row goes, the row the
    // view moves to is the tab's choice, not the user's.
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &parent, int first, int last) {
                const QModelIndex current = m_view->currentIndex();
                // With row 2 current, removing rows 1 to 3 sets the flag, while removing rows 3 to
                // 5 leaves it alone because the current row survives.
                if (current.isValid() && current.parent() == parent && current.row() >= first && current.row() <= last)
                    m_choosing = true;
            });
    // The view picks its new row while the removal is being announced, so once the rows are gone
    // the choice is over and later row changes count as the user's again.
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { m_choosing = false; });
    m_view->setModel(model);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    m_view->installEventFilter(this);

    connect(m_view, &QListView::doubleClicked, this, &tabWidget_Recent::onViewDoubleClicked);
    connect(m_view, &QListView::clicked, this, &tabWidget_Recent::onViewClicked);
    connect(list, &RecentListView::rowOpened, this, &tabWidget_Recent::onViewOpened);
    connect(m_view, &QWidget::customContextMenuRequested, this, &tabWidget_Recent::onCustomContextMenuRequested);
    // The selection model exists only once the view has a model, so this connection has to come
    // after setModel.
    if (m_view->selectionModel()) {
        connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
                &tabWidget_Recent::onViewItemActive);
    }
    // Connected after setModel so that it runs after the view's own handler. By then the view has
    // moved to another row if it could, and the removed conversation's page is no longer needed on
    // screen.
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, &tabWidget_Recent::onRowsAboutToBeRemoved);
    connect(model, &QAbstractItemModel::rowsInserted, this, &tabWidget_Recent::onRowsInserted);
    connect(model, &QAbstractItemModel::modelReset, this, &tabWidget_Recent::autoSelect);
    // Queued, so the row changes in a later turn of the event loop and not in the middle of the
    // code that emitted the signal.
    connect(&chatEngine(), &ChatManager::sgnSetChat, this, &tabWidget_Recent::setCurrentChat, Qt::QueuedConnection);

    // A view does not take ownership of its delegate, so the tab is made its parent.
    m_view->setItemDelegate(new RecentContactDelegate(this));

    fillWithView(this, m_view);
    // The first page is built only after the constructor has returned and the event loop runs.
    QTimer::singleShot(0, this, &tabWidget_Recent::autoSelect);
}

tabWidget_Recent::~tabWidget_Recent() = default;

void tabWidget_Recent::setClock(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
}

// An empty clock means system time, so passing an empty function to setClock goes back to it.
// Leave stamps and the sweep both read this clock and so stay comparable.
QDateTime tabWidget_Recent::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

// Puts the placeholder at index 0, and the rest of the class reads that index as "no conversation
// shown". Pages must therefore be added behind it. Callers here check m_stack first, since a
// second call would replace the stack while m_chatPages still refers to pages in the earlier one.
QWidget *tabWidget_Recent::createChild()
{
    m_stack = new QStackedWidget;
    auto *placeholder = new QFrame(m_stack);
    placeholder->setFrameShape(QFrame::NoFrame);
    // The leading dot limits the style to plain QFrame objects, so frames of derived classes do
    // not pick up the background.
    placeholder->setStyleSheet(QStringLiteral(".QFrame{background-image: url(:/images/Main/Default.png);"
                                              "background-position:center;background-repeat:no-repeat;"
                                              "background-color: #f5f5f5}"));
    m_stack->addWidget(placeholder);
    return m_stack;
}

// --- page keys and accessors -----------------------------------------------

QString tabWidget_Recent::getSearchId(BaseNode::Type type, const QString &id)
{
    // The prefix keeps conversations of different types with the same id apart: id 7 gives
    // "Person@7" for a person and "Group@7" for a group. A Verify key is the bare id, so an empty
    // id gives an empty key there, which callers treat as no page.
    switch (type) {
    case BaseNode::Person:
        return QStringLiteral("Person@") + id;
    case BaseNode::Group:
        return QStringLiteral("Group@") + id;
    case BaseNode::Bulk:
        return QStringLiteral("Bulk@") + id;
    case BaseNode::Board:
        return QStringLiteral("Board@") + id;
    case BaseNode::Verify:
        return id;
    default:
        return QString();
    }
}

// Null both for a key that was never stored and for a page already destroyed, because the map
// holds guarded pointers.
QWidget *tabWidget_Recent::page(BaseNode::Type type, const QString &id) const
{
    return m_chatPages.value(getSearchId(type, id)).data();
}

// The cast passes null through, so this getter and its siblings return null when the conversation
// has no open page. They never create one.
PersonChatDialog *tabWidget_Recent::getPersonDialog(const QString &userId) const
{
    return qobject_cast<PersonChatDialog *>(page(BaseNode::Person, userId));
}

GroupChatDialog *tabWidget_Recent::getGroupDialog(const QString &groupId) const
{
    return qobject_cast<GroupChatDialog *>(page(BaseNode::Group, groupId));
}

BulkChatWidget *tabWidget_Recent::getBulkDialog(const QString &bulkId) const
{
    return qobject_cast<BulkChatWidget *>(page(BaseNode::Bulk, bulkId));
}

BoardChatWidget *tabWidget_Recent::getBoardDialog(const QString &appId) const
{
    return qobject_cast<BoardChatWidget *>(page(BaseNode::Board, appId));
}

VerifyChatDialog *tabWidget_Recent::getVerifyDialog(const QString &verifyId) const
{
    return qobject_cast<VerifyChatDialog *>(page(BaseNode::Verify, verifyId));
}

QString tabWidget_Recent::getCurrentChatId() const
{
    // Covers -1, an empty stack, as well as 0, the placeholder.
    if (!m_stack || m_stack->currentIndex() <= 0)
        return QString();
    auto *current = qobject_cast<BaseChatWidget *>(m_stack->currentWidget());
    if (!current || current->chatType() > BaseChatWidget::Verify)
        return QString();
    // The page stores its own kind of chat number, so it is turned into a node type before the key
    // is built. The result can be compared directly with the keys of m_chatPages.
    return getSearchId(BaseNode::typeOf(current->chatType()), current->chatId());
}

// Returns an id only when the shown page is of the asked kind: with a group page on screen, asking
// for the current person gives an empty string.
QString tabWidget_Recent::currentIdOf(int chatType) const
{
    if (!m_stack || m_stack->currentIndex() <= 0)
        return QString();
    auto *current = qobject_cast<BaseChatWidget *>(m_stack->currentWidget());
    return current && current->chatType() == chatType ? current->chatId() : QString();
}

QString tabWidget_Recent::getCurrentPersonId() const
{
    return currentIdOf(BaseChatWidget::Person);
}

QString tabWidget_Recent::getCurrentGroupId() const
{
    return currentIdOf(BaseChatWidget::Group);
}

QString tabWidget_Recent::getCurrentBulkId() const
{
    return currentIdOf(BaseChatWidget::Bulk);
}

QString tabWidget_Recent::getCurrentVerifyId() const
{
    return currentIdOf(BaseChatWidget::Verify);
}

// Follows the list, not the stack, so it may name a conversation whose page is not the one on
// screen. Empty when no row is current.
QString tabWidget_Recent::getCurrentItemId() const
{
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() ? current.data(IdRole).toString() : QString();
}

// --- activation --------------------------------------------------------------

BaseChatWidget *tabWidget_Recent::makePage(BaseNode::Type type, const QString &id)
{
    // The stack becomes the page's parent below, so it has to exist first. The page is not yet in
    // the stack or in m_chatPages; the caller adds it to both.
    if (!m_stack)
        createChild();
    ChatManager &engine = chatEngine();
    switch (type) {
    case BaseNode::Person:
        return new PersonChatDialog(id, engine, m_stack);
    case BaseNode::Group:
        return new GroupChatDialog(id, engine, m_stack);
    case BaseNode::Bulk: {
        auto *bulk = new BulkChatWidget(id, engine, m_stack);
        // Closing a bulk page from inside is handled by removing its conversation, which in turn
        // destroys the page.
        connect(bulk, &BaseChatWidget::sgnCLose, this, &tabWidget_Recent::onDialogClose);
        return bulk;
    }
    case BaseNode::Board:
        return new BoardChatWidget(id, engine, m_stack);
    // Any type not listed above ends up as a verification page, so callers must test hasPage
    // first.
    default:
        return new VerifyChatDialog(id, engine, m_stack);
    }
}

// The one place where a page is brought to the front. It is reached through the selection model
// when the row changes, and called directly when the row is already current and no change would be
// signalled.
void tabWidget_Recent::onViewItemActive(const QModelIndex &current, const QModelIndex &previous)
{
    Q_UNUSED(previous)
    const auto type = BaseNode::Type(current.data(NodeTypeRole).toInt());
    const QString id = current.data(IdRole).toString();
    const QString key = getSearchId(type, id);
    if (key.isEmpty() || !hasPage(type))
        return;
    if (!m_stack)
        createChild();

    // Rows chosen by key show their page, but the keys stay with the list
    // until the user opens one.
    const bool byKey = static_cast<RecentListView *>(m_view)->isMovingByKey();
    // The placeholder counts as nothing shown, so it never gets a leave time and the sweep cannot
    // close it.
    QWidget *shown = m_stack->currentIndex() != 0 ? m_stack->currentWidget() : nullptr;
    auto *chat = qobject_cast<BaseChatWidget *>(m_chatPages.value(key).data());
    // A page closed by the sweep has lost its map entry, so returning to its row builds a new one.
    const bool made = !chat;
    if (made)
        chat = makePage(type, id);
    // Going from page A to page B stamps A with the present time and drops B's stamp. Choosing the
    // page already shown touches neither.
    if (shown && shown != chat) {
        m_leaveTimes.insert(shown, now());
        m_leaveTimes.remove(chat);
    }
    // setCurrentWidget accepts only a widget the stack already holds, so a new page is added and
    // registered before it is raised.
    if (made) {
        m_stack->addWidget(chat);
        m_chatPages.insert(key, chat);
    }
    m_stack->setCurrentWidget(chat);
    // Must come before the read below, which skips an unopened page; the other way round, messages
    // of a page the tab chose would be marked read. Passing null also ends the waiting state of a
    // page chosen earlier.
    setUnopened(m_choosing ? chat : nullptr);
    readPageInSight();
    // A page newly built while the tab is hidden does not take the focus; showEvent gives it once
    // the tab appears.
    if (!byKey && (!made || isVisible()))
        chat->setInputFocus();
}

BaseChatWidget *tabWidget_Recent::shownPage() const
{
    if (!m_stack || m_stack->currentIndex() <= 0)
        return nullptr;
    return qobject_cast<BaseChatWidget *>(m_stack->currentWidget());
}

void tabWidget_Recent::readPageInSight()
{
    // A receipt tells the sender the user read the message: only what the
    // user can see is read, whatever opened the page.
    BaseChatWidget *chat = shownPage();
    // Three things hold a read back: no chat page on the stack, a page out of the user's sight,
    // and a page the tab chose that the user has not opened yet.
    if (!chat || !chat->isInSight() || chat == m_unopenedPage)
        return;
    // Only these three kinds have their count cleared in the recent list as well. For Board and
    // Verify pages just the page's own count is cleared.
    if (chat->chatType() == BaseChatWidget::Person || chat->chatType() == BaseChatWidget::Group
        || chat->chatType() == BaseChatWidget::Bulk)
        directory()->recentManager()->cheanUnread(RecentManager::Type(chat->chatType()), chat->chatId());
    chat->cleanUnread();
}

// The first test matters: with the placeholder showing and no page waiting, both sides would be
// null and compare equal.
bool tabWidget_Recent::shownPageUnopened() const
{
    return m_unopenedPage && shownPage() == m_unopenedPage;
}

// The view reports the new row while setCurrentIndex is still running, so onViewItemActive sees
// the flag set. If the row is already current nothing is reported, and a page the user has opened
// stays opened.
void tabWidget_Recent::chooseRow(const QModelIndex &index)
{
    m_choosing = true;
    m_view->setCurrentIndex(index);
    m_choosing = false;
}

void tabWidget_Recent::setUnopened(QWidget *page)
{
    // Set before the filter is dealt with: a filter waiting to be deleted can still receive
    // presses this turn, and with no page marked they have no effect.
    m_unopenedPage = page;
    if (!page) {
        // Possibly from inside its own filter: gone at the end of the turn.
        if (m_userActs)
            std::exchange(m_userActs, nullptr)->deleteLater();
        return;
    }
    // One filter serves successive pages, since its callback reads m_unopenedPage at the time of
    // the press instead of capturing the page.
    if (!m_userActs) {
        m_userActs = new UserActs(
            [this](QWidget *widget) {
                // A press in the page is the user at work there.
                if (shownPageUnopened() && (widget == m_unopenedPage || m_unopenedPage->isAncestorOf(widget)))
                    openedByUser();
            },
            this);
        qApp->installEventFilter(m_userActs);
    }
}

// The mark has to go first, because readPageInSight returns early while the page still carries it.
void tabWidget_Recent::openedByUser()
{
    setUnopened(nullptr);
    readPageInSight();
}

// Several requests in one turn, such as a show followed by an activation, end in a single read.
void tabWidget_Recent::readPageInSightLater()
{
    if (m_readQueued)
        return;
    m_readQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the read, so a request raised during it can queue another.
        m_readQueued = false;
        readPageInSight();
    });
}

// Called at each show, because the tab may have been moved to another window since. The filter
// leaves the earlier window, if that still exists, and goes to the present one. When the tab is
// itself the window no filter is needed, as event() sees its activation.
void tabWidget_Recent::watchWindow()
{
    QWidget *panel = window();
    if (panel == m_watchedWindow)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = panel;
    if (panel != this)
        panel->installEventFilter(this);
}

bool tabWidget_Recent::event(QEvent *event)
{
    // Qt hands a window's activation on to its visible children, so this arrives here even when
    // the tab is embedded in a panel.
    if (event->type() == QEvent::WindowActivate)
        readPageInSightLater();
    return BaseTab::event(event);
}

bool tabWidget_Recent::eventFilter(QObject *watched, QEvent *event)
{
    // The filter runs before the view handles the focus. Setting an invalid index explicitly tells
    // the view that having no current row is intended.
    if (watched == m_view && event->type() == QEvent::FocusIn && !m_view->currentIndex().isValid()) {
        // Focus alone chooses no row: the view would make the first one
        // current, which opens its page. An arrow key or a click chooses.
        m_view->setCurrentIndex(QModelIndex());
    } else if (watched == m_watchedWindow
               && (event->type() == QEvent::WindowStateChange || event->type() == QEvent::ActivationChange)) {
        // Covers a window being restored from minimized as well as one gaining activation; whether
        // the page really is in sight is decided when the read runs.
        readPageInSightLater();
    }
    return BaseTab::eventFilter(watched, event);
}

void tabWidget_Recent::openPageBehind(BaseNode::Type type, const QString &id)
{
    const QString key = getSearchId(type, id);
    // An open page is left as it is, including its leave time.
    if (key.isEmpty() || !hasPage(type) || m_chatPages.value(key))
        return;
    BaseChatWidget *chat = makePage(type, id);
    // Read after makePage, which creates the stack when there is none. New pages are appended, so
    // this index still points to the same widget when it is restored.
    const int shown = m_stack->currentIndex();
    m_stack->addWidget(chat);
    m_stack->setCurrentIndex(shown);
    m_chatPages.insert(key, chat);
    // Never on screen yet, so the sweep may take it like a page left now.
    m_leaveTimes.insert(chat, now());
}

void tabWidget_Recent::CreateChat(BaseNode::Type type, QString id)
{
    if (!hasPage(type))
        return;
    // Node types and the recent list's kinds are numbered separately, hence the conversion.
    // Without a node there is no row to select, so no page is opened either.
    BaseNode *node = directory()->recentManager()->updateItem(RecentManager::Type(BaseNode::kindOf(type)), id);
    if (!node)
        return;
    // The row moves with the page: a page shown under another row's
    // highlight takes what the user types for that row.
    const QModelIndex index = directory()->recentManager()->model()->getIndexByNode(node);
    // Selecting a different row opens the page through the selection model. For the row already
    // current no signal comes, so the page is raised by hand, for instance when the placeholder is
    // showing.
    if (m_view->currentIndex() != index)
        m_view->setCurrentIndex(index);
    else
        onViewItemActive(index, QModelIndex());
}

void tabWidget_Recent::onViewClicked(const QModelIndex &index)
{
    // The row is current already, so no change of row shows it.
    const QString key = getSearchId(BaseNode::Type(index.data(NodeTypeRole).toInt()), index.data(IdRole).toString());
    if (key.isEmpty())
        return;
    // A click that changed the row has normally opened the page already, leaving nothing to do.
    // What remains is a current row whose page is not on screen, and a page the tab chose, which
    // this click opens.
    if (key != getCurrentChatId())
        onViewItemActive(index, QModelIndex());
    else if (shownPageUnopened())
        openedByUser();
}

void tabWidget_Recent::onViewOpened(const QModelIndex &index)
{
    onViewClicked(index);
    // onViewItemActive withholds the focus while rows are being moved through by key, so opening
    // one has to hand it over here. The placeholder is no chat page and is passed over.
    if (auto *chat = qobject_cast<BaseChatWidget *>(m_stack ? m_stack->currentWidget() : nullptr))
        chat->setInputFocus();
}

void tabWidget_Recent::setCurrentChat(int type, QString id)
{
    if (!hasPage(type))
        return;
    // Unlike CreateChat, nothing happens when the row is already current: its page is neither
    // raised nor focused again.
    if (BaseNode *node = directory()->recentManager()->updateItem(RecentManager::Type(BaseNode::kindOf(type)), id))
        m_view->setCurrentIndex(directory()->recentManager()->model()->getIndexByNode(node));
}

void tabWidget_Recent::timerEvent(QTimerEvent *event)
{
    // The base class may run timers of its own, so only the sweep's id is handled here.
    if (event->timerId() != m_sweepTimerId) {
        BaseTab::timerEvent(event);
        return;
    }
    closeIdlePages();
}

// Works in two passes, because removing entries from m_leaveTimes while walking it would
// invalidate the iterator.
void tabWidget_Recent::closeIdlePages()
{
    const QDateTime time = now();
    QWidget *current = m_stack ? m_stack->currentWidget() : nullptr;
    QList<QWidget *> idle;
    for (auto it = m_leaveTimes.constBegin(); it != m_leaveTimes.constEnd(); ++it) {
        // The limit is exclusive: a page left 600 seconds ago stays, one left 601 seconds ago
        // goes. If the clock moves back the difference turns negative and the page stays too.
        if (it.value().secsTo(time) > IdleSecs && it.key() != current)
            idle.append(it.key());
    }
    for (QWidget *page : qAsConst(idle)) {
        if (auto *chat = qobject_cast<BaseChatWidget *>(page)) {
            if (chat->chatType() <= BaseChatWidget::Verify) {
                // Rebuilds the key the page was stored under. Dropping it now means a conversation
                // reopened before the deferred deletion gets a new page, not the dying one.
                const QString key = getSearchId(BaseNode::typeOf(chat->chatType()), chat->chatId());
                m_chatPages.remove(key);
            }
        }
        m_leaveTimes.remove(page);
        // Taking a widget out of the stack does not delete it, so that is done separately.
        if (m_stack)
            m_stack->removeWidget(page);
        page->deleteLater();
    }
}

void tabWidget_Recent::onRowsInserted(const QModelIndex &parent, int first, int last)
{
    Q_UNUSED(parent)
    Q_UNUSED(first)
    Q_UNUSED(last)
    if (m_insertQueued)
        return;
    // However many insertions arrive in one turn, only one selection follows.
    m_insertQueued = true;
    // Rows inserted or moved before the next turn would make an inserted
    // row's number another conversation's: the list's first row is shown,
    // as at a start.
    QTimer::singleShot(0, this, [this] {
        m_insertQueued = false;
        // A count of 1 is the placeholder alone. Once any chat page exists, new conversations
        // leave the user's row and page as they are.
        if (!m_stack || m_stack->count() <= 1)
            autoSelect();
    });
}

// Has to run before the removal, while the rows can still supply the type and id their page keys
// are made of.
void tabWidget_Recent::onRowsAboutToBeRemoved(const QModelIndex &parent, int first, int last)
{
    BaseModel *model = directory()->recentManager()->model();
    // The range includes its last row: first 1 and last 3 means three rows.
    for (int row = first; model && row <= last; ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        const QString key = getSearchId(BaseNode::Type(index.data(NodeTypeRole).toInt()),
                                        index.data(IdRole).toString());
        if (!m_chatPages.contains(key))
            continue;
        if (QWidget *chat = m_chatPages.value(key).data()) {
            // Clearing the mark by hand also retires the application filter, which the guarded
            // pointer turning null would not do.
            if (chat == m_unopenedPage)
                setUnopened(nullptr);
            if (m_stack)
                m_stack->removeWidget(chat);
            m_leaveTimes.remove(chat);
            // A page whose own signal asked for this must outlive the signal.
            if (chat == m_closingPage)
                chat->deleteLater();
            else
                delete chat;
        }
        m_chatPages.remove(key);
    }
    // No row is left current, so the first remaining one is chosen, but only a turn later when the
    // model has finished removing. An emptied list then selects nothing.
    if (!m_view->currentIndex().isValid())
        QTimer::singleShot(0, this, &tabWidget_Recent::autoSelect);
}

void tabWidget_Recent::autoSelect()
{
    BaseModel *model = directory()->recentManager()->model();
    // Also runs after a model reset, when the list may be empty; the stack then keeps what it
    // shows.
    if (model && model->hasIndex(0, 0))
        chooseRow(model->index(0, 0));
}

void tabWidget_Recent::showEvent(QShowEvent *event)
{
    BaseTab::showEvent(event);
    watchWindow();
    // What came while the panel was away is read once its page is in sight.
    readPageInSightLater();
    // A Board page is left without the focus when the tab appears; the other kinds get their
    // message input ready.
    BaseChatWidget *chat = shownPage();
    if (chat && chat->chatType() != BaseChatWidget::Board)
        chat->setInputFocus();
}

void tabWidget_Recent::onDialogClose()
{
    // Works only when called through a page's signal, since a direct call has no sender and
    // returns at once.
    auto *chat = qobject_cast<BaseChatWidget *>(sender());
    if (!chat || chat->chatType() > BaseChatWidget::Verify)
        return;
    // Set for the duration of closeChat, so that if the row is removed within that call,
    // onRowsAboutToBeRemoved defers the page's deletion. Deleting it at once would destroy the
    // object whose signal is still being delivered.
    m_closingPage = chat;
    if (RecentManager *recent = directory()->recentManager())
        recent->closeChat(int(chat->chatType()), chat->chatId());
    m_closingPage = nullptr;
}

void tabWidget_Recent::onViewDoubleClicked(const QModelIndex &index)
{
    Q_UNUSED(index)
}

void tabWidget_Recent::onViewMessageLog()
{
}

// --- menus -------------------------------------------------------------------

void tabWidget_Recent::showMenu(const QPoint &globalPos)
{
    QMenu menu(this);
    menu.addAction(tr("Clear chat list"), this, &tabWidget_Recent::onDeleteAllSession);
    // exec returns only after the menu has closed, so a local menu lives long enough for its
    // entry's slot to run.
    menu.exec(globalPos);
}

void tabWidget_Recent::onCustomContextMenuRequested(const QPoint &pos)
{
    // The menu has the tab as parent, yet is deleted here after each use; otherwise menus would
    // pile up until the tab goes. Slots that look at sender() run during exec, while their action
    // still exists.
    const std::unique_ptr<QMenu> menu(contextMenu(m_view->indexAt(pos)));
    menu->exec(mapToGlobal(pos));
}

QMenu *tabWidget_Recent::contextMenu(const QModelIndex &index)
{
    auto *menu = new QMenu(this);
    if (!index.isValid()) {
        menu->addAction(tr("Clear chat list"), this, &tabWidget_Recent::onDeleteAllSession);
        return menu;
    }
    const int type = index.data(NodeTypeRole).toInt();
    const QString id = index.data(IdRole).toString();
    DataManager *data = directory();

    // A person without a data record gets just the two entries at the end, which every valid row
    // receives.
    if (type == BaseNode::Person && data->findPersonData(id)) {
        QAction *profile = menu->addAction(tr("View profile"), this, &tabWidget_Recent::onViewProfile);
        // The number tells onViewProfile which kind of profile to open: 2 for a person, 3 for a
        // group.
        profile->setData(2);
        const bool watched = host().onlineReminderList().contains(id);
        menu->addAction(watched ? tr("Cancel online reminder") : tr("Online reminder"), this,
                        &tabWidget_Recent::onProcessOnlineReminder);
    } else if (type == BaseNode::Group) {
        // A group that the manager does not know likewise keeps only the common entries.
        if (GroupData *record = directory()->groupManager()->groupData(id)) {
            auto addAlerts = [this, menu, record](const QString &title) {
                QMenu *alerts = menu->addMenu(title);
                QAction *with = alerts->addAction(tr("Receive with Alerts"), this,
                                                  &tabWidget_Recent::onSetGroupMsgSetting);
                QAction *without = alerts->addAction(tr("Receive without Alerts"), this,
                                                     &tabWidget_Recent::onSetGroupMsgSetting);
                with->setCheckable(true);
                without->setCheckable(true);
                // Both ticks come from one flag, so exactly one is set: a shielded group has
                // "Receive without Alerts" ticked.
                with->setChecked(!record->shieldFlag());
                without->setChecked(record->shieldFlag());
            };
            const QString ownId = data->ownUserId();
            if (record->kind() == GroupKind::Discussion) {
                menu->addAction(tr("View discussion group profile"), this, &tabWidget_Recent::onViewProfile)
                    ->setData(3);
                addAlerts(tr("Discussion groupmsg setting"));
                menu->addAction(tr("Modify theme"), this, &tabWidget_Recent::onRename);
                menu->addAction(tr("Message log"), this, &tabWidget_Recent::onMessageLog);
                menu->addSeparator();
                menu->addAction(tr("Exit discuss group"), this, &tabWidget_Recent::onQuit);
            } else {
                // The test for an empty own id keeps a group with no recorded owner from matching
                // a user id that is not known yet.
                const bool owner = !ownId.isEmpty() && record->ownerId() == ownId;
                menu->addAction(tr("View group profile"), this, &tabWidget_Recent::onViewProfile)->setData(3);
                menu->addAction(tr("Modify group card"), this, &tabWidget_Recent::onModifyCard);
                addAlerts(tr("Groupmsg setting"));
                if (owner) {
                    menu->addAction(tr("Rename group"), this, &tabWidget_Recent::onRename);
                    menu->addAction(tr("Modify group head"), this, &tabWidget_Recent::onModifyHead);
                }
                menu->addAction(tr("Message log"), this, &tabWidget_Recent::onMessageLog);
                menu->addSeparator();
                menu->addAction(owner ? tr("Disband group") : tr("Exit group"), this, &tabWidget_Recent::onQuit);
            }
        }
    } else if (type == BaseNode::Bulk) {
        menu->addAction(tr("Send again"), this, &tabWidget_Recent::onBulkSendAgain);
    }

    const bool top = index.data(AlwaysTopRole).toBool();
    // The action carries the present state, not the wanted one; onSetTop inverts it.
    menu->addAction(top ? tr("Unstick") : tr("Stick"), this, &tabWidget_Recent::onSetTop)->setData(top);
    menu->addAction(tr("Delete session from list"), this, &tabWidget_Recent::onDeleteSession);
    return menu;
}

QString tabWidget_Recent::menuGroupId() const
{
    return getCurrentItemId();
}

void tabWidget_Recent::onViewProfile()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    const QString id = getCurrentItemId();
    // Any value other than 2 is taken as a group, which is shown in the main dialog's group tab.
    // Without a main dialog nothing happens.
    if (action->data().toInt() == 2) {
        commandSocket().addGetUserInfoPacket(id);
        PersonalInfoWidget::showPersonInfoWidgetById(id, host(), nullptr);
    } else if (MainDialog *panel = host().mainDialog()) {
        panel->setcurrentTabItem(BaseNode::Group, id);
    }
}

void tabWidget_Recent::onProcessOnlineReminder()
{
    if (sender())
        toggleOnlineReminder(host(), getCurrentItemId());
}

void tabWidget_Recent::onQuit()
{
    groupItemMenuSlot::onExit(*directory()->groupManager(), *directory()->socket(), directory()->ownUserId(),
                              getCurrentItemId());
}

void tabWidget_Recent::onModifyCard()
{
    groupItemMenuSlot::onModifyCard(*directory()->socket(), directory()->ownUserId(), menuGroupId());
}

void tabWidget_Recent::onRename()
{
    groupItemMenuSlot::onRename(*directory()->groupManager(), *directory()->socket(), menuGroupId());
}

void tabWidget_Recent::onSetGroupMsgSetting()
{
    groupItemMenuSlot::onSetGroupMsgSetting(*directory()->groupManager(), menuGroupId());
}

void tabWidget_Recent::onModifyHead()
{
    groupItemMenuSlot::onModifyHead(*directory(), menuGroupId());
}

void tabWidget_Recent::onMessageLog()
{
    WebApplicationService *web = host().webApplications();
    // Connected before the token is requested, so an immediate answer is not missed. The unique
    // connection keeps a second request made before the answer from opening the log twice.
    connect(web, &WebApplicationService::getTokenFinished, this, &tabWidget_Recent::openGroupMsgManager,
            Qt::UniqueConnection);
    web->getToken();
}

void tabWidget_Recent::openGroupMsgManager()
{
    UrlView::openUrl(tabWidget_Group::messageLogUrl(host().loginValues(), getCurrentItemId()),
                     QLatin1String(BaseChatWidget::ChatLogWindowKey), host().mainDialog());
    // The service may fetch tokens for other callers too, so the connection is dropped after one
    // use; otherwise each later token would open the log again.
    disconnect(host().webApplications(), &WebApplicationService::getTokenFinished, this,
               &tabWidget_Recent::openGroupMsgManager);
}

void tabWidget_Recent::onBulkSendAgain()
{
    if (!sender() || !m_view->currentIndex().isValid())
        return;
    QString receivers;
    // The receivers come from the user's stored record of the bulk message. If the lookup fails,
    // no new bulk chat is created.
    if (!RecentStore(*directory()->userDatabase()).bulkReceivers(getCurrentItemId(), &receivers))
        return;
    chatEngine().createBulk(receivers);
}

void tabWidget_Recent::onDeleteSession()
{
    const QModelIndex current = m_view->currentIndex();
    BaseModel *model = directory()->recentManager()->model();
    if (!sender() || !current.isValid() || !model || !model->getNodeByIndex(current))
        return;
    const int kind = BaseNode::kindOf(current.data(NodeTypeRole).toInt());
    // Rows of a kind outside 0 to 4 are left in the list.
    if (kind >= 0 && kind <= 4) {
        if (RecentManager *recent = directory()->recentManager())
            recent->closeChat(kind, current.data(IdRole).toString());
    }
}

void tabWidget_Recent::onDeleteAllSession()
{
    if (RecentManager *recent = directory()->recentManager())
        recent->closeAllChat();
}

void tabWidget_Recent::onSetTop()
{
    const QModelIndex current = m_view->currentIndex();
    BaseModel *model = directory()->recentManager()->model();
    auto *action = qobject_cast<QAction *>(sender());
    if (!action || !current.isValid() || !model)
        return;
    if (BaseNode *node = model->getNodeByIndex(current)) {
        // An entry built as "Unstick" carries true and so passes false here; "Stick" does the
        // reverse.
        if (RecentManager *recent = directory()->recentManager())
            recent->setTop(node, !action->data().toBool());
    }
}
