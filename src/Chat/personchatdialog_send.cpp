// Sending, message actions, files and pictures of the one-to-one page.
#include "personchatdialog.h"

#include "Chat/chatcomposer.h"
#include "Chat/vmfbody.h"
#include "Data/appsettings.h"
#include "Data/datamanager.h"
#include "Data/persondata.h"
#include "Data/recentmanager.h"
#include "Network/commonsocket.h"
#include "Network/imagesocketthreadforupload.h"
#include "Text/inputtextbrowser.h"
#include "Text/styletextbrowser.h"
#include "Tool/Grab/snipmanager.h"
#include "Tool/fontcolordialog.h"
#include "Tool/qbasemessagebox.h"
#include "Workstation/basetoolbutton.h"
#include "Workstation/tabwidget_recent.h"
#include "Data/storedtime.h"
#include "velapplication.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QSplitter>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTimer>
#include <QVariant>


namespace {

constexpr int SignFlag = 0x20000;
constexpr int MaxCollectedChars = 2048;

ChatManager *chat()
{
    VelApplication *app = VelApplication::instance();
    return app ? app->chatManager() : nullptr;
}

CommonSocket *socket()
{
    VelApplication *app = VelApplication::instance();
    return app ? app->socket() : nullptr;
}

void updateRecent(const QDateTime &time, const QString &msgId, const QString &peerId, const QString &subject)
{
    VelApplication *app = VelApplication::instance();
    DataManager *data = app ? app->dataManager() : nullptr;
    if (data && data->recentManager())
        data->recentManager()->updateItem(time, RecentManager::Person, msgId, peerId, subject, 0);
}

} // namespace

void PersonChatDialog::onSendMessageButtonClicked()
{
    SendMessage(m_signButton->isChecked());
}

void PersonChatDialog::SendMessage(bool needSign)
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
    if (needSign) {
        subject = VmfBody::needSignWord();
        flag = SignFlag;
    }
    input->clear();
    input->clearGif();
    uploadPicturesThen(msgId, body, pictures, [this, msgId, subject, flag](const QString &stored) {
        onSendMessageTriggered(msgId, subject, stored, flag);
    });
}

void PersonChatDialog::onSendMessageTriggered(const QString &msgId, const QString &subject, const QString &body,
                                              int flag)
{
    ChatManager *manager = chat();
    if (manager)
        manager->addMsgSendMsgPacket(m_chatId, m_peerName, msgId, subject, body, flag);
    const QDateTime now = QDateTime::currentDateTime();
    if (manager) {
        manager->addLog(m_chatId, msgId, now, body, subject, true, ChatManager::Sending, 0, QString(), QString(), flag,
                        QString(), 0);
    }
    updateRecent(now, msgId, m_chatId, subject);
    displaySendMessage(0, msgId, now, body, ChatManager::Sending, false, flag, false);
}

void PersonChatDialog::onResend(QString msgId)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT Msg_Content, Msg_Subject FROM vel_Msg WHERE Msg_ID = ?"));
    query.addBindValue(msgId);
    if (!query.exec() || !query.next())
        return;
    // Through the engine, so that the resend gets an acknowledgement deadline
    // of its own and the spinner cannot run for ever. A sign request is not
    // repeated.
    if (ChatManager *manager = chat()) {
        manager->addMsgSendMsgPacket(m_chatId, m_nameLabel->text(), msgId, query.value(1).toString(),
                                     query.value(0).toString(), 0);
        manager->sqlUpdateState(msgId, ChatManager::Sending);
    }
}

void PersonChatDialog::onWithdraw(QString msgId)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT User_ID, Msg_Content, Send_Time FROM vel_Msg WHERE Msg_ID = ?"));
    query.addBindValue(msgId);
    if (!query.exec() || !query.next())
        return;
    QStringList fileIds;
    StyleTextBrowser::foundFileInMessage(fileIds, query.value(1).toString());
    if (CommonSocket *connection = socket()) {
        connection->addCmdMsgWithdraw(query.value(0).toString(), msgId, fileIds, QString(),
                                      StoredTime::parse(query.value(2).toString()));
    }
}

void PersonChatDialog::addCollectionMsg(QString msgId)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT User_ID, Msg_Content FROM vel_Msg WHERE Msg_ID = ?"));
    query.addBindValue(msgId);
    if (!query.exec() || !query.next())
        return;
    const QString content = query.value(1).toString();
    if (content.size() > MaxCollectedChars)
        return;
    VelApplication *app = VelApplication::instance();
    DataManager *data = app ? app->dataManager() : nullptr;
    PersonData *person = data ? data->findPersonData(query.value(0).toString()) : nullptr;
    if (!person)
        return;
    if (CommonSocket *connection = socket())
        connection->addCollectMsgPacket(query.value(0).toString(), person->name(), person->name(), content);
}

void PersonChatDialog::onClearChat()
{
    QSqlQuery query;
    query.prepare(QStringLiteral("DELETE FROM vel_Msg WHERE User_ID = ?"));
    query.addBindValue(m_chatId);
    query.exec();
    m_view->clear();
    m_messages.clear();
    m_moreHistory = false;
    VelApplication *app = VelApplication::instance();
    DataManager *data = app ? app->dataManager() : nullptr;
    if (data && data->recentManager())
        data->recentManager()->cheanChat(RecentManager::Person, m_chatId);
}

void PersonChatDialog::onFileUploaded(const QString &msgId, const struct_UpInfo &info)
{
    const QString body = VmfBody::fileMessage(info.fileName, info.size, info.host, info.port, info.isFolder,
                                              info.fileId);
    const QString subject = VmfBody::fileWord();
    ChatManager *manager = chat();
    if (!manager)
        return;
    manager->addFileLog(info.fileName, info.size, msgId, info.localPath, true);
    manager->addMsgSendMsgPacket(m_chatId, m_peerName, msgId, subject, body, 0);
    const QDateTime now = QDateTime::currentDateTime();
    manager->addLog(m_chatId, msgId, now, body, subject, true, ChatManager::Sending, 0, QString(), QString(), 0,
                    QString(), 0);
    updateRecent(now, msgId, m_chatId, subject);
}
