#include "userlistloader.h"

#include "datamanager.h"
#include "userlistscanner.h"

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

void UserListLoader::onParsed(std::shared_ptr<ReadUserList> list)
{
    if (m_jobs.isEmpty()) {
        releaseApart(list);
        return;
    }
    // The job holds the only reference, so it decides where it is freed.
    m_jobs.head().list = std::move(list);
    step();
}

void UserListLoader::runSlice(const QElapsedTimer &clock)
{
    while (!m_jobs.isEmpty()) {
        Job &job = m_jobs.head();
        if (!job.list
            && !readNowOrApart(job.body, job.list, &ProfileReader::readForApplying,
                               [this](auto list) { onParsed(std::move(list)); }))
            break;
        if (m_held)
            break;
        const ReadUserList &list = *job.list;
        // Entries read whole hold all the list still gives; located ones are
        // read from the body as they are applied.
        if (list.starts.isEmpty())
            job.body = QByteArray();
        UserListEntry located;
        const bool transaction = m_manager->dbtransaction();
        {
            ProfileReader::UserRows rows(*m_reader);
            while (job.next < list.size()) {
                const int next = job.next++;
                if (!list.starts.isEmpty())
                    UserListScanner::readEntry(job.body, list.starts.at(next), &located);
                const UserListEntry &entry = list.starts.isEmpty() ? list.entries.at(next) : located;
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
        if (job.next < list.size()) {
            scheduleStep();
            break;
        }
        const QStringList tag = job.tag;
        releaseApart(job.list);
        m_jobs.dequeue();
        emit finished(tag);
        if (!m_jobs.isEmpty() && clock.elapsed() >= sliceMsecs) {
            scheduleStep();
            break;
        }
    }
}
