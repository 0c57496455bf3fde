#include "copydatadialog.h"

#include "Data/Store/localdatabase.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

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
    m_exitCode = Failed;
    if (!QFileInfo(m_sourcePath).isDir()) {
        m_failedPath = m_sourcePath;
        return;
    }
    if (copyFolder(m_sourcePath, m_targetPath)) {
        m_exitCode = Copied;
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
