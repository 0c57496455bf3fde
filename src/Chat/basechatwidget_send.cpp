// Sending on the one-to-one and group pages: typed messages with their
// pictures, uploaded files and withdrawal; the page stores, the chat engine's
// send tracker sends each message in its turn.
#include "basechatwidget.h"

#include "Chat/chatcomposer.h"
#include "Chat/Engine/pageservices.h"
#include "Chat/Engine/chatcontext.h"
#include "Data/recentmanager.h"
#include "Data/datamanager.h"
#include "Data/picturedecodeservice.h"
#include "Chat/Engine/chatlog.h"
#include "Chat/Engine/chatmanager.h"
#include "Data/Store/messagestore.h"
#include "Chat/groupchatdialog.h"
#include "Chat/personchatdialog.h"
#include "Chat/Engine/sendtracker.h"
#include "Text/vmfbody.h"
#include "Data/appsettings.h"
#include "Data/boundedxml.h"
#include "Data/Store/storedtime.h"
#include "Network/commonsocket.h"
#include "Network/imageinfo.h"
#include "Network/imagesocketthreadforupload.h"
#include "Network/messagestate.h"
#include "Network/chatfileinfo.h"
#include "Text/inputtextbrowser.h"
#include "Text/messagefiles.h"
#include "Text/messageframeproperty.h"
#include "Network/chattransferkeeper.h"
#include "Text/styletextbrowser.h"
#include "Tool/qbasemessagebox.h"
#include "Network/loginvalues.h"

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace {

// Of the message flags only the sign request shows on the bubble.
int sentDisplayFlags(int msgFlag)
{
    // The outer parentheses matter: | binds tighter than ?:, so without them DisplayOwn would
    // become part of the condition.
    return DisplayOwn | (msgFlag & MessageFlag::MustSign ? DisplayMustSign : 0);
}

// The pictures of an own stored message that no upload recorded (a finished
// upload records each of them), for a message failed in an earlier run: the
// bytes kept in the file cache when it was sent, which a picture taken from
// a file on disk has too, or else the download folder where the input box
// keeps pasted pictures. False when one of them is not there.
bool picturesNeverUploaded(MessageViewStore *store, AppSettings &settings, const QString &msgId,
                           const QString &body, QList<ImageInfo> *pictures)
{
    // May be empty when no download folder is set; that is tested below, before the folder is used
    // for a path.
    const QString folder = settings.downloadPath();
    QDomDocument document;
    // A body that cannot be parsed names no pictures, so there is nothing to look for and the list
    // stays as it came.
    if (!BoundedXml::setContent(document, body, lcChat()))
        return true;
    // Only the File elements directly below the root are looked at, in the order of the body.
    for (QDomElement e = document.documentElement().firstChildElement(QStringLiteral("File")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("File"))) {
        if (e.attribute(QStringLiteral("type")).toInt() != VmfBody::Picture)
            continue;
        ImageInfo picture;
        // The element's text holds the name and the file id, split by a semicolon: "pics/a.png;42"
        // gives the name "a.png" and the id "42". Any folder in front of the name is dropped,
        // since the name is joined to the download folder below.
        picture.fileName = QFileInfo(e.text().section(QLatin1Char(';'), 0, 0)).fileName();
        picture.fileId = e.text().section(QLatin1Char(';'), 1, 1);
        // A path recorded for this message and name means the picture was uploaded, so it needs no
        // second upload.
        if (picture.fileName.isEmpty() || !MessageFiles::pathByMessageAndName(store, msgId, picture.fileName).isEmpty())
            continue;
        QFile file(MessageFiles::cachePath(&settings, picture.fileId, picture.fileName));
        // An empty id is tested first, so the cache is not opened for a picture that has none.
        // Both ways into this branch leave the file closed, which setFileName() requires.
        if (picture.fileId.isEmpty() || !file.open(QIODevice::ReadOnly)) {
            file.setFileName(folder + QLatin1Char('/') + picture.fileName);
            // With an empty folder the path would start at the root of the disk, so that case
            // counts as not found. The list may hold earlier pictures by then; the caller must not
            // use it after false.
            if (folder.isEmpty() || !file.open(QIODevice::ReadOnly))
                return false;
        }
        // Whichever of the two files opened; uploadPictures() later records this path with the
        // attachment.
        picture.localPath = file.fileName();
        picture.data = file.readAll();
        pictures->append(picture);
    }
    // True with an empty list means that no picture of this message is left to upload.
    return true;
}

} // namespace

// A message that could not go when Send was pressed: everything its send
// needs, without the page.
struct WaitingSend
{
    BaseChatWidget::ChatType type;
    QString chatId;
    // The text conversationKey() gave when Send was pressed. The hold was taken under it, so
    // release() and giveUp() must use the same.
    QString conversation;
    QString msgId;
    QString subject;
    int flag = 0;
    // Both functions get the body only when called, because it is read from the outgoing message
    // once its pictures are ready.
    std::function<void(const QString &body, const QDateTime &time)> store;
    std::function<void(const QString &body)> send;
    // When Send was pressed: the history keeps that order.
    QDateTime pressed;
};

// Type number and chat id together, so a group and a person with the same id stay apart: type 1
// and id 42 give "1@42". uploadPictures() builds the same text from its arguments; change both
// together, or a hold taken under one is not found under the other.
QString BaseChatWidget::conversationKey() const
{
    return QStringLiteral("%1@%2").arg(int(m_chatType)).arg(m_chatId);
}

// Runs the function from sendingStore() at once, so storing now and storing later go through the
// same code.
void BaseChatWidget::storeSending(const QString &msgId, const QString &subject, const QString &body, int flag,
                                  const QDateTime &time)
{
    sendingStore(msgId, subject, flag)(body, time);
}

// Returns the storing step as a function, so it can run later with the final body and time, even
// after the page is gone. This version returns one that does nothing, which callers can call
// without a test.
BaseChatWidget::SendingStore BaseChatWidget::sendingStore(const QString &msgId, const QString &subject,
                                                          int flag) const
{
    Q_UNUSED(msgId)
    Q_UNUSED(subject)
    Q_UNUSED(flag)
    return [](const QString &, const QDateTime &) {};
}

// The sending step as a function, called with the body once the message's turn comes. A version
// that replaces this one should capture what it needs by value, since the function may run after
// the page has closed.
BaseChatWidget::PacketSender BaseChatWidget::packetSender(const QString &msgId, const QString &subject,
                                                          int flag) const
{
    Q_UNUSED(msgId)
    Q_UNUSED(subject)
    Q_UNUSED(flag)
    return [](const QString &) {};
}

// Direct way for a message nothing stands before: the packet is handed over first, then the row is
// stored. Without an engine neither happens.
void BaseChatWidget::sendAndStore(const QString &msgId, const QString &subject, const QString &body, int flag,
                                  const QDateTime &time)
{
    if (!chatEngine())
        return;
    packetSender(msgId, subject, flag)(body);
    storeSending(msgId, subject, body, flag, time);
}

// Keeps the order within one conversation. With nothing held back the message goes at once;
// otherwise only its packet waits in the tracker, while its row is stored under the time it was
// sent.
void BaseChatWidget::sendInTurn(const QString &msgId, const QString &subject, const QString &body, int flag,
                                const QDateTime &time)
{
    ChatManager *manager = chatEngine();
    if (!manager->sends().isHeldBack(conversationKey())) {
        sendAndStore(msgId, subject, body, flag, time);
        return;
    }
    // An earlier message still uploads its pictures: this one is stored now
    // and goes after it.
    storeSending(msgId, subject, body, flag, time);
    // The queued function holds copies of the sender and the body and no pointer to this page, so
    // it can still run after the page closes.
    const PacketSender send = packetSender(msgId, subject, flag);
    manager->sends().sendInTurn(conversationKey(), msgId, [send, body] { send(body); });
}

// Sends a message whose body is final, with no pictures left to upload. The voice upload comes
// through here too when a page of the conversation is open.
void BaseChatWidget::onSendMessageTriggered(const QString &msgId, const QString &subject, const QString &body,
                                            int flag)
{
    // One time for the row, the bubble and the recent list, so the three agree on the order.
    const QDateTime now = QDateTime::currentDateTime();
    sendInTurn(msgId, subject, body, flag, now);
    showOwnSending(msgId, body, flag, now);
    listInRecent(now, msgId, subject);
}

// Puts the message on the page as one still being sent. It touches neither the table nor the
// network; callers store the message themselves.
void BaseChatWidget::showOwnSending(const QString &msgId, const QString &body, int flag, const QDateTime &time)
{
    PageMessage message;
    message.msgId = msgId;
    message.senderId = m_engine->ownUserId();
    message.time = time;
    message.body = body;
    message.state = ChatManager::Sending;
    message.flags = sentDisplayFlags(flag);
    showMessage(message, m_engine->loginValues()->displayName, nullptr, nullptr);
}

// The message is stored, shown and listed at once, but its packet goes only after the upload,
// because the server may give the pictures other file ids and the body has to name those.
void BaseChatWidget::sendWithPictures(const QString &msgId, const QString &subject, const QString &body, int flag,
                                      const QList<ImageInfo> &pictures)
{
    if (!chatEngine())
        return;
    const QDateTime now = QDateTime::currentDateTime();
    storeSending(msgId, subject, body, flag, now);
    // The attachment rows wait for the upload; the bubble shows the pictures now.
    for (const ImageInfo &picture : pictures)
        MessageFiles::keepPicture(&settings(), picture.fileId, picture.fileName, picture.data);
    showOwnSending(msgId, body, flag, now);
    listInRecent(now, msgId, subject);
    // The sender is passed on, not called: uploadPictures() calls it through the tracker with the
    // body as corrected after the upload.
    uploadPicturesInTurn(msgId, body, pictures, packetSender(msgId, subject, flag));
}

// True when the resend was dealt with here, which includes the warning that a picture is gone.
// False when there is no picture to upload, so the caller still has to send the message as it
// stands.
bool BaseChatWidget::resendWithPictures(const QString &msgId, const QString &subject, const QString &body)
{
    ChatManager *manager = chatEngine();
    // Pictures kept by an upload that failed in this run come first; only when there are none are
    // the stored body and the files on disk searched.
    QList<ImageInfo> pictures = manager->sends().takeUnsentPictures(msgId);
    if (pictures.isEmpty() && !picturesNeverUploaded(m_view->context().store, settings(), msgId, body, &pictures)) {
        // Sent as it is, the peer would get pictures that do not open.
        warn(picturesNotSentText());
        return true;
    }
    if (pictures.isEmpty())
        return false;
    // Group and one-to-one messages have their states changed by separate calls, here and wherever
    // a send fails.
    if (m_chatType == Group)
        manager->sqlUpdateGroupState(msgId, ChatManager::Sending);
    else
        manager->sqlUpdateState(msgId, ChatManager::Sending);
    // The message may not be among those loaded on the page; then only its stored state changes.
    if (PageMessage *message = findMessage(msgId)) {
        message->state = ChatManager::Sending;
        message->spinning = true;
    }
    // A sign request or a pin is not repeated.
    uploadPicturesInTurn(msgId, body, pictures, packetSender(msgId, subject, 0));
    return true;
}

// Shared by the resend and by the end of a failed upload, which runs without a page of its own.
QString BaseChatWidget::picturesNotSentText()
{
    return tr("The pictures of a message could not be uploaded, so it was not sent. It stays in the conversation "
              "as failed.");
}

// The message has no place among the conversation's sends yet, so held is false and
// uploadPictures() takes one.
void BaseChatWidget::uploadPicturesInTurn(const QString &msgId, const QString &body,
                                          const QList<ImageInfo> &pictures, const PacketSender &send)
{
    uploadPictures(chatEngine(), this, m_chatType, m_chatId, msgId, body, pictures, send, false);
}

// Works from its arguments alone, so page may be null. It holds the message's place, uploads on a
// thread and ends the hold in one of two ways: giveUp() if a picture is missing, release() with
// the packet if all arrived. Pass held as true only when the place was taken before, as
// sendInput() does.
void BaseChatWidget::uploadPictures(ChatManager *manager, BaseChatWidget *page, ChatType type,
                                    const QString &chatId, const QString &msgId, const QString &body,
                                    const QList<ImageInfo> &pictures, const PacketSender &send, bool held)
{
    const QString conversation = QStringLiteral("%1@%2").arg(int(type)).arg(chatId);
    if (!held)
        manager->sends().hold(conversation, msgId);

    ChatTransferKeeper &keeper = manager->transfers();
    // The engine is the parent, so closing the page does not delete a running upload.
    auto *upload = new ImageSocketThreadForUpLoad(keeper.host(), keeper.port(), manager);
    upload->siteId = keeper.siteId();
    if (page)
        ++page->m_pictureUploads;
    // Becomes null when the page is destroyed, so the count is lowered only on the page where it
    // was raised.
    const QPointer<BaseChatWidget> uploader(page);
    const bool group = type == Group;
    // The engine is the context object: the function runs in its thread, and the connection ends
    // with it, not with the page.
    connect(upload, &QThread::finished, manager,
            [manager, upload, uploader, group, chatId, conversation, msgId, body, pictures, send] {
                if (uploader)
                    --uploader->m_pictureUploads;
                // Deletion waits for the event loop, so the upload's results can still be read
                // below.
                upload->deleteLater();
                // Looked up anew, since the page may have been closed, or opened again, during the
                // upload. The cast gives both branches of ?: one type.
                BaseChatWidget *shown = group ? static_cast<BaseChatWidget *>(manager->getGroupChatWidget(chatId))
                                              : manager->getPersonChatWidget(chatId);
                // One missing picture fails the whole message: with three pictures and two
                // uploaded, no packet goes.
                if (upload->uploadedIndexes.size() != pictures.size()) {
                    // Kept as a failed message the user can see and send again.
                    if (group)
                        manager->sqlUpdateGroupState(msgId, ChatManager::Failed);
                    else
                        manager->sqlUpdateState(msgId, ChatManager::Failed);
                    QString failed = msgId;
                    if (shown)
                        shown->setSendFiled(failed);
                    // Kept before the place is given up, so resendWithPictures() can take them
                    // again without searching the disk.
                    manager->sends().keepUnsentPictures(msgId, pictures);
                    manager->sends().giveUp(conversation, msgId);
                    PageServices *host = manager->pageServices();
                    // The notice goes over the page if one is open, else over the main window,
                    // else it has no parent.
                    QWidget *over = shown ? static_cast<QWidget *>(shown) : (host ? host->mainWindow() : nullptr);
                    QBaseMessageBox::tell(over, picturesNotSentText(), QBaseMessageBox::warn);
                    return;
                }
                QString stored = body;
                for (int index : qAsConst(upload->uploadedIndexes)) {
                    const ImageInfo &picture = pictures.at(index);
                    const QString storedId = upload->storedIds.value(index);
                    // An empty stored id, or one equal to the old, leaves the body alone. If the
                    // server stored picture "a1" as "b7", the body's "a1" becomes "b7".
                    if (!storedId.isEmpty() && storedId != picture.fileId)
                        stored = VmfBody::replaceFileId(stored, picture.fileId, storedId);
                    // This record is what picturesNeverUploaded() looks for in a later run.
                    manager->addFileLog(picture.fileName, quint64(picture.data.size()), msgId, picture.localPath,
                                        true);
                }
                // The row and the open bubble still hold the old ids; both are changed before the
                // packet goes, so all three name the same files.
                if (stored != body) {
                    manager->setStoredContent(group ? Conversation::Group : Conversation::Person, msgId, stored);
                    if (PageMessage *message = shown ? shown->findMessage(msgId) : nullptr)
                        message->body = stored;
                }
                manager->sends().release(conversation, msgId, [send, stored] { send(stored); });
            });
    // Started only after the connection is made, so its finished signal cannot be missed.
    upload->upload(pictures);
}

// Does for a waiting message what onSendMessageTriggered() and sendWithPictures() do for a direct
// one, but through the engine alone, so it works with the page closed. The message must already
// hold its place in the tracker.
void BaseChatWidget::deliverWaiting(ChatManager *manager, const WaitingSend &waiting, const QString &body,
                                    const QList<ImageInfo> &pictures)
{
    const QDateTime now = waiting.pressed;
    waiting.store(body, now);
    ChatContext context = manager->context();
    // The attachment rows wait for the upload; the bubble shows the pictures now.
    for (const ImageInfo &picture : pictures)
        MessageFiles::keepPicture(&context.settings(), picture.fileId, picture.fileName, picture.data);
    const bool group = waiting.type == Group;
    BaseChatWidget *shown = group ? static_cast<BaseChatWidget *>(manager->getGroupChatWidget(waiting.chatId))
                                  : manager->getPersonChatWidget(waiting.chatId);
    // With no page open the message is stored, listed and sent without a bubble.
    if (shown)
        shown->showOwnSending(waiting.msgId, body, waiting.flag, now);
    context.recent().updateItem(now, group ? RecentManager::Group : RecentManager::Person, waiting.msgId,
                                waiting.chatId, waiting.subject, 0);
    if (pictures.isEmpty()) {
        // A copy, because waiting is only a reference and may be gone by the time the tracker
        // calls the function.
        const PacketSender send = waiting.send;
        manager->sends().release(waiting.conversation, waiting.msgId, [send, body] { send(body); });
        return;
    }
    // Held is true: sendInput() took the place when Send was pressed, and a second hold is not
    // wanted.
    uploadPictures(manager, shown, waiting.type, waiting.chatId, waiting.msgId, body, pictures, waiting.send,
                   true);
}

// Keeps a handed-on message that never went in its conversation as failed,
// the state a failed send has, from which the user sends it again.
static SendTracker::StoreFailed failedStore(ChatManager *manager, OutgoingMessage *message,
                                            const std::shared_ptr<WaitingSend> &waiting)
{
    // The message is deleted once it has been delivered, so the function keeps a guarded pointer
    // and tests it before use.
    const QPointer<OutgoingMessage> outgoing(message);
    return [manager, outgoing, waiting] {
        // The pictures already made are kept for its resend; one still being
        // made is in its body with no bytes, which the resend reports.
        if (outgoing) {
            for (const ImageInfo &picture : outgoing->images()) {
                if (!picture.data.isEmpty())
                    MessageFiles::keepPicture(&manager->settings(), picture.fileId, picture.fileName, picture.data);
            }
        }
        // Stored before it is marked, so that the state change finds a row. If the outgoing
        // message is gone, the body is stored empty.
        waiting->store(outgoing ? outgoing->body() : QString(), waiting->pressed);
        if (waiting->type == BaseChatWidget::Group)
            manager->sqlUpdateGroupState(waiting->msgId, ChatManager::Failed);
        else
            manager->sqlUpdateState(waiting->msgId, ChatManager::Failed);
    };
}

// Moves the sends still waiting from the page to the engine, in their order. The queue is shared
// with the connections made in sendHandedOn(), which keep it alive once the page is gone.
void BaseChatWidget::handOnWaitingSends()
{
    if (m_outgoing.isEmpty())
        return;
    ChatManager *manager = chatEngine();
    auto queue = std::make_shared<QList<Outgoing>>();
    for (const Outgoing &next : qAsConst(m_outgoing)) {
        if (next.message) {
            // Without this, a message becoming ready would still call sendReadyMessages() on the
            // page.
            disconnect(next.message, nullptr, this, nullptr);
            // It would go with the box; its bytes are made on the
            // application's service, which outlives the page.
            next.message->setParent(manager);
        }
        if (next.waiting)
            manager->sends().handOn(next.msgId, failedStore(manager, next.message, next.waiting));
        queue->append(next);
    }
    // Emptied first, so the page cannot send these messages a second time.
    m_outgoing.clear();
    sendHandedOn(manager, queue);
}

// Delivers from the front and stops at the first message not ready, whose signal calls this again.
// A ready message behind it waits too, which keeps the order in which Send was pressed.
void BaseChatWidget::sendHandedOn(ChatManager *manager, const std::shared_ptr<QList<Outgoing>> &queue)
{
    while (!queue->isEmpty()) {
        const Outgoing next = queue->first();
        if (next.message && next.waiting && !next.message->isReady()) {
            // Each is watched once: only when it reaches the front.
            connect(next.message, &OutgoingMessage::ready, manager, [manager, queue] { sendHandedOn(manager, queue); });
            return;
        }
        queue->removeFirst();
        // Such an entry has no stored functions and no hold, so there is nothing to deliver it
        // with.
        if (!next.waiting)
            continue;
        // Pairs with handOn() above and comes before the message is either delivered or given up.
        manager->sends().handedOut(next.msgId);
        // The outgoing message was destroyed; its place is given up so that it does not stay held.
        if (!next.message) {
            manager->sends().giveUp(next.waiting->conversation, next.msgId);
            continue;
        }
        const QString body = next.message->body();
        const QList<ImageInfo> pictures = next.message->images();
        next.message->deleteLater();
        deliverWaiting(manager, *next.waiting, body, pictures);
    }
}

// Checks the input, takes the message out of the box and queues it; sendReadyMessages() does the
// sending. The caller's mark function returns the flag and may change the subject.
void BaseChatWidget::sendInput(const std::function<int(QString &subject)> &mark)
{
    InPutTextBrowser *input = m_composer->input();
    if (input->document()->isEmpty()) {
        warn(tr("Your message cannot be blank."));
        return;
    }
    // Returns before the box is cleared, so what was typed stays there.
    if (isOffline()) {
        warn(tr("You are offline, can not send messages."));
        return;
    }
    const QString msgId = ChatManager::newId();
    // Taken before clear() below, which would empty what it reads.
    OutgoingMessage *message = input->takeMessage();
    QString subject = message->subject();
    // Called before the entry is built, so that a changed subject reaches both the entry and the
    // functions made from it.
    const int flag = mark(subject);
    input->clear();
    input->clearGif();
    // Pictures still being encoded for upload: the message goes once they
    // are, after those sent before it. Its place among the conversation's
    // sends is held now, so it keeps it should the page close meanwhile.
    Outgoing entry{message, msgId, subject, flag, nullptr};
    // A plain text sent while an earlier message still encodes its pictures is ready itself, yet
    // waits too, because the queue is not empty. A ready message with an empty queue needs no hold
    // and goes below at once.
    if (!message->isReady() || !m_outgoing.isEmpty()) {
        entry.waiting = std::make_shared<WaitingSend>(WaitingSend{m_chatType, m_chatId, conversationKey(), msgId,
                                                                  subject, flag, sendingStore(msgId, subject, flag),
                                                                  packetSender(msgId, subject, flag),
                                                                  QDateTime::currentDateTime()});
        chatEngine()->sends().hold(conversationKey(), msgId);
    }
    m_outgoing.append(entry);
    if (!message->isReady())
        connect(message, &OutgoingMessage::ready, this, &BaseChatWidget::sendReadyMessages);
    sendReadyMessages();
}

// The page's own counterpart of sendHandedOn(), run after each Send and whenever a queued message
// becomes ready.
void BaseChatWidget::sendReadyMessages()
{
    while (!m_outgoing.isEmpty()) {
        const Outgoing next = m_outgoing.first();
        if (next.message && !next.message->isReady())
            return;
        // Taken out before it is sent, so a call coming back in here would not find it again.
        m_outgoing.removeFirst();
        if (!next.message) {
            // Only an entry that waited has a place in the tracker to give up.
            if (next.waiting)
                chatEngine()->sends().giveUp(next.waiting->conversation, next.msgId);
            continue;
        }
        const QString body = next.message->body();
        const QList<ImageInfo> pictures = next.message->images();
        next.message->deleteLater();
        // A message that waited goes under the time Send was pressed and ends its hold; one that
        // did not is sent directly, with or without an upload.
        if (next.waiting)
            deliverWaiting(chatEngine(), *next.waiting, body, pictures);
        else if (pictures.isEmpty())
            onSendMessageTriggered(next.msgId, next.subject, body, next.flag);
        else
            sendWithPictures(next.msgId, next.subject, body, next.flag, pictures);
    }
}

// The file is already on the server, so its message goes like a text: recorded, sent in turn and
// listed, with a body naming where the file lies.
void BaseChatWidget::onFileUploaded(const QString &msgId, const struct_UpInfo &info)
{
    ChatManager *manager = chatEngine();
    // The upload card already stands for the message: nothing is appended.
    const QString body = VmfBody::fileMessage(info.fileName, info.size, info.host, info.port, info.isFolder,
                                              info.fileId);
    const QString subject = VmfBody::fileWord();
    manager->addFileLog(info.fileName, info.size, msgId, info.localPath, true);
    const QDateTime now = QDateTime::currentDateTime();
    sendInTurn(msgId, subject, body, 0, now);
    listInRecent(now, msgId, subject);
}

// Only sends the request; the stored row and the bubble are not changed here. A message not in the
// store is ignored, and without a socket nothing is sent.
void BaseChatWidget::onWithdraw(QString msgId)
{
    MessageRecord row;
    if (!storedMessage(msgId, &row))
        return;
    QStringList fileIds;
    // The request carries the ids of the files found in the body along with the message id.
    StyleTextBrowser::foundFileInMessage(fileIds, row.content);
    if (CommonSocket *socket = m_engine->socket()) {
        // The group id is filled only on a group page and is empty on a one-to-one page.
        socket->addCmdMsgWithdraw(m_chatId, msgId, fileIds, m_chatType == Group ? m_chatId : QString(),
                                  StoredTime::parse(row.sendTime));
    }
}
