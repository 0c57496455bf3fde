// Voice clips of the group page: recording through the recorder bar,
// uploading the clip and sending it as a voice message.
#include "groupchatdialog.h"

#include "Chat/chatcomposer.h"
#include "Chat/vmfbody.h"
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
    // Without the tab or its stack there are no pages to ask, so the device counts as free.
    if (!stack)
        return false;
    // Widgets of other types give null in the cast and are passed over. The asking page is not
    // left out, but onVoiceMessage() asks only while its own m_recording is false.
    for (int index = 0; index < stack->count(); ++index) {
        const auto *page = qobject_cast<const BaseChatWidget *>(stack->widget(index));
        if (page && page->isRecording())
            return true;
    }
    return false;
}

} // namespace

void GroupChatDialog::showError(const QString &text)
{
    // Not modal in a nested loop: the page keeps running while it shows.
    auto *box = new QMessageBox(QMessageBox::Warning, tr("Error"), text, QMessageBox::Ok, this);
    // The box frees itself when closed; nothing here keeps a pointer to it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// Moves height from the first pane to the second and keeps their sum: with 400 and 150, a growth
// of 40 gives 360 and 190, and -40 restores them.
void GroupChatDialog::resizeForRecordBar(int growth)
{
    const QList<int> sizes = m_splitter->sizes();
    m_splitter->setSizes({sizes.at(0) - growth, sizes.at(1) + growth});
}

void GroupChatDialog::onVoiceMessage(bool on)
{
    AudioRecordWidget *bar = m_composer->recordBar();
    // m_recording guards both branches, so a repeated on or off does nothing.
    if (on && !m_recording) {
        if (voiceDeviceBusy()) {
            // The flag is still false here, so if unchecking calls this method again with off,
            // neither branch runs.
            m_voiceButton->setChecked(false);
            QBaseMessageBox box(nullptr, QBaseMessageBox::TipBox);
            box.setTypeAndText(tr("The voice device is occupied!"), QBaseMessageBox::warn);
            box.exec();
            return;
        }
        if (!bar->beginRecord()) {
            m_voiceButton->setChecked(false);
            showError(tr("Failed to start record."));
            return;
        }
        m_recording = true;
        bar->show();
        const int height = bar->height();
        resizeForRecordBar(height);
        QScrollBar *scroll = m_view->verticalScrollBar();
        // The view has just lost this height; scrolling by the same amount keeps its bottom lines
        // in sight.
        scroll->setValue(scroll->value() + height);
    } else if (!on && m_recording) {
        m_recording = false;
        // Cancelling does not hide the bar or give its height back here; onRecordWidgetClose()
        // does that.
        bar->cancelRecord();
    }
}

void GroupChatDialog::onRecordWidgetClose(bool send)
{
    AudioRecordWidget *bar = m_composer->recordBar();
    m_recording = false;
    // Read before hiding, so that the splitter gets back the height that onVoiceMessage() took.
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
    sendVoiceClip(path);
}

void GroupChatDialog::sendVoiceClip(const QString &path)
{
    // The message is sent from the callback, with the id and body the upload supplies; flag 0
    // means it is never a pin.
    uploadVoiceClip(path, [this](const QString &msgId, const QString &body) {
        onSendMessageTriggered(msgId, VmfBody::voiceWord(), body, 0);
    });
}
