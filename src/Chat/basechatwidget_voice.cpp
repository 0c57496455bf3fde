// Voice clips of the one-to-one and group pages: recording through the
// recorder bar, uploading the clip and sending it as a voice message.
#include "basechatwidget.h"

#include "Chat/chatcomposer.h"
#include "Chat/chatmanager.h"
#include "Chat/vmfbody.h"
#include "Network/filesocketforchat.h"
#include "Text/chattransferkeeper.h"
#include "Text/styletextbrowser.h"
#include "Tool/audiorecordwidget.h"
#include "Tool/qbasemessagebox.h"
#include "Workstation/basetoolbutton.h"
#include "Workstation/tabwidget_recent.h"
#include "velapplication.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>

namespace {

// One microphone for the whole client: another page's recording keeps it.
bool voiceDeviceBusy()
{
    tabWidget_Recent *tab = tabWidget_Recent::m_recent;
    QStackedWidget *stack = tab ? tab->pageStack() : nullptr;
    if (!stack)
        return false;
    for (int index = 0; index < stack->count(); ++index) {
        const auto *page = qobject_cast<const BaseChatWidget *>(stack->widget(index));
        if (page && page->isRecording())
            return true;
    }
    return false;
}

} // namespace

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

void BaseChatWidget::resizeForRecordBar(int growth)
{
    const QList<int> sizes = m_splitter->sizes();
    m_splitter->setSizes({sizes.at(0) - growth, sizes.at(1) + growth});
}

void BaseChatWidget::onVoiceMessage(bool on)
{
    AudioRecordWidget *bar = m_composer->recordBar();
    if (on && !m_recording) {
        if (voiceDeviceBusy()) {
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
        m_recording = true;
        bar->show();
        const int height = bar->height();
        resizeForRecordBar(height);
        QScrollBar *scroll = m_view->verticalScrollBar();
        scroll->setValue(scroll->value() + height);
    } else if (!on && m_recording) {
        m_recording = false;
        bar->cancelRecord();
    }
}

void BaseChatWidget::onRecordWidgetClose(bool send)
{
    AudioRecordWidget *bar = m_composer->recordBar();
    m_recording = false;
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

void BaseChatWidget::uploadVoiceClip(const QString &path)
{
    const QString msgId = VelApplication::createUuid();
    const QString fileName = QFileInfo(path).fileName();
    ChatTransferKeeper *keeper = ChatTransferKeeper::instance();
    // Owned by the page: closing the page cancels it.
    auto *upload = new FileSocketForChat(msgId, keeper->host(), keeper->port(), this);
    upload->siteId = keeper->siteId();
    ++m_voiceUploads;
    connect(upload, &QThread::finished, this, [this, upload, msgId, fileName, path] {
        --m_voiceUploads;
        const bool done = upload->transferState == FileSocketForChat::Done;
        const QString host = upload->hostName;
        const quint16 port = upload->port;
        const QString fileId = upload->fguid;
        upload->deleteLater();
        if (!done)
            return;
        const quint64 size = quint64(QFileInfo(path).size());
        if (ChatManager *manager = chatEngine())
            manager->addFileLog(fileName, size, msgId, path, true);
        onSendMessageTriggered(msgId, VmfBody::voiceWord(), VmfBody::voiceMessage(fileName, size, host, port, fileId),
                               0);
    });
    upload->upload(path, fileName, VelApplication::createUuid(), false);
}
