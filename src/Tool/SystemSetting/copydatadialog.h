#ifndef COPYDATADIALOG_H
#define COPYDATADIALOG_H

#include "copyfilethread.h"
#include "Tool/qbasedialog.h"

class QPushButton;

// The busy window of a data-folder move: an endless progress bar and Cancel
// while the copy runs. finished(1) once the copy is complete, finished(0)
// when it failed or was cancelled.
class CopyDataDialog : public QBaseDialog
{
    Q_OBJECT

public:
    CopyDataDialog(const QString &source, const QString &target, QWidget *parent);

    CopyFileThread *thread() const { return m_thread; }
    QPushButton *cancelButton() const { return m_cancel; }

public slots:
    void onThreadFinished();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    CopyFileThread *m_thread = nullptr;
    QPushButton *m_cancel = nullptr;
    bool m_ended = false;
};

#endif // COPYDATADIALOG_H
