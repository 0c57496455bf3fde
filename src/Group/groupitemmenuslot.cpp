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

GroupData *record(const DataManager *directory, const QString &groupId)
{
    return directory->groupManager()->groupData(groupId);
}

void tellRefusal(const QString &error)
{
    QBaseMessageBox::tell(nullptr, error, QBaseMessageBox::warn);
}

// Sends nothing without a connection; a refusal of the request is told.
void send(DataManager *directory, Command command, const QString &groupId,
          const std::function<void(CommonSocket *)> &build, GroupEditAnswer::Accepted accepted = nullptr)
{
    CommonSocket *s = directory->socket();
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

void groupItemMenuSlot::onRename(DataManager *directory, const QString &groupId)
{
    const GroupData *group = record(directory, groupId);
    if (!group)
        return;
    GetTextDialog::ask(tr("Modify theme"), {group->name()}, group->name(), nullptr, qApp,
                       [directory, groupId](const QString &name) {
                           send(directory, Command::GroupRename, groupId,
                                [&](CommonSocket *s) { s->addGroupModifyPacket(groupId, name); });
                       });
}

void groupItemMenuSlot::onModifyCard(DataManager *directory, const QString &groupId)
{
    GetTextDialog::ask(tr("Please enter a name"), {}, QString(), nullptr, qApp,
                       [directory, groupId](const QString &name) {
                           send(directory, Command::GroupCard, groupId, [&](CommonSocket *s) {
                               s->addModifyGroupCardPacket(groupId, directory->ownUserId(), name);
                           });
                       });
}

void groupItemMenuSlot::onModifyHead(DataManager *directory, const QString &groupId)
{
    auto *dialog = new ChangeHeadPicDialog(false, groupId, nullptr, true, ProfileServices{*directory, {}});
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::accepted, [directory, dialog, groupId] {
        const QString reference = dialog->headPath();
        const QImage picture = dialog->headPixmap().toImage();
        // Every view of the group shows the picture once the server has it.
        send(directory, Command::GroupSetPicture, groupId,
             [&](CommonSocket *s) { s->addUpdateGroupPicPacket(groupId, reference); },
             [directory, groupId, picture] {
                 GroupData *group = record(directory, groupId);
                 if (!group || picture.isNull())
                     return;
                 group->setImage(picture);
                 group->updateData({Qt::DecorationRole});
             });
    });
    dialog->open();
}

void groupItemMenuSlot::onSetGroupMsgSetting(DataManager *directory, const QString &groupId)
{
    if (GroupData *group = record(directory, groupId))
        group->updateShieldFlag(!group->shieldFlag());
}

void groupItemMenuSlot::onExit(DataManager *directory, const QString &groupId)
{
    const GroupData *group = record(directory, groupId);
    if (!group)
        return;
    const bool disband = group->kind() != GroupKind::Discussion && group->ownerId() == directory->ownUserId();
    QString question;
    if (group->kind() == GroupKind::Discussion)
        question = tr("Sure to quit the talk?");
    else if (disband)
        question = tr("Sure to disband the group?");
    else
        question = tr("Sure to quit the group?");
    QBaseMessageBox::ask(nullptr, question, QBaseMessageBox::warn, qApp, [directory, groupId, disband] {
        // The record may be gone by the time the user answers.
        const GroupData *current = record(directory, groupId);
        const QString name = current ? current->name() : QString();
        if (disband)
            send(directory, Command::GroupDelete, groupId,
                 [&](CommonSocket *s) { s->addGroupDeletePacket(groupId, name); });
        else
            send(directory, Command::GroupExit, groupId,
                 [&](CommonSocket *s) { s->addGroupExitPacket(groupId, name); });
    });
}
