#include "userlistloader.h"

#include "datamanager.h"

UserListLoader::UserListLoader(DataManager *manager, ProfileReader *reader, QObject *parent)
    : SlicedLoader(parent)
    , m_manager(manager)
    , m_reader(reader)
{
}

UserListLoader::~UserListLoader()
{
    cancel();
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
    dropReading();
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

void UserListLoader::onParsed(std::shared_ptr<QVector<UserListEntry>> entries)
{
    if (m_jobs.isEmpty()) {
        releaseApart(entries);
        return;
    }
    // The job holds the only reference, so it decides where it is freed.
    m_jobs.head().entries = std::move(entries);
    step();
}

void UserListLoader::runSlice(const QElapsedTimer &clock)
{
    while (!m_jobs.isEmpty()) {
        Job &job = m_jobs.head();
        if (!job.entries
            && !readNowOrApart(job.body, job.entries, &ProfileReader::parseUserList,
                               [this](auto entries) { onParsed(std::move(entries)); }))
            break;
        if (m_held)
            break;
        const QVector<UserListEntry> &entries = *job.entries;
        // Once read, the entries hold all the list still gives.
        job.body = QByteArray();
        const bool transaction = m_manager->dbtransaction();
        {
            ProfileReader::UserRows rows(*m_reader);
            while (job.next < entries.size()) {
                const UserListEntry &entry = entries.at(job.next++);
                m_reader->applyUserEntry(entry, &rows);
                if (!job.newer.isEmpty()) {
                    const auto newer = job.newer.constFind(entry.value(1));
                    if (newer != job.newer.constEnd()) {
                        // The newer profile writes over the list's row,
                        // through a record the list itself no longer makes.
                        rows.flush();
                        m_manager->bareRecord(newer.key());
                        const QVector<std::function<void()>> applies = *newer;
                        for (const std::function<void()> &apply : applies)
                            apply();
                    }
                }
                // The clock is read now and then; a short list always goes in one.
                if (job.next % 32 == 0 && clock.elapsed() >= sliceMsecs)
                    break;
            }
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
}
