/*
 * Helpers that work on widgets and models handed in by the caller and keep no state of their own.
 * Some prepare a tree and choose what it opens and selects. Others bring a page of a stacked
 * widget forward, creating it through a pointer the caller keeps. The rest pass a file to the chat
 * engine or a request to the socket.
 */
#include "workstationsupport.h"

#include "Chat/Engine/chatmanager.h"
#include "Data/basemodel.h"
#include "Data/datamanager.h"
#include "Network/commonsocket.h"
#include "Tool/PersonInfoWidget/personprofilewidget.h"
#include "Workstation/defaultpicwidget.h"
#include "Workstation/panelhost.h"
#include "Workstation/sendfilechooser.h"

#include <QBoxLayout>
#include <QPainter>
#include <QStyleOption>
#include <QStackedWidget>
#include <QTreeView>

namespace WorkstationSupport {

void setUpTreeView(QTreeView *view)
{
    view->setAttribute(Qt::WA_MacShowFocusRect, false);
    view->setAnimated(true);
    view->setFrameShape(QFrame::NoFrame);
    view->setIconSize(QSize(40, 40));
    view->setHeaderHidden(true);
    view->setIndentation(14);
    // With this policy a right click just emits customContextMenuRequested; a menu appears once
    // someone connects to that signal.
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    view->setExpandsOnDoubleClick(false);
}

void fillWithView(QWidget *page, QWidget *view)
{
    page->setContentsMargins(0, 0, 0, 0);
    // Passing the page installs the layout on it, so the page must not have a layout yet.
    auto *layout = new QBoxLayout(QBoxLayout::TopToBottom, page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view);
}

void expandTopLevel(QTreeView *view)
{
    // The model must be set on the view before this call, as it is used at once.
    QAbstractItemModel *model = view->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (model->rowCount(index) > 0)
            view->expand(index);
    }
}

void selectFirstLeaf(QTreeView *view)
{
    QAbstractItemModel *model = view->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (model->rowCount(index) > 0) {
            // Goes one level down and no further. With a childless row A before a row B holding b1
            // and b2, b1 becomes current.
            view->setCurrentIndex(model->index(0, 0, index));
            return;
        }
    }
    if (model->rowCount() > 0)
        view->setCurrentIndex(model->index(0, 0));
}

void showPlaceholder(QStackedWidget *detail, DefaultPicWidget *&placeholder)
{
    // The reference lets the caller's pointer remember the page, so the next call reuses it
    // instead of adding another.
    if (!placeholder) {
        placeholder = new DefaultPicWidget;
        detail->addWidget(placeholder);
    }
    detail->setCurrentWidget(placeholder);
}

void showProfile(PanelHost &host, QStackedWidget *detail, PersonProfileWidget *&profile, const QString &userId)
{
    if (!profile) {
        // The callback holds a reference to the chat manager, which must therefore outlive the
        // profile page.
        ChatManager &chat = *host.chatManager();
        const auto startChat = [&chat](const QString &id) { chat.setCurrentChat(BaseNode::Person, id); };
        profile = new PersonProfileWidget(nullptr, ProfileServices{*host.dataManager(), startChat});
        detail->addWidget(profile);
    }
    profile->setCurrentPersonProfileWidget(userId);
    detail->setCurrentWidget(profile);
    host.socket()->addGetUserInfoPacket(userId);
}

void sendFileToPerson(ChatManager &chat, QWidget *parent, const QModelIndex &index)
{
    if (index.data(NodeTypeRole).toInt() != BaseNode::Person)
        return;
    // Read before the chooser opens, so the index is not needed afterwards.
    const QString id = index.data(IdRole).toString();
    const QString path = SendFileChooser::choose(parent);
    if (path.isEmpty())
        return;
    chat.sendFile(id, path);
}

void toggleOnlineReminder(const PanelHost &host, const QString &userId)
{
    if (!host.dataManager()->findPersonData(userId))
        return;
    // The whole new list is sent, not the one change: with a and b stored, toggling b sends a, and
    // toggling c sends a, b, c.
    QStringList list = host.onlineReminderList();
    if (list.contains(userId))
        list.removeOne(userId);
    else
        list.append(userId);
    host.socket()->addSetUserConfig(QStringLiteral("contact"), list, host.onlineReminderFlag());
}

} // namespace WorkstationSupport
