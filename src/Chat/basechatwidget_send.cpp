// Sending on the one-to-one and group pages: typed messages with their
// pictures, uploaded files and withdrawal; the page sends and stores.
#include "basechatwidget.h"

#include "Chat/chatcomposer.h"
#include "Chat/chatmanager.h"
#include "Chat/vmfbody.h"
#include "Data/storedtime.h"
#include "Network/commonsocket.h"
#include "Network/imageinfo.h"
#include "Network/messagestate.h"
#include "Text/chatfileinfo.h"
#include "Text/inputtextbrowser.h"
#include "Text/messageframeproperty.h"
#include "Text/styletextbrowser.h"
#include "velapplication.h"

namespace {

// Of the message flags only the sign request shows on the bubble.
int sentDisplayFlags(int msgFlag)
{
    return DisplayOwn | (msgFlag & MessageFlag::MustSign ? DisplayMustSign : 0);
}

} // namespace

void BaseChatWidget::sendAndStore(const QString &msgId, const QString &subject, const QString &body, int flag,
                                  const QDateTime &time)
{
    Q_UNUSED(msgId)
    Q_UNUSED(subject)
    Q_UNUSED(body)
    Q_UNUSED(flag)
    Q_UNUSED(time)
}

void BaseChatWidget::onSendMessageTriggered(const QString &msgId, const QString &subject, const QString &body,
                                            int flag)
{
    const QDateTime now = QDateTime::currentDateTime();
    sendAndStore(msgId, subject, body, flag, now);
    VelApplication *app = VelApplication::instance();
    PageMessage message;
    message.msgId = msgId;
    message.senderId = app ? app->loginValues().userId : QString();
    message.time = now;
    message.body = body;
    message.state = ChatManager::Sending;
    message.flags = sentDisplayFlags(flag);
    showMessage(message, app ? app->loginValues().displayName : QString(), nullptr, nullptr);
    listInRecent(now, msgId, subject);
}

void BaseChatWidget::sendInput(const std::function<int(QString &subject)> &mark)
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
    const int flag = mark(subject);
    input->clear();
    input->clearGif();
    uploadPicturesThen(msgId, body, pictures, [this, msgId, subject, flag](const QString &stored) {
        onSendMessageTriggered(msgId, subject, stored, flag);
    });
}

void BaseChatWidget::onFileUploaded(const QString &msgId, const struct_UpInfo &info)
{
    ChatManager *manager = chatEngine();
    if (!manager)
        return;
    // The upload card already stands for the message: nothing is appended.
    const QString body = VmfBody::fileMessage(info.fileName, info.size, info.host, info.port, info.isFolder,
                                              info.fileId);
    const QString subject = VmfBody::fileWord();
    manager->addFileLog(info.fileName, info.size, msgId, info.localPath, true);
    const QDateTime now = QDateTime::currentDateTime();
    sendAndStore(msgId, subject, body, 0, now);
    listInRecent(now, msgId, subject);
}

void BaseChatWidget::onWithdraw(QString msgId)
{
    const QVariantList row = storedMessage(msgId, QStringLiteral("Msg_Content, Send_Time"), 2);
    if (row.isEmpty())
        return;
    QStringList fileIds;
    StyleTextBrowser::foundFileInMessage(fileIds, row.at(0).toString());
    VelApplication *app = VelApplication::instance();
    if (CommonSocket *socket = app ? app->socket() : nullptr) {
        socket->addCmdMsgWithdraw(m_chatId, msgId, fileIds, m_chatType == Group ? m_chatId : QString(),
                                  StoredTime::parse(row.at(1).toString()));
    }
}
