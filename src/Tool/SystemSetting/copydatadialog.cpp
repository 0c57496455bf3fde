/*
 * Starts the folder copy in its constructor and turns the end of the thread into the dialog's
 * result. Cancel and closing the window just raise the thread's cancel flag; onThreadFinished()
 * then ends the dialog.
 */
#include "copydatadialog.h"

#include <QCloseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

CopyDataDialog::CopyDataDialog(const QString &source, const QString &target, QWidget *parent)
    : QBaseDialog(parent)
{
    setWindowTitle(tr("Migrate data..."));
    auto *bar = new QProgressBar(this);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    m_cancel = new QPushButton(tr("Cancel"), this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(m_cancel, 0, Qt::AlignRight);

    m_thread = new CopyFileThread(source, target, this);
    // The dialog lives in the GUI thread, so the slot runs there and may touch widgets.
    connect(m_thread, &QThread::finished, this, &CopyDataDialog::onThreadFinished);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_cancel->setEnabled(false);
        m_thread->cancel();
    });
    m_thread->start(QThread::TimeCriticalPriority);
}

void CopyDataDialog::onThreadFinished()
{
    m_ended = true;
    // Failed, cancelled and damaged copies all end as a rejection; exitCode() tells them apart.
    if (m_thread->exitCode() == CopyFileThread::Copied)
        accept();
    else
        reject();
}

void CopyDataDialog::closeEvent(QCloseEvent *event)
{
    if (m_ended) {
        QBaseDialog::closeEvent(event);
        return;
    }
    // Closing the window is Cancel: the dialog ends once the copy has undone itself.
    event->ignore();
    m_cancel->setEnabled(false);
    m_thread->cancel();
}
