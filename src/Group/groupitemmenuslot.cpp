#include "groupitemmenuslot.h"

#include "velapplication.h"
#include "Chat/chatmanager.h"
#include "Data/datamanager.h"
#include "Data/groupdata.h"
#include "Group/groupeditanswer.h"
#include "Group/groupmanager.h"
#include "Network/commonsocket.h"
#include "Network/groupkind.h"
#include "Tool/PersonInfoWidget/changeheadpicdialog.h"
#include "Tool/gettextdialog.h"
#include "Tool/qbasemessagebox.h"

#include <QImage>

#include <functional>

namespace {

GroupData *record(const QString &groupId)
{
    DataManager *manager = DataManager::instance();
    return manager && manager->groupManager() ? manager->groupManager()->groupData(groupId) : nullptr;
}

CommonSocket *socket()
{
    DataManager *manager = DataManager::instance();
    return manager ? manager->socket() : nullptr;
}

QString ownId()
{
    DataManager *manager = DataManager::instance();
    return manager ? manager->ownUserId() : QString();
}

void tellRefusal(const QString &error)
{
    QBaseMessageBox::tell(nullptr, error, QBaseMessageBox::warn);
}

// Sends nothing without a connection; a refusal of the request is told.
void send(Command command, const QString &groupId, const std::function<void(CommonSocket *)> &build,
          GroupEditAnswer::Accepted accepted = nullptr)
{
    CommonSocket *s = socket();
    if (!s)
        return;
    build(s);
    GroupEditAnswer::await(s, command, groupId, nullptr, std::move(accepted), tellRefusal);
}

} // namespace

groupItemMenuSlot::groupItemMenuSlot(QObject *parent)
    : QObject(parent)
{
}

void groupItemMenuSlot::onChat(const QString &groupId)
{
    VelApplication *app = VelApplication::instance();
    if (app && app->chatManager())
        app->chatManager()->setCurrentChat(BaseNode::Group, groupId);
}

void groupItemMenuSlot::onRename(const QString &groupId)
{
    const GroupData *group = record(groupId);
    if (!group)
        return;
    GetTextDialog::ask(tr("Modify theme"), {group->name()}, group->name(), nullptr, qApp,
                       [groupId](const QString &name) {
                           send(Command::GroupRename, groupId,
                                [&](CommonSocket *s) { s->addGroupModifyPacket(groupId, name); });
                       });
}

void groupItemMenuSlot::onModifyCard(const QString &groupId)
{
    GetTextDialog::ask(tr("Please enter a name"), {}, QString(), nullptr, qApp, [groupId](const QString &name) {
        send(Command::GroupCard, groupId,
             [&](CommonSocket *s) { s->addModifyGroupCardPacket(groupId, ownId(), name); });
    });
}

void groupItemMenuSlot::onModifyHead(const QString &groupId)
{
    auto *dialog = new ChangeHeadPicDialog(false, groupId, nullptr, true);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::accepted, [dialog, groupId] {
        const QString reference = dialog->headPath();
        const QImage picture = dialog->headPixmap().toImage();
        // Every view of the group shows the picture once the server has it.
        send(Command::GroupSetPicture, groupId,
             [&](CommonSocket *s) { s->addUpdateGroupPicPacket(groupId, reference); },
             [groupId, picture] {
                 GroupData *group = record(groupId);
                 if (!group || picture.isNull())
                     return;
                 group->setImage(picture);
                 group->updateData({Qt::DecorationRole});
             });
    });
    dialog->open();
}

void groupItemMenuSlot::onSetGroupMsgSetting(const QString &groupId)
{
    if (GroupData *group = record(groupId))
        group->updateShieldFlag(!group->shieldFlag());
}

void groupItemMenuSlot::onExit(const QString &groupId)
{
    const GroupData *group = record(groupId);
    if (!group)
        return;
    const bool disband = group->kind() != GroupKind::Discussion && group->ownerId() == ownId();
    QString question;
    if (group->kind() == GroupKind::Discussion)
        question = tr("Sure to quit the talk?");
    else if (disband)
        question = tr("Sure to disband the group?");
    else
        question = tr("Sure to quit the group?");
    QBaseMessageBox::ask(nullptr, question, QBaseMessageBox::warn, qApp, [groupId, disband] {
        // The record may be gone by the time the user answers.
        const GroupData *current = record(groupId);
        const QString name = current ? current->name() : QString();
        if (disband)
            send(Command::GroupDelete, groupId, [&](CommonSocket *s) { s->addGroupDeletePacket(groupId, name); });
        else
            send(Command::GroupExit, groupId, [&](CommonSocket *s) { s->addGroupExitPacket(groupId, name); });
    });
}
