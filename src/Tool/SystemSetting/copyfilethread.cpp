/*
 * Copies a folder tree on a worker thread and takes back its own additions unless the result is
 * Copied. run() copies recursively, noting each new file, new folder and database on the way, then
 * checks the databases and sets the exit code. Cancelling raises an atomic flag that the worker
 * polls; the other results are plain members, to be read after the thread has ended.
 */
#include "copyfilethread.h"

#include "Data/Store/localdatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

CopyFileThread::CopyFileThread(const QString &source, const QString &target, QObject *parent)
    : QThread(parent)
    , m_sourcePath(QDir::cleanPath(source))
    , m_targetPath(QDir::cleanPath(target))
{
}

CopyFileThread::~CopyFileThread()
{
    cancel();
    wait();
}

void CopyFileThread::run()
{
    // Stands for each early failure below, which then has only to name the path.
    m_exitCode = Failed;
    if (!QFileInfo(m_sourcePath).isDir()) {
        m_failedPath = m_sourcePath;
        return;
    }
    if (copyFolder(m_sourcePath, m_targetPath)) {
        m_exitCode = Copied;
        // Checked after the whole tree is there; one damaged database undoes the entire copy.
        for (const QString &database : qAsConst(m_databases)) {
            if (m_cancelled) {
                m_exitCode = Cancelled;
                break;
            }
            if (!LocalDatabase::isIntact(database)) {
                m_failedPath = database;
                m_exitCode = Damaged;
                break;
            }
        }
    } else if (m_cancelled) {
        m_exitCode = Cancelled;
    }
    if (m_exitCode != Copied)
        removeCreated();
}

bool CopyFileThread::copyFolder(const QString &from, const QString &to)
{
    QDir target(to);
    if (!target.exists()) {
        if (!QDir().mkpath(to)) {
            m_failedPath = to;
            return false;
        }
        m_createdFolders.append(to);
    }
    const QFileInfoList entries = QDir(from).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                           | QDir::NoDotAndDotDot, QDir::Name | QDir::DirsFirst);
    for (const QFileInfo &entry : entries) {
        // Polled once per entry, so a file already being copied is finished first.
        if (m_cancelled)
            return false;
        const QString destination = to + QLatin1Char('/') + entry.fileName();
        // A link is not followed: it could lead back into the folder.
        if (entry.isSymLink())
            continue;
        if (entry.isDir()) {
            if (!copyFolder(entry.filePath(), destination))
                return false;
            continue;
        }
        const bool existed = QFileInfo::exists(destination);
        // QFile::copy() does not overwrite, so the old file has to go first.
        if (existed && !QFile::remove(destination)) {
            m_failedPath = destination;
            return false;
        }
        if (!QFile::copy(entry.filePath(), destination)) {
            m_failedPath = destination;
            return false;
        }
        if (!existed)
            m_createdFiles.append(destination);
        // The suffix is what follows the last dot: "a.db" is checked, "a.db-wal" is not.
        if (entry.suffix() == QLatin1String("db"))
            m_databases.append(destination);
    }
    return true;
}

void CopyFileThread::removeCreated()
{
    for (auto it = m_createdFiles.crbegin(); it != m_createdFiles.crend(); ++it)
        QFile::remove(*it);
    // Deepest first; a folder that holds files of someone else stays.
    for (auto it = m_createdFolders.crbegin(); it != m_createdFolders.crend(); ++it)
        QDir().rmdir(*it);
}
