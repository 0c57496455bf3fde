/*
 * Shows the contacts manager's model as a tree through a proxy and fills a detail pane according
 * to the current row. Context menu entries, the Return key and clicks lead to slots that mostly
 * work on the view's current row. Changes to categories and contacts are only sent as packets on
 * the command socket; these slots never edit the model themselves. The pane comes from
 * createChild(), separately from the constructor, so selection handling has to cope with its
 * absence.
 */
#include "tabwidget_contact.h"

#include "Chat/Engine/chatmanager.h"
#include "Data/basemodel.h"
#include "Data/contactsdep.h"
#include "Data/contactsmanager.h"
#include "Data/contactsmodel.h"
#include "Data/datamanager.h"
#include "Network/commonsocket.h"
#include "Network/loginvalues.h"
#include "Tool/gettextdialog.h"
#include "Tool/qbasemessagebox.h"
#include "View/baseproxymodel.h"
#include "View/organizationdelegate.h"
#include "View/orgtreeview.h"
#include "Workstation/panelhost.h"
#include "Workstation/workstationsupport.h"

#include <QAction>
#include <QMenu>
#include <QStackedWidget>
#include <QTimer>

#include <memory>

namespace {

bool isCategory(const QModelIndex &index)
{
    return index.data(NodeTypeRole).toInt() == BaseNode::Department;
}

bool isContact(const QModelIndex &index)
{
    return index.data(NodeTypeRole).toInt() == BaseNode::Person;
}

} // namespace

using namespace WorkstationSupport;

tabWidget_contact::tabWidget_contact(PanelHost &host, QWidget *parent)
    : BaseTab(host, parent)
{
    m_view = new OrgTreeView(this);
    m_proxy = new baseProxyModel(this);
    ContactsManager *manager = directory()->contactsManager();
    m_proxy->setSourceModel(manager->model());

    setUpTreeView(m_view);
    m_view->setItemDelegate(new organizationDelegate(0, directory()->brandImages(), this));
    m_view->setModel(m_proxy);
    fillWithView(this, m_view);

    // Has to follow setModel(), which gives the view a new selection model; a connection made
    // earlier would watch the old one.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &tabWidget_contact::onCurrentChanged);
    // A reset makes the tree forget which rows were open, so they are all expanded again.
    connect(manager->model(), &QAbstractItemModel::modelReset, m_view, &QTreeView::expandAll);
    connect(m_view, &QWidget::customContextMenuRequested, this, &tabWidget_contact::oncustomContextMenuRequested);
    connect(m_view, &OrgTreeView::click, this, &tabWidget_contact::onItemClicked);
    // Return starts a chat on a contact and opens or closes a category. OnChat() ignores index and
    // reads the current row.
    connect(m_view, &OrgTreeView::returnPressed, this, [this](const QModelIndex &index) {
        if (isContact(index))
            OnChat();
        else
            onItemClicked(index);
    });

    expandAll();
    // Waits for the event loop, which gives the creator of the tab time to call createChild(). A
    // selection made right here would find no pane to fill.
    QTimer::singleShot(0, this, &tabWidget_contact::autoSelect);
}

tabWidget_contact::~tabWidget_contact() = default;

QWidget *tabWidget_contact::createChild()
{
    // Made without a parent, so the caller has to place it. m_detail is a QPointer and turns null
    // if the pane is deleted, which onCurrentChanged() checks.
    m_detail = new QStackedWidget;
    return m_detail;
}

void tabWidget_contact::expandAll()
{
    expandTopLevel(m_view);
}

void tabWidget_contact::autoSelect()
{
    selectFirstLeaf(m_view);
}

// A row that is neither a category nor a contact leaves the pane as it was.
void tabWidget_contact::onCurrentChanged(const QModelIndex &current, const QModelIndex &)
{
    if (!current.isValid() || !m_detail)
        return;
    if (isCategory(current))
        showPlaceholder(m_detail, m_placeholder);
    else if (isContact(current))
        showProfile(host(), m_detail, m_profile, current.data(IdRole).toString());
}

void tabWidget_contact::onItemClicked(const QModelIndex &index)
{
    if (isCategory(index))
        m_view->setExpanded(index, !m_view->isExpanded(index));
}

// The entries do not remember index: apart from creating a category, their slots read the view's
// current row. The menu therefore fits only while index is that row.
QMenu *tabWidget_contact::buildContextMenu(const QModelIndex &index)
{
    auto *menu = new QMenu(this);
    if (!index.isValid()) {
        menu->addAction(tr("Create a category"), this, &tabWidget_contact::onCreateGroup);
    } else if (isCategory(index)) {
        menu->addAction(tr("Create a category"), this, &tabWidget_contact::onCreateGroup);
        menu->addAction(tr("Rename Friend Group"), this, &tabWidget_contact::onRenameGroup);
        menu->addAction(tr("Remove Friend Group"), this, &tabWidget_contact::onDeleteGroup);
    } else if (isContact(index)) {
        menu->addAction(tr("Send message"), this, &tabWidget_contact::OnChat);
        menu->addAction(tr("Send file"), this, &tabWidget_contact::onSendFile);
        menu->addSeparator();
        menu->addAction(tr("Remove contact"), this, &tabWidget_contact::OnRemoveContact);
        ContactsManager *manager = directory()->contactsManager();
        // With a single category there is nowhere to move the contact, so the submenu is left out.
        if (manager->categoryMap().size() > 1) {
            const QString holder = index.parent().data(IdRole).toString();
            QMenu *move = menu->addMenu(tr("Move to"));
            const QMap<QString, ContactsDep *> &categories = manager->categoryMap();
            for (auto it = categories.cbegin(); it != categories.cend(); ++it) {
                // Skips the category the contact is already in. With the keys "", "7" and "9" and
                // a contact in "7", the submenu offers the default group and the name of "9".
                if (it.key() == holder || !it.value())
                    continue;
                const QString name = it.key().isEmpty() ? tr("Default group") : it.value()->name();
                QAction *action = move->addAction(name, this, &tabWidget_contact::onMoveToContact);
                // The target travels as an id in the action, because the visible name is only a
                // label; onMoveToContact() reads it back.
                action->setData(it.key());
            }
        }
    }
    return menu;
}

void tabWidget_contact::oncustomContextMenuRequested(const QPoint &pos)
{
    // The position is in viewport coordinates, as indexAt() expects. The menu lives until exec()
    // returns, so the action is still there when onMoveToContact() asks for its sender.
    const std::unique_ptr<QMenu> menu(buildContextMenu(m_view->indexAt(pos)));
    menu->exec(m_view->viewport()->mapToGlobal(pos));
}

QStringList tabWidget_contact::categoryNames() const
{
    QStringList names;
    QAbstractItemModel *model = m_view->model();
    // Only top-level rows are visited; contacts nested below them are not looked at.
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (isCategory(index))
            names << index.data(Qt::DisplayRole).toString();
    }
    return names;
}

void tabWidget_contact::onCreateGroup()
{
    GetTextDialog::ask(tr("Rename friend group"), categoryNames(), QString(), nullptr, this,
                       [this](const QString &name) {
                           // No row is added here; the name is only sent to the server.
                           commandSocket().addCreateGroupPacket(name);
                       });
}

void tabWidget_contact::onRenameGroup()
{
    const QModelIndex current = m_view->currentIndex();
    const QString id = current.data(IdRole).toString();
    // An empty id stands for the default group, which cannot be renamed.
    if (!current.isValid() || id.isEmpty() || !isCategory(current))
        return;
    GetTextDialog::ask(tr("Please enter a new name"), categoryNames(), QString(), nullptr, this,
                       [this, id](const QString &name) {
                           commandSocket().addRenameGroupPacket(id, name);
                       });
}

void tabWidget_contact::onDeleteGroup()
{
    const QModelIndex current = m_view->currentIndex();
    const QString id = current.data(IdRole).toString();
    // The default group cannot be deleted either; it is where the friends of a deleted group go.
    if (!current.isValid() || id.isEmpty() || !isCategory(current))
        return;
    auto *box = new QBaseMessageBox(nullptr, QBaseMessageBox::TipBox);
    // The box has no parent to delete it, so it frees itself on closing.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTypeAndText(tr("Are you sure you want to delete the group?When the group is removed, the group of "
                           "friends will be moved to the default group"),
                        QBaseMessageBox::info);
    // open() returns at once, so the request is sent from this handler, with the id taken when the
    // box was made. Having this tab as context drops the handler if the tab goes first.
    connect(box, &QDialog::accepted, this, [this, id] {
        commandSocket().addDeleteGroupPacket(id);
    });
    box->open();
}

void tabWidget_contact::OnChat()
{
    // The row is not checked to be a contact here; the menu and the Return key call this for
    // contacts only.
    const QString id = m_view->currentIndex().data(IdRole).toString();
    chatEngine().setCurrentChat(BaseNode::Person, id);
}

void tabWidget_contact::onSendFile()
{
    sendFileToPerson(chatEngine(), this, m_view->currentIndex());
}

void tabWidget_contact::onMoveToContact()
{
    // sender() is null when the slot is called directly rather than by a signal, and then there is
    // no target to read.
    const auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    const QString newId = action->data().toString();
    const QModelIndex current = m_view->currentIndex();
    const QString userId = current.data(IdRole).toString();
    // The old category is the parent row's id. Without a contact under a parent it is a null
    // string, which compares equal to the default group's empty id.
    const QString oldId = isContact(current) && current.parent().isValid()
        ? current.parent().data(IdRole).toString()
        : QString();
    // From "7" to "7" nothing is sent; from "7" to "" the contact moves to the default group.
    if (newId == oldId)
        return;
    commandSocket().addMoveUserPacket({userId}, newId, oldId);
}

void tabWidget_contact::OnRemoveContact()
{
    const QModelIndex current = m_view->currentIndex();
    const QModelIndex parent = current.parent();
    // The parent is required because both removal packets name the category the contact is taken
    // from.
    if (!current.isValid() || !parent.isValid() || !isContact(current))
        return;
    const QString userId = current.data(IdRole).toString();
    const QString categoryId = parent.data(IdRole).toString();
    CommonSocket &socket = commandSocket();
    // The login's feature decides between two kinds of removal packet; the first also carries the
    // contact's displayed name.
    const bool verification = host().loginValues().hasFeature(LoginValues::InviteContacts);
    if (verification)
        socket.addRemoveUser2Packet(userId, current.data(Qt::DisplayRole).toString(), categoryId);
    else
        socket.addRemoveUserPacket(userId, categoryId);
}
