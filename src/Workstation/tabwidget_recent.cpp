#include "tabwidget_recent.h"

#include "Chat/boardchatwidget.h"
#include "Chat/Bulk/bulkchatwidget.h"
#include "Chat/chatmanager.h"
#include "Chat/groupchatdialog.h"
#include "Chat/personchatdialog.h"
#include "Chat/verifychatdialog.h"
#include "Data/basemodel.h"
#include "Data/datamanager.h"
#include "Data/recentmanager.h"
#include "Data/recentmodel.h"
#include "View/recentcontactdelegate.h"
#include "velapplication.h"

#include <QFrame>
#include <QListView>
#include <QStackedWidget>
#include <QVBoxLayout>

tabWidget_Recent *tabWidget_Recent::m_recent = nullptr;

namespace {

RecentManager *recentManager()
{
    DataManager *data = DataManager::instance();
    return data ? data->recentManager() : nullptr;
}

// The conversation list's operations the tab uses.
BaseModel *listModel()
{
    RecentManager *recent = recentManager();
    return recent ? recent->model() : nullptr;
}

BaseNode *openConversation(int kind, const QString &id)
{
    RecentManager *recent = recentManager();
    return recent ? recent->updateItem(RecentManager::Type(kind), id) : nullptr;
}

void clearUnread(int kind, const QString &id)
{
    if (RecentManager *recent = recentManager())
        recent->cheanUnread(RecentManager::Type(kind), id);
}

} // namespace

tabWidget_Recent::tabWidget_Recent(QWidget *parent)
    : BaseTab(parent)
{
    m_recent = this;
    m_view = new QListView(this);
    m_view->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setIconSize(QSize(40, 40));
    if (BaseModel *model = listModel())
        m_view->setModel(model);
    m_view->setItemDelegate(new RecentContactDelegate(this));
    if (m_view->selectionModel())
        connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
                &tabWidget_Recent::onViewItemActive);
    if (VelApplication *app = VelApplication::instance()) {
        if (ChatManager *chat = app->chatManager())
            connect(chat, &ChatManager::sgnSetChat, this, &tabWidget_Recent::setCurrentChat,
                    Qt::QueuedConnection);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view);
}

tabWidget_Recent::~tabWidget_Recent()
{
    if (m_recent == this)
        m_recent = nullptr;
}

QWidget *tabWidget_Recent::createChild()
{
    m_stack = new QStackedWidget;
    auto *placeholder = new QFrame(m_stack);
    placeholder->setFrameShape(QFrame::NoFrame);
    m_stack->addWidget(placeholder);
    return m_stack;
}

QString tabWidget_Recent::getSearchId(BaseNode::Type type, const QString &id)
{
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

QWidget *tabWidget_Recent::page(BaseNode::Type type, const QString &id) const
{
    return m_chatPages.value(getSearchId(type, id)).data();
}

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

void tabWidget_Recent::onViewItemActive(const QModelIndex &current, const QModelIndex &previous)
{
    Q_UNUSED(previous)
    const auto type = BaseNode::Type(current.data(NodeTypeRole).toInt());
    const QString id = current.data(IdRole).toString();
    const QString key = getSearchId(type, id);
    if (key.isEmpty() || type < BaseNode::Person || type > BaseNode::Verify)
        return;
    if (type <= BaseNode::Bulk) {
        clearUnread(type - 2, id);
    }
    if (!m_stack)
        createChild();

    BaseChatWidget *chat = qobject_cast<BaseChatWidget *>(m_chatPages.value(key).data());
    if (!chat) {
        switch (type) {
        case BaseNode::Person:
            chat = new PersonChatDialog(id, m_stack);
            break;
        case BaseNode::Group:
            chat = new GroupChatDialog(id, m_stack);
            break;
        case BaseNode::Bulk:
            chat = new BulkChatWidget(id, m_stack);
            break;
        case BaseNode::Board:
            chat = new BoardChatWidget(id, m_stack);
            break;
        default:
            chat = new VerifyChatDialog(id, m_stack);
            break;
        }
        m_stack->addWidget(chat);
        m_chatPages.insert(key, chat);
    }
    chat->cleanUnread();
    m_stack->setCurrentWidget(chat);
    chat->setInputFocus();
}

void tabWidget_Recent::CreateChat(BaseNode::Type type, QString id)
{
    if (type < BaseNode::Person || type > BaseNode::Verify)
        return;
    if (BaseNode *node = openConversation(type - 2, id))
        onViewItemActive(listModel()->getIndexByNode(node), QModelIndex());
}

void tabWidget_Recent::setCurrentChat(int type, QString id)
{
    if (type < BaseNode::Person || type > BaseNode::Verify)
        return;
    if (BaseNode *node = openConversation(type - 2, id))
        m_view->setCurrentIndex(listModel()->getIndexByNode(node));
}
