/*
 * Carries out the group menu's actions: most ask the user in a dialog, then send a request on the
 * socket and return without waiting for the reply. Requests go through send(), which builds the
 * packet and leaves the answer to GroupEditAnswer, with tellRefusal for an error. The callbacks
 * run later than the menu call, so they hold the group's id instead of its record, and look the
 * record up again where they need it.
 */
#include "groupitemmenuslot.h"

#include "Data/datamanager.h"
#include "Data/groupdata.h"
#include "Data/groupeditanswer.h"
#include "Group/Engine/groupmanager.h"
#include "Network/commonsocket.h"
#include "Network/groupkind.h"
#include "Tool/PersonInfoWidget/changeheadpicdialog.h"
#include "Tool/gettextdialog.h"
#include "Tool/qbasemessagebox.h"

#include <QApplication>
#include <QImage>

#include <functional>

namespace {

void tellRefusal(const QString &error)
{
    QBaseMessageBox::tell(nullptr, error, QBaseMessageBox::warn);
}

// A refusal of the request is told.
void send(CommonSocket &socket, Command command, const QString &groupId,
          const std::function<void(CommonSocket &)> &build, GroupEditAnswer::Accepted accepted = nullptr)
{
    // build has run by the time send() returns, so callers may let it capture their locals by
    // reference. accepted is kept for the reply and must not refer to such locals.
    build(socket);
    GroupEditAnswer::await(&socket, command, groupId, nullptr, std::move(accepted), tellRefusal);
}

} // namespace

groupItemMenuSlot::groupItemMenuSlot(QObject *parent)
    : QObject(parent)
{
}

void groupItemMenuSlot::onRename(GroupRegistry &groups, CommonSocket &socket, const QString &groupId)
{
    const GroupData *group = groups.groupData(groupId);
    if (!group)
        return;
    // The record is read only before the dialog opens. The answer needs just the id and the
    // socket, which is held by reference and has to outlive the dialog.
    GetTextDialog::ask(tr("Modify theme"), {group->name()}, group->name(), nullptr, qApp,
                       [&socket, groupId](const QString &name) {
                           send(socket, Command::GroupRename, groupId,
                                [&](CommonSocket &s) { s.addGroupModifyPacket(groupId, name); });
                       });
}

void groupItemMenuSlot::onModifyCard(CommonSocket &socket, const QString &ownUserId, const QString &groupId)
{
    GetTextDialog::ask(tr("Please enter a name"), {}, QString(), nullptr, qApp,
                       [&socket, ownUserId, groupId](const QString &name) {
                           send(socket, Command::GroupCard, groupId, [&](CommonSocket &s) {
                               s.addModifyGroupCardPacket(groupId, ownUserId, name);
                           });
                       });
}

void groupItemMenuSlot::onModifyHead(DataManager &directory, const QString &groupId)
{
    auto *dialog = new ChangeHeadPicDialog(false, groupId, nullptr, true, ProfileServices{directory, {}});
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Path and picture are taken while the dialog still exists. It deletes itself on close, so the
    // callback for the reply carries its own QImage.
    QObject::connect(dialog, &QDialog::accepted, [&directory, dialog, groupId] {
        const QString reference = dialog->headPath();
        const QImage picture = dialog->headPixmap().toImage();
        GroupRegistry &groups = *directory.groupManager();
        // Every view of the group shows the picture once the server has it.
        send(*directory.socket(), Command::GroupSetPicture, groupId,
             [&](CommonSocket &s) { s.addUpdateGroupPicPacket(groupId, reference); },
             [&groups, groupId, picture] {
                 GroupData *group = groups.groupData(groupId);
                 // The group may have left the registry before the reply came, and a null picture
                 // would wipe the shown one.
                 if (!group || picture.isNull())
                     return;
                 group->setImage(picture);
                 group->updateData({Qt::DecorationRole});
             });
    });
    dialog->open();
}

void groupItemMenuSlot::onSetGroupMsgSetting(GroupRegistry &groups, const QString &groupId)
{
    if (GroupData *group = groups.groupData(groupId))
        group->updateShieldFlag(!group->shieldFlag());
}

void groupItemMenuSlot::onExit(GroupRegistry &groups, CommonSocket &socket, const QString &ownUserId,
                               const QString &groupId)
{
    const GroupData *group = groups.groupData(groupId);
    if (!group)
        return;
    // Decided before the question, so the request sent is the one the user agreed to. An owner
    // disbands a group but only quits a discussion: with kind Discussion and ownerId equal to
    // ownUserId, disband is false and GroupExit is sent.
    const bool disband = group->kind() != GroupKind::Discussion && group->ownerId() == ownUserId;
    QString question;
    if (group->kind() == GroupKind::Discussion)
        question = tr("Sure to quit the talk?");
    else if (disband)
        question = tr("Sure to disband the group?");
    else
        question = tr("Sure to quit the group?");
    QBaseMessageBox::ask(nullptr, question, QBaseMessageBox::warn, qApp, [&groups, &socket, groupId, disband] {
        // The record may be gone by the time the user answers.
        const GroupData *current = groups.groupData(groupId);
        // Without a record the name is empty, and the request still goes out by id.
        const QString name = current ? current->name() : QString();
        if (disband)
            send(socket, Command::GroupDelete, groupId,
                 [&](CommonSocket &s) { s.addGroupDeletePacket(groupId, name); });
        else
            send(socket, Command::GroupExit, groupId,
                 [&](CommonSocket &s) { s.addGroupExitPacket(groupId, name); });
    });
}
