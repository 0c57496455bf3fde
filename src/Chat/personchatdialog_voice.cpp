// Voice clips of the one-to-one page: recording through the recorder bar,
// uploading the clip and sending it as a voice message.
#include "personchatdialog.h"

#include "Chat/chatcomposer.h"
#include "Chat/groupchatdialog.h"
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
    // Without the tab or its page stack there is no page to ask, so the device counts as free.
    tabWidget_Recent *tab = tabWidget_Recent::m_recent;
    QStackedWidget *stack = tab ? tab->pageStack() : nullptr;
    if (!stack)
        return false;
    for (int index = 0; index < stack->count(); ++index) {
        QWidget *page = stack->widget(index);
        // Both kinds of chat page can record, and this page is asked like the others if it is in
        // the stack.
        if (qobject_cast<PersonChatDialog *>(page) || qobject_cast<GroupChatDialog *>(page)) {
            const auto bars = page->findChildren<AudioRecordWidget *>();
            for (const AudioRecordWidget *bar : bars) {
                if (bar->isRecording())
                    return true;
            }
        }
    }
    return false;
}

} // namespace

void PersonChatDialog::showError(const QString &text)
{
    // Not modal in a nested loop: the page keeps running while it shows.
    auto *box = new QMessageBox(QMessageBox::Warning, tr("Error"), text, QMessageBox::Ok, this);
    // open() returns at once and the pointer is not kept, so the box has to delete itself when it
    // is closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// Moves growth pixels from the first pane to the second and keeps their sum: sizes 400 and 100
// with a growth of 30 become 370 and 130, and a growth of -30 undoes it.
void PersonChatDialog::resizeForRecordBar(int growth)
{
    const QList<int> sizes = m_splitter->sizes();
    m_splitter->setSizes({sizes.at(0) - growth, sizes.at(1) + growth});
}

void PersonChatDialog::onVoiceMessage(bool on)
{
    AudioRecordWidget *bar = m_composer->recordBar();
    if (on && !bar->isRecording()) {
        // Asked before beginRecord(), since afterwards this page's own bar could be the one found
        // recording.
        if (voiceDeviceBusy()) {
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
        // The view has just given up this height, so scrolling down by as much keeps its last
        // visible lines in sight.
        scroll->setValue(scroll->value() + height);
    } else if (!on && bar->isRecording()) {
        // This ends the recording without touching the layout; hiding the bar and giving its
        // height back is done in onRecordWidgetClose().
        m_recording = false;
        bar->cancelRecord();
    }
}

void PersonChatDialog::onRecordWidgetClose(bool send)
{
    AudioRecordWidget *bar = m_composer->recordBar();
    m_recording = false;
    // Has to be the height that was added when the bar was shown, or the panes would shift a
    // little with each recording.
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

void PersonChatDialog::sendVoiceClip(const QString &path)
{
    uploadVoiceClip(path, [this](const QString &msgId, const QString &body) {
        onSendMessageTriggered(msgId, VmfBody::voiceWord(), body, 0);
    });
}
