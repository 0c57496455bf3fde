// Sending, message actions, files and voice clips of the group page.
#include "groupchatdialog.h"

#include "Chat/chatatwidget.h"
#include "Chat/chatcomposer.h"
#include "Chat/vmfbody.h"
#include "Data/appsettings.h"
#include "Data/datamanager.h"
#include "Data/groupdata.h"
#include "Data/persondata.h"
#include "Data/recentmanager.h"
#include "Data/storedtime.h"
#include "Group/groupmanager.h"
#include "Network/commonsocket.h"
#include "Network/filesocketforchat.h"
#include "Network/imagesocketthreadforupload.h"
#include "Text/chattransferkeeper.h"
#include "Text/inputtextbrowser.h"
#include "Text/styletextbrowser.h"
#include "Tool/audiorecordwidget.h"
#include "Tool/qbasemessagebox.h"
#include "Tool/urlview.h"
#include "Workstation/maindialog.h"
#include "Workstation/basetoolbutton.h"
#include "Workstation/tabwidget_group.h"
#include "velapplication.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QSplitter>
#include <QSqlQuery>
#include <QVariant>

namespace {

constexpr int MaxCollectedChars = 2048;

VelApplication *application()
{
    return VelApplication::instance();
}

ChatManager *chat()
{
    VelApplication *app = application();
    return app ? app->chatManager() : nullptr;
}

CommonSocket *socket()
{
    VelApplication *app = application();
    return app ? app->socket() : nullptr;
}

GroupData *groupRecord(const QString &groupId)
{
    VelApplication *app = application();
    DataManager *data = app ? app->dataManager() : nullptr;
    GroupManager *groups = data ? data->groupManager() : nullptr;
    return groups ? groups->groupData(groupId) : nullptr;
}

void updateRecent(const QDateTime &time, const QString &msgId, const QString &groupId, const QString &subject)
{
    VelApplication *app = application();
    DataManager *data = app ? app->dataManager() : nullptr;
    if (data && data->recentManager())
        data->recentManager()->updateItem(time, RecentManager::Group, msgId, groupId, subject, 0);
}

} // namespace

void GroupChatDialog::onSendMessageButtonClicked()
{
    SendMessage();
}

void GroupChatDialog::SendMessage()
{
    InPutTextBrowser *input = m_composer->input();
    if (input->document()->isEmpty()) {
        warn(tr("Your message cannot be blank."));
        return;
    }
    if (isOffline()) {
        warn(tr("You are offline, can not send messages."));
        return;
    }
    const QString msgId = VelApplication::createUuid();
    QString body;
    QString subject;
    QList<ImageInfo> pictures;
    input->toVmfBody(body, subject, pictures);
    int flag = 0;
    if (m_stickyButton->isChecked()) {
        m_stickyButton->setChecked(false);
        flag = StickyFlag;
    }
    input->clear();
    input->clearGif();
    if (pictures.isEmpty()) {
        onSendMessageTriggered(msgId, subject, body, flag);
        return;
    }
    // The message goes once its pictures are on the file server, without
    // holding up the page meanwhile; closing the page stops the batch.
    const LoginValues &login = application()->loginValues();
    auto *upload = new ImageSocketThreadForUpLoad(login.fileServerHost, login.fileServerPort, this);
    upload->siteId = login.siteId;
    connect(upload, &QThread::finished, this, [this, upload, msgId, subject, body, flag, pictures]() mutable {
        upload->deleteLater();
        for (int index : qAsConst(upload->uploadedIndexes)) {
            if (index < 0 || index >= pictures.size())
                continue;
            const ImageInfo &picture = pictures.at(index);
            const QString stored = upload->storedIds.value(index);
            if (!stored.isEmpty() && stored != picture.fileId)
                body = VmfBody::replaceFileId(body, picture.fileId, stored);
            if (ChatManager *manager = chat())
                manager->addFileLog(picture.fileName, quint64(picture.data.size()), msgId, picture.localPath, true);
        }
        onSendMessageTriggered(msgId, subject, body, flag);
    });
    upload->upload(pictures);
}

void GroupChatDialog::onSendMessageTriggered(const QString &msgId, const QString &subject, const QString &body,
                                             int flag)
{
    ChatManager *manager = chat();
    if (manager)
        manager->addGroupSendMsgPacket(m_chatId, msgId, subject, body, flag);
    const QDateTime now = QDateTime::currentDateTime();
    VelApplication *app = application();
    const QString ownId = app ? app->loginValues().userId : QString();
    const QString ownName = app ? app->loginValues().displayName : QString();
    if (manager) {
        manager->addGroupLog(m_chatId, groupName(), msgId, now, body, subject, true, ChatManager::Sending, ownId,
                             ownName, flag, 0, 0);
    }
    showRow(msgId, ownId, ownName, now, body, ChatManager::Sending, 2, nullptr, nullptr);
    updateRecent(now, msgId, m_chatId, subject);
}

void GroupChatDialog::onResend(QString msgId)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT Msg_Content, Msg_Subject FROM vel_Msg_Group WHERE Msg_ID = ? AND Group_ID = ?"));
    query.addBindValue(msgId);
    query.addBindValue(m_chatId);
    if (!query.exec() || !query.next())
        return;
    // Through the engine, so that the resend gets an acknowledgement deadline
    // of its own and the spinner cannot run for ever. A pin is not repeated.
    if (ChatManager *manager = chat()) {
        manager->addGroupSendMsgPacket(m_chatId, msgId, query.value(1).toString(), query.value(0).toString(), 0);
        manager->sqlUpdateGroupState(msgId, ChatManager::Sending);
    }
    if (PageMessage *message = findMessage(msgId)) {
        message->state = ChatManager::Sending;
        message->spinning = true;
    }
}

void GroupChatDialog::onWithdraw(QString msgId)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT Group_ID, Msg_Content, Send_Time FROM vel_Msg_Group WHERE Msg_ID = ?"));
    query.addBindValue(msgId);
    if (!query.exec() || !query.next())
        return;
    QStringList fileIds;
    StyleTextBrowser::foundFileInMessage(fileIds, query.value(1).toString());
    if (CommonSocket *connection = socket()) {
        connection->addCmdMsgWithdraw(query.value(0).toString(), msgId, fileIds, m_chatId,
                                      StoredTime::parse(query.value(2).toString()));
    }
}

void GroupChatDialog::addCollectionMsg(QString msgId)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT Sender_ID, Msg_Content FROM vel_Msg_Group WHERE Msg_ID = ?"));
    query.addBindValue(msgId);
    if (!query.exec() || !query.next())
        return;
    const QString senderId = query.value(0).toString();
    const QString content = query.value(1).toString();
    if (content.size() > MaxCollectedChars)
        return;
    VelApplication *app = application();
    DataManager *data = app ? app->dataManager() : nullptr;
    PersonData *person = data ? data->findPersonData(senderId) : nullptr;
    const GroupData *group = groupRecord(m_chatId);
    if (!person || !group)
        return;
    if (CommonSocket *connection = socket())
        connection->addCollectMsgPacket(senderId, person->name(), QStringLiteral("Group-%1").arg(group->name()), content);
}

void GroupChatDialog::onClearChat()
{
    QSqlQuery rows;
    rows.prepare(QStringLiteral("DELETE FROM vel_Msg_Group WHERE Group_ID = ?"));
    rows.addBindValue(m_chatId);
    rows.exec();
    QSqlQuery bars;
    bars.prepare(QStringLiteral("DELETE FROM vel_Group_Top WHERE Group_ID = ?"));
    bars.addBindValue(m_chatId);
    bars.exec();
    m_moreHistory = false;
    m_view->clear();
    m_messages.clear();
    VelApplication *app = application();
    DataManager *data = app ? app->dataManager() : nullptr;
    if (data && data->recentManager())
        data->recentManager()->cheanChat(RecentManager::Group, m_chatId);
    for (ChatAtWidget *bar : m_bars)
        bar->deleteLater();
    m_bars.clear();
}

void GroupChatDialog::onmsgSettingBtnPressed()
{
    QMenu menu(m_msgSettingButton);
    QAction *withAlerts = menu.addAction(tr("Receive with Alerts"));
    QAction *withoutAlerts = menu.addAction(tr("Receive without Alerts"));
    withAlerts->setCheckable(true);
    withoutAlerts->setCheckable(true);
    GroupData *group = groupRecord(m_chatId);
    if (group) {
        withAlerts->setChecked(!group->shieldFlag());
        withoutAlerts->setChecked(group->shieldFlag());
    }
    QAction *chosen = menu.exec(m_msgSettingButton->mapToGlobal(QPoint(0, m_msgSettingButton->height())));
    m_msgSettingButton->setDown(false);
    // The group may have gone while the menu was open.
    group = groupRecord(m_chatId);
    if (!group || !chosen)
        return;
    const bool shield = chosen == withoutAlerts;
    if (shield != group->shieldFlag())
        group->updateShieldFlag(shield);
}

void GroupChatDialog::onChatlogPressed()
{
    VelApplication *app = application();
    if (!app)
        return;
    connect(app, &VelApplication::getTokenFinished, this, &GroupChatDialog::openPMsgManager, Qt::UniqueConnection);
    app->getToken();
}

void GroupChatDialog::openPMsgManager()
{
    VelApplication *app = application();
    if (!app)
        return;
    disconnect(app, &VelApplication::getTokenFinished, this, &GroupChatDialog::openPMsgManager);
    UrlView::openUrl(tabWidget_Group::messageLogUrl(m_chatId), tr("message_manager"), app->mainDialog());
}

void GroupChatDialog::onFileUploaded(const QString &msgId, const struct_UpInfo &info)
{
    ChatManager *manager = chat();
    if (!manager)
        return;
    const QString body = VmfBody::fileMessage(info.fileName, info.size, info.host, info.port, info.isFolder,
                                              info.fileId);
    const QString subject = VmfBody::fileWord();
    manager->addFileLog(info.fileName, info.size, msgId, info.localPath, true);
    manager->addGroupSendMsgPacket(m_chatId, msgId, subject, body, 0);
    const QDateTime now = QDateTime::currentDateTime();
    VelApplication *app = application();
    manager->addGroupLog(m_chatId, groupName(), msgId, now, body, subject, true, ChatManager::Sending,
                         app->loginValues().userId, app->loginValues().displayName, 0, 0, 0);
    updateRecent(now, msgId, m_chatId, subject);
}
