#include "groupitemmenuslot.h"

#include "velapplication.h"
#include "Chat/chatmanager.h"
#include "Data/datamanager.h"
#include "Data/groupdata.h"
#include "Group/groupmanager.h"
#include "Network/commonsocket.h"
#include "Network/groupkind.h"
#include "Tool/gettextdialog.h"
#include "Tool/qbasemessagebox.h"

#include <QFileDialog>
#include <QImage>
#include <QStandardPaths>

namespace {

groupItemMenuSlot::PictureChooser &pictureChooser()
{
    static groupItemMenuSlot::PictureChooser chooser;
    return chooser;
}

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

} // namespace

groupItemMenuSlot::groupItemMenuSlot(QObject *parent)
    : QObject(parent)
{
}

void groupItemMenuSlot::setPictureChooser(PictureChooser chooser)
{
    pictureChooser() = std::move(chooser);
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
                           if (socket())
                               socket()->addGroupModifyPacket(groupId, name);
                       });
}

void groupItemMenuSlot::onModifyCard(const QString &groupId)
{
    GetTextDialog::ask(tr("Please enter a name"), {}, QString(), nullptr, qApp, [groupId](const QString &name) {
        if (socket())
            socket()->addModifyGroupCardPacket(groupId, ownId(), name);
    });
}

void groupItemMenuSlot::onModifyHead(const QString &groupId)
{
    // Until pictures can be uploaded the new picture is only shown here;
    // the server learns of it once the upload gives a picture reference.
    const QString path = pictureChooser()
        ? pictureChooser()()
        : QFileDialog::getOpenFileName(nullptr, tr("Select Picture"),
                                       QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                                       tr("Images (*.png *.jpg *.jpeg *.bmp)"));
    if (path.isEmpty())
        return;
    const QImage image(path);
    GroupData *group = record(groupId);
    if (image.isNull() || !group)
        return;
    group->setImage(image);
    group->updateData({Qt::DecorationRole});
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
        if (!socket())
            return;
        // The record may be gone by the time the user answers.
        const GroupData *current = record(groupId);
        const QString name = current ? current->name() : QString();
        if (disband)
            socket()->addGroupDeletePacket(groupId, name);
        else
            socket()->addGroupExitPacket(groupId, name);
    });
}
