/*
 * Connects the message views to the store, the windows and the transfers of one chat engine. A
 * page gets the engine's single instance through of() and asks it for a context, a bundle of
 * pointers and callbacks that its views then work with. Reads and changes of messages come back
 * through the virtual store methods, which pass them to the matching part of MessageStore. The
 * callbacks hold references into the engine and its host, so a context must not be used after
 * those are gone.
 */
#include "chatviewservices.h"

#include "Data/picturedecodeservice.h"

#include "Chat/Engine/chatcontext.h"
#include "Chat/Engine/chatsession.h"
#include "Chat/Engine/pageservices.h"
#include "Chat/Engine/chatmanager.h"
#include "Data/datamanager.h"
#include "Data/Store/messagestore.h"
#include "Platform/mediamodule.h"
#include "Network/chattransferkeeper.h"
#include "Tool/MyCollection/addcollectionresultwidget.h"
#include "Tool/confirmpassworddialog.h"
#include "Tool/imagepreviewwidget.h"
#include "Tool/toolhost.h"
#include "Tool/qbasemessagebox.h"
#include "Tool/urlview.h"
#include "Text/linkcard.h"

ChatViewServices::ChatViewServices(MessageStore &store)
    : m_store(store)
{
}

// The engine becomes the QObject parent, which both frees this object with it and lets of() find
// it among the engine's children.
ChatViewServices::ChatViewServices(MessageStore &store, ChatManager &chat)
    : QObject(&chat)
    , m_store(store)
    , m_chat(&chat)
{
}

ChatViewServices &ChatViewServices::of(ChatManager &chat)
{
    // The engine's child list serves as the registry, so there is no separate map to keep in step.
    // Direct children only: an instance further down would belong to something else.
    if (auto *services = chat.findChild<ChatViewServices *>(QString(), Qt::FindDirectChildrenOnly))
        return *services;
    // Not lost although no pointer is kept here: the constructor hangs the new object on chat, and
    // the next call finds it there.
    return *new ChatViewServices(chat.store(), chat);
}

MessageViewContext ChatViewServices::context() const
{
    MessageViewContext context;
    // This method is const, but the views also write through the store, as markSigned() does, so
    // they need a pointer that is not.
    context.store = const_cast<ChatViewServices *>(this);
    if (!m_chat)
        return context;
    // With no host there is nothing to open a window over, and context.windows keeps its default
    // state.
    if (PageServices *host = m_chat->pageServices())
        context.windows = windows(host->tools(), m_chat->directory().pictures());
    context.emoticons = &m_chat->emoticons();
    context.settings = &m_chat->settings();
    context.directory = &m_chat->directory();
    context.network = m_chat->directory().networkAccessManager();
    context.companyOrigin = LinkCard::companyOrigin(*m_chat->loginValues());
    context.transfers = &m_chat->transfers();
    context.ownUserId = m_chat->ownUserId();
    // The callback takes the engine's pointer by value and looks the session up at each call, so
    // it tells the state of that moment. Having no session counts as not offline.
    ChatManager *chat = m_chat;
    context.offline = [chat] {
        ChatSession *session = chat->hostSession();
        return session && session->isOffline();
    };
    context.media = [] { return MediaModule::loaded(); };
    return context;
}

// The callbacks keep references to host and pictures, so both have to outlive the returned struct
// and its copies.
MessageViewWindows ChatViewServices::windows(ToolHost &host, PictureDecodeService &pictures)
{
    MessageViewWindows windows;
    windows.warn = [](QWidget *parent, const QString &text) {
        QBaseMessageBox::tell(parent, text, QBaseMessageBox::warn);
    };
    windows.confirmSign = [&host](QWidget *parent) {
        ConfirmPasswordDialog dialog(host, parent);
        return dialog.exec() == QDialog::Accepted;
    };
    windows.showPicture = [&host, &pictures](const ShownPicture &picture, QObject *context, PicturePager pager) {
        ImagePreviewWidget *viewer = ImagePreviewWidget::getInstance(pictures, host.panelWindow());
        viewer->setInfo(picture.image, picture.name, picture.file);
        viewer->show();
        if (pager)
            followPaging(viewer, context, pager);
    };
    windows.openWebPage = [](const QString &title, const QUrl &url, int width, int height) {
        UrlView::openUrl(title, url, QString(), width, height, nullptr);
    };
    windows.collectFailed = [&host] {
        auto *toast = new addCollectionResultWidget(false, host);
        toast->show();
    };
    return windows;
}

// The connection copies pager, so the caller's may go out of scope, and it ends with context,
// after which the pager's own captures are no longer touched.
void ChatViewServices::followPaging(ImagePreviewWidget *viewer, QObject *context, const PicturePager &pager)
{
    QObject::connect(viewer, &ImagePreviewWidget::sgnPreviewChanged, context,
                     [viewer, pager](const QString &name, bool next) {
                         // A null picture means that there is none to go to in that direction: the
                         // viewer keeps the one it shows.
                         const ShownPicture picture = pager(name, next);
                         if (!picture.image.isNull())
                             viewer->setInfo(picture.image, picture.name, picture.file);
                     });
}

bool ChatViewServices::messageBody(const QString &userId, const QString &msgId, QString *body)
{
    return m_store.personMessages().messageBody(userId, msgId, body);
}

int ChatViewServices::messageState(const QString &msgId, int fallback)
{
    return m_store.personMessages().messageState(msgId, fallback);
}

void ChatViewServices::markSigned(const QString &msgId)
{
    m_store.personMessages().updateState(msgId, MessageState::Signed);
}

QString ChatViewServices::attachmentPath(const QString &msgId, const QString &fileName)
{
    return m_store.attachments().firstAttachmentPath(msgId, fileName);
}

void ChatViewServices::recordReceived(const QString &fileName, quint64 size, const QString &msgId,
                                      const QString &localPath)
{
    m_store.attachments().addFileLog(fileName, size, msgId, localPath, false);
}

QString ChatViewServices::favouritePath(const QString &favouriteId)
{
    return m_store.collection().collectionSavePath(favouriteId);
}

void ChatViewServices::setFavouritePath(const QString &favouriteId, const QString &path)
{
    m_store.collection().setCollectionSavePath(favouriteId, path);
}
