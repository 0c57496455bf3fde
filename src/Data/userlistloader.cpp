#include "userlistloader.h"

#include "datamanager.h"
#include "releaseapart.h"

#include <QElapsedTimer>

UserListLoader::UserListLoader(DataManager *manager, ProfileReader *reader, QObject *parent)
    : QObject(parent)
    , m_manager(manager)
    , m_reader(reader)
{
    m_stepTimer.setSingleShot(true);
    m_stepTimer.setInterval(1);
    connect(&m_stepTimer, &QTimer::timeout, this, &UserListLoader::step);
}

UserListLoader::~UserListLoader()
{
    cancel();
    // The worker only reads its own copy of the body; it is let finish.
    if (m_parser) {
        m_parser->wait();
        delete m_parser;
    }
}

void UserListLoader::load(const QByteArray &body, const QStringList &tag)
{
    Job job;
    job.body = body;
    job.tag = tag;
    m_jobs.enqueue(job);
    // A list behind another waits its turn.
    if (m_jobs.size() == 1)
        step();
}

void UserListLoader::cancel()
{
    ++m_generation;
    m_jobs.clear();
}

void UserListLoader::supersede(const QString &userId, const std::function<void()> &apply)
{
    for (Job &job : m_jobs)
        job.newer[userId].append(apply);
}

void UserListLoader::setHeld(bool held)
{
    m_held = held;
    if (!held && !m_jobs.isEmpty())
        scheduleStep();
}

void UserListLoader::scheduleStep()
{
    if (!m_stepTimer.isActive())
        m_stepTimer.start();
}

void UserListLoader::startParse(Job &job)
{
    auto entries = std::make_shared<QVector<UserListEntry>>();
    const QByteArray body = job.body;
    QThread *thread = QThread::create([entries, body] { ProfileReader::parseUserList(body, entries.get()); });
    const int generation = m_generation;
    connect(thread, &QThread::finished, this, [this, thread, entries, generation]() mutable {
        thread->deleteLater();
        // The next large list starts a worker of its own.
        if (m_parser == thread)
            m_parser = nullptr;
        if (generation != m_generation || m_jobs.isEmpty()) {
            releaseApart(entries);
            return;
        }
        // The job holds the only reference, so it decides where it is freed.
        m_jobs.head().entries = std::exchange(entries, nullptr);
        step();
    });
    m_parser = thread;
    thread->start();
}

void UserListLoader::step()
{
    m_stepTimer.stop();
    // A finished() handler that loads another list lands here; the running
    // step takes it up.
    if (m_stepping)
        return;
    m_stepping = true;
    QElapsedTimer clock;
    clock.start();
    while (!m_jobs.isEmpty()) {
        Job &job = m_jobs.head();
        if (!job.entries) {
            if (job.body.size() > inlineParseBytes) {
                if (!m_parser)
                    startParse(job);
                break;
            }
            job.entries = std::make_shared<QVector<UserListEntry>>();
            ProfileReader::parseUserList(job.body, job.entries.get());
        }
        if (m_held)
            break;
        const QVector<UserListEntry> &entries = *job.entries;
        const bool transaction = m_manager->dbtransaction();
        while (job.next < entries.size()) {
            const UserListEntry &entry = entries.at(job.next++);
            m_reader->applyUserEntry(entry);
            if (!job.newer.isEmpty()) {
                const auto newer = job.newer.constFind(entry.value(1));
                if (newer != job.newer.constEnd()) {
                    const QVector<std::function<void()>> applies = *newer;
                    for (const std::function<void()> &apply : applies)
                        apply();
                }
            }
            // The clock is read now and then; a short list always goes in one.
            if (job.next % 32 == 0 && clock.elapsed() >= sliceMsecs)
                break;
        }
        if (transaction)
            m_manager->dbcommit();
        if (job.next < entries.size()) {
            scheduleStep();
            break;
        }
        const QStringList tag = job.tag;
        releaseApart(job.entries);
        m_jobs.dequeue();
        emit finished(tag);
        if (!m_jobs.isEmpty() && clock.elapsed() >= sliceMsecs) {
            scheduleStep();
            break;
        }
    }
    m_stepping = false;
}
