/*
 * Keeps a chat page's list of shown messages and its text view in step when a message is sent,
 * fails or is withdrawn, and turns received pictures into custom faces. The engine passed to the
 * constructor supplies settings, directory, socket and stores; it is held as a plain pointer and
 * must outlive the page. State changes look the entry up by message id, edit it in place and then
 * pass the same id to the view.
 */
#include "basechatwidget.h"

#include "Chat/Engine/chatcontext.h"
#include "Chat/Engine/chatmanager.h"
#include "Data/datamanager.h"
#include "Chat/Engine/pageservices.h"
#include "Data/Store/messagestore.h"
#include "Data/Store/userfacestore.h"
#include "Data/appsettings.h"
#include "Network/commonsocket.h"
#include "Network/loginvalues.h"
#include "Text/styletextbrowser.h"
#include "Tool/audiorecordwidget.h"
#include "Chat/chatcomposer.h"
#include "Tool/SystemSetting/syssettingsdialog.h"
#include "Tool/toolhost.h"

#include <QFile>
#include <QFileInfo>
#include <QVariant>

BaseChatWidget::BaseChatWidget(BaseChatWidget::ChatType type, QString chatId, ChatManager &engine, QWidget *parent)
    : QFrame(parent)
    , m_chatType(type)
    , m_chatId(std::move(chatId))
    , m_engine(&engine)
{
    setObjectName(QStringLiteral("Chat_Base"));
    setFrameShape(QFrame::NoFrame);
}

AppSettings &BaseChatWidget::settings() const
{
    return m_engine->settings();
}

DataManager &BaseChatWidget::directory() const
{
    return m_engine->directory();
}

QString BaseChatWidget::ownUserId() const
{
    return m_engine->ownUserId();
}

QString BaseChatWidget::ownName() const
{
    return m_engine->loginValues()->displayName;
}

ChatContext BaseChatWidget::context() const
{
    return m_engine->context();
}

// A derived page's part is already destroyed here, so virtual calls made from this point reach
// only this class's versions.
BaseChatWidget::~BaseChatWidget()
{
    // The bar cancels a running recording when Qt deletes it, after this
    // page is no longer whole: its end must not reach the page then.
    if (m_composer)
        disconnect(m_composer->recordBar(), nullptr, this, nullptr);
    // A message the user sent is never dropped with the page.
    handOnWaitingSends();
}

void BaseChatWidget::cleanUnread()
{
}

void BaseChatWidget::setInputFocus()
{
}

// The result points into m_messages, so edits through it stay; don't keep it across an insertion
// or removal in that list.
PageMessage *BaseChatWidget::findMessage(const QString &msgId)
{
    // Tips carry no id, so an empty one could match the wrong entry. The set rejects ids not shown
    // without walking the list.
    if (msgId.isEmpty() || !m_shownIds.contains(msgId))
        return nullptr;
    // What changes state is mostly recent.
    for (auto it = m_messages.rbegin(); it != m_messages.rend(); ++it) {
        if (it->msgId == msgId)
            return &*it;
    }
    return nullptr;
}

void BaseChatWidget::markMessageSent(const QString &msgId, const QDateTime &time, int state)
{
    if (PageMessage *message = findMessage(msgId)) {
        message->state = state;
        message->time = time;
        message->spinning = false;
    }
    // Runs even when no entry matched; the last argument is true on group pages only.
    m_view->setMsgSended(msgId, time, m_chatType == Group);
}

void BaseChatWidget::setSendFiled(QString &msgId)
{
    if (PageMessage *message = findMessage(msgId)) {
        message->state = ChatManager::Failed;
        message->spinning = false;
    }
    m_view->setSendFiled(msgId);
}

void BaseChatWidget::markMessageWithdrawn(const QString &msgId, const QString &text)
{
    if (PageMessage *message = findMessage(msgId)) {
        // The withdrawn text must not linger in the entry; the tip takes its place.
        message->body.clear();
        message->tip = text;
        message->state = ChatManager::Withdrawn;
    }
    m_view->setMsgWithdraw(msgId, text);
}

void BaseChatWidget::cancelMessage(const QString &fileIds, const QString &msgId)
{
    Q_UNUSED(fileIds)
    Q_UNUSED(msgId)
}

// Copies the picture into the face folder, announces it to the server, then records it in the face
// store. Each early return comes before the announcement.
void BaseChatWidget::addFaceFile(QString msgId)
{
    AppSettings &appSettings = settings();
    QString localPath;
    QString fileName;
    if (!m_engine->store().attachments().attachmentFile(msgId, &localPath, &fileName))
        return;
    if (localPath.isEmpty() || fileName.isEmpty())
        return;
    // The file name is only ever a file id and an extension; anything with a
    // folder in it would write outside the face folder.
    if (QFileInfo(fileName).fileName() != fileName)
        return;
    // Everything before the first dot is the face's id: "ab12.png" gives "ab12".
    const QString faceGuid = fileName.section(QLatin1Char('.'), 0, 0);
    const QString target = appSettings.expressionPath() + QLatin1Char('/') + fileName;
    // A file already there under this name is reused; QFile::copy would not overwrite it.
    if (!QFile::exists(target))
        QFile::copy(localPath, target);
    // A face the server knows but the client cannot show is worse than none.
    if (!QFile::exists(target))
        return;
    if (CommonSocket *socket = m_engine->socket())
        socket->addCreateCustomExpressionPacket(faceGuid);
    m_engine->faces().addUnlessKnown(faceGuid, target);
}

void BaseChatWidget::onDeleteFaceSlot(QString ignored, QString faceGuid)
{
    Q_UNUSED(ignored)
    QString faceId;
    // The delete packet needs the stored face id besides the guid, so a guid without one sends
    // nothing.
    if (!m_engine->faces().faceId(faceGuid, &faceId))
        return;
    if (CommonSocket *socket = m_engine->socket())
        socket->addDeleteCustomExpressionPacket(faceId, faceGuid);
}

void BaseChatWidget::onAddQuickReply()
{
    // Without page services there is no tool host to build the dialog from, and the request is
    // dropped.
    if (PageServices *host = m_engine->pageServices()) {
        ToolHost &tools = host->tools();
        SysSettingsDialog *dialog = SysSettingsDialog::getSysSettingWidget(
            {*tools.settings(), *tools.socket(), *tools.dataManager(), tools.loginValues(), tools}, tools.panelWindow());
        dialog->show();
        dialog->showQuickReplyWidget();
    }
}
