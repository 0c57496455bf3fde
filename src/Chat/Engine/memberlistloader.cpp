/*
 * Turns queued member list bodies into listed() signals, one job at a time, in the order they were
 * loaded. A step parses the head job, at once or apart, and the job stays at the head until its
 * result is in, so a late result finds its own job there.
 */
#include "memberlistloader.h"

MemberListLoader::MemberListLoader(QObject *parent)
    : SlicedLoader(parent)
{
}

MemberListLoader::~MemberListLoader()
{
    dropReading();
    m_jobs.clear();
}

void MemberListLoader::load(const QString &groupId, const QByteArray &body)
{
    m_jobs.enqueue({groupId, body, nullptr});
    // With more jobs queued, the one at the head already keeps the steps going.
    if (m_jobs.size() == 1)
        step();
}

void MemberListLoader::parse(const QByteArray &body, Read *read)
{
    read->ok = MemberList::read(body, &read->members);
}

void MemberListLoader::runSlice(const QElapsedTimer &clock)
{
    Q_UNUSED(clock)
    if (m_jobs.isEmpty())
        return;
    Job &job = m_jobs.head();
    if (!job.read && !readNowOrApart(job.body, job.read, &MemberListLoader::parse, [this](std::shared_ptr<Read> read) {
            if (m_jobs.isEmpty()) {
                releaseApart(read);
                return;
            }
            m_jobs.head().read = std::move(read);
            step();
        })) {
        return;
    }
    // The body goes before the pages build their rows.
    Job done = m_jobs.dequeue();
    done.body = QByteArray();
    // The job has left the queue by now, so a listener calling load() does not queue behind it.
    emit listed(done.groupId, done.read->ok, done.read->members);
    // One list per turn: the pages build their rows from it.
    if (!m_jobs.isEmpty())
        scheduleStep();
}
