// Voice clips of the one-to-one and group pages: recording through the
// recorder bar, uploading the clip and sending it as a voice message.
#include "basechatwidget.h"

#include "Chat/chatcomposer.h"
#include "Chat/Engine/chatcontext.h"
#include "Chat/Engine/chatmanager.h"
#include "Chat/groupchatdialog.h"
#include "Chat/personchatdialog.h"
#include "Chat/Engine/sendtracker.h"
#include "Text/vmfbody.h"
#include "Data/recentmanager.h"
#include "Network/filesocketforchat.h"
#include "Network/chattransferkeeper.h"
#include "Text/styletextbrowser.h"
#include "Tool/audiorecordwidget.h"
#include "Tool/qbasemessagebox.h"
#include "Tool/basetoolbutton.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>

namespace {

// One microphone for the whole client: another page's recording keeps it.
// The pages live side by side in the conversations tab's page stack.
bool voiceDeviceBusy(const QWidget *page)
{
    // A page that is not in a stack has no neighbours to ask, so the device counts as free.
    const auto *stack = qobject_cast<const QStackedWidget *>(page->parentWidget());
    if (!stack)
        return false;
    for (int index = 0; index < stack->count(); ++index) {
        // Pages of other kinds cast to null and are skipped. This name hides the parameter, so the
        // asking page is tested as well; onVoiceMessage() asks only while it is not recording.
        const auto *page = qobject_cast<const BaseChatWidget *>(stack->widget(index));
        if (page && page->isRecording())
            return true;
    }
    return false;
}

} // namespace

// open() returns at once, so the box is made on the heap and deletes itself when closed.
void BaseChatWidget::showError(const QString &text)
{
    auto *box = new QMessageBox(QMessageBox::Warning, tr("Error"), text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void BaseChatWidget::warnNoMicrophone()
{
    warn(tr("No microphone could be opened: nothing was recorded and no voice message was sent."));
}

// Moves height between the first two panes and keeps their sum: 300 and 100 with a growth of 40
// become 260 and 140, and -40 restores them. The splitter must have at least two panes.
void BaseChatWidget::resizeForRecordBar(int growth)
{
    const QList<int> sizes = m_splitter->sizes();
    m_splitter->setSizes({sizes.at(0) - growth, sizes.at(1) + growth});
}

// Starts or cancels a recording as the button changes. A call for the state already reached does
// nothing, so unchecking the button after a failed start cancels nothing.
void BaseChatWidget::onVoiceMessage(bool on)
{
    AudioRecordWidget *bar = m_composer->recordBar();
    if (on && !m_recording) {
        if (voiceDeviceBusy(this)) {
            m_voiceButton->setChecked(false);
            QBaseMessageBox::tell(nullptr, tr("The voice device is occupied!"), QBaseMessageBox::warn);
            return;
        }
        if (!bar->beginRecord()) {
            m_voiceButton->setChecked(false);
            if (bar->hadNoInput())
                warnNoMicrophone();
            else
                showError(tr("Failed to start record."));
            return;
        }
        // Set only once recording has really begun; the returns above leave it false.
        m_recording = true;
        bar->show();
        // Read after show(), since a widget not yet laid out may report a default size.
        const int height = bar->height();
        resizeForRecordBar(height);
        QScrollBar *scroll = m_view->verticalScrollBar();
        // The message view loses this height, so it scrolls down by as much to keep the same last
        // lines in sight.
        scroll->setValue(scroll->value() + height);
    } else if (!on && m_recording) {
        // The bar is hidden and the panes are restored in onRecordWidgetClose(), not here.
        m_recording = false;
        bar->cancelRecord();
    }
}

// Puts the page back as it was before recording and, if asked, uploads the clip. The flag is
// cleared before the button is unchecked, so that onVoiceMessage() does not cancel a clip about to
// be sent.
void BaseChatWidget::onRecordWidgetClose(bool send)
{
    AudioRecordWidget *bar = m_composer->recordBar();
    m_recording = false;
    // Taken before the bar is hidden, to give back the height it had.
    const int height = bar->height();
    bar->hide();
    resizeForRecordBar(-height);
    m_voiceButton->setChecked(false);
    if (!send)
        return;
    const QString path = bar->ouputLocation();
    if (path.isEmpty()) {
        showError(tr("Failed to record"));
        return;
    }
    uploadVoiceClip(path);
}

// Uploads first and makes the message afterwards, because its body needs the host, port and file
// id known at the end of the upload.
void BaseChatWidget::uploadVoiceClip(const QString &path)
{
    ChatManager *manager = chatEngine();
    const QString msgId = ChatManager::newId();
    const QString fileName = QFileInfo(path).fileName();
    const QString subject = VmfBody::voiceWord();
    ChatTransferKeeper &keeper = manager->transfers();
    // Owned by the chat engine: closing the page neither cancels the upload
    // nor drops the clip.
    auto *upload = new FileSocketForChat(msgId, keeper.host(), keeper.port(), manager);
    upload->siteId = keeper.siteId();
    ++m_voiceUploads;
    const QPointer<BaseChatWidget> page(this);
    const bool group = m_chatType == Group;
    const QString chatId = m_chatId;
    const QString conversation = conversationKey();
    // Both functions are made while the page exists, for the case that no page of the conversation
    // is open at the end.
    const SendingStore store = sendingStore(msgId, subject, 0);
    const PacketSender send = packetSender(msgId, subject, 0);
    connect(upload, &QThread::finished, manager,
            [manager, upload, page, group, chatId, conversation, msgId, fileName, path, subject, store, send] {
                if (page)
                    --page->m_voiceUploads;
                // The results are copied out here and the upload is then left to the event loop to
                // delete.
                const bool done = upload->transferState == FileSocketForChat::Done;
                const QString host = upload->hostName;
                const quint16 port = upload->port;
                const QString fileId = upload->fguid;
                upload->deleteLater();
                // After a failed upload nothing is recorded, stored or listed.
                if (!done)
                    return;
                const quint64 size = quint64(QFileInfo(path).size());
                manager->addFileLog(fileName, size, msgId, path, true);
                const QString body = VmfBody::voiceMessage(fileName, size, host, port, fileId);
                // The page of the conversation open now, which may be another
                // than the one that recorded.
                BaseChatWidget *shown = page;
                if (!shown) {
                    shown = group ? static_cast<BaseChatWidget *>(manager->getGroupChatWidget(chatId))
                                  : manager->getPersonChatWidget(chatId);
                }
                // The page stores, sends, shows and lists the message itself, so the steps below
                // must not run as well.
                if (shown) {
                    shown->onSendMessageTriggered(msgId, subject, body, 0);
                    return;
                }
                // The same steps without a bubble. The time is taken now, when the message is
                // made, not when the clip was recorded.
                const QDateTime now = QDateTime::currentDateTime();
                store(body, now);
                manager->context().recent().updateItem(now, group ? RecentManager::Group : RecentManager::Person,
                                                       msgId, chatId, subject, 0);
                manager->sends().sendInTurn(conversation, msgId, [send, body] { send(body); });
            });
    // The file gets an id of its own, apart from the message id.
    upload->upload(path, fileName, ChatManager::newId(), false);
}
