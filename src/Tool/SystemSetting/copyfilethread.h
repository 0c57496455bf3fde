#ifndef COPYFILETHREAD_H
#define COPYFILETHREAD_H

#include <QStringList>
#include <QThread>

#include <atomic>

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

#endif // COPYFILETHREAD_H
