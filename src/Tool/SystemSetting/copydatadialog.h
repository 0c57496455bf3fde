#ifndef COPYDATADIALOG_H
#define COPYDATADIALOG_H

#include "Tool/qbasedialog.h"

#include <QStringList>
#include <QThread>

#include <atomic>

class QPushButton;

// Copies the contents of one folder into another on its own thread: every
// file, the folder made when missing, files there overwritten. The copied
// databases must pass their integrity check. A failed or cancelled copy
// removes what it created, and only that.
class CopyFileThread : public QThread
{
    Q_OBJECT

public:
    enum ExitCode { Copied = 0, Failed = 1, Cancelled = 2, Damaged = 3 };

    CopyFileThread(const QString &source, const QString &target, QObject *parent = nullptr);
    // Waits, without a time limit, until the copy has ended.
    ~CopyFileThread() override;

    void cancel() { m_cancelled = true; }

    // Read once the thread has finished.
    int m_exitCode = Failed;
    int exitCode() const { return m_exitCode; }
    QString m_failedPath;

protected:
    void run() override;

private:
    bool copyFolder(const QString &from, const QString &to);
    void removeCreated();

    const QString m_sourcePath;
    const QString m_targetPath;
    std::atomic<bool> m_cancelled{false};
    // What this copy made, in order; removed backwards on failure.
    QStringList m_createdFiles;
    QStringList m_createdFolders;
    QStringList m_databases;
};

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
