/*
 * Applies organisation documents one at a time, in time-limited slices. load() queues a job, and
 * runSlice() takes the job at the head through logging, parsing, building the tree and writing
 * table rows, giving up its turn when the slice is used up. Each job's flags record how far it has
 * come, so the next slice resumes there. OrganizationManager changes the tree, while the writer in
 * rows holds what must still reach the tables.
 */
#include "orgsyncloader.h"

#include "organizationmanager.h"
#include "orgtablewriter.h"

OrgSyncLoader::OrgSyncLoader(OrganizationManager *organization, QObject *parent)
    : SlicedLoader(parent)
    , m_organization(organization)
{
}

OrgSyncLoader::~OrgSyncLoader()
{
    dropReading();
    m_jobs.clear();
}

void OrgSyncLoader::load(const QByteArray &body, int mode, const QString &syncId)
{
    auto job = std::make_shared<Job>();
    job->body = body;
    job->mode = mode;
    job->syncId = syncId;
    m_jobs.enqueue(job);
    // A document behind another waits its turn.
    if (m_jobs.size() == 1)
        step();
}

void OrgSyncLoader::finishNow()
{
    dropReading();
    cancelStep();
    // A tree still being built is not in the tables' place yet.
    m_organization->dropFullDocument();
    // With rows set, the new tree is already in use and only its table rows are outstanding, so
    // they are written in one go. Jobs behind it, or a head job not that far along, are dropped
    // without a finished() signal.
    if (!m_jobs.isEmpty() && m_jobs.head()->rows) {
        m_jobs.head()->rows->write();
        m_jobs.head()->rows.reset();
        const std::shared_ptr<Job> done = m_jobs.dequeue();
        // The queue is emptied before the signal, so a slot that calls load() starts with a queue
        // of its own.
        m_jobs.clear();
        emit finished(true, true, done->mode, done->syncId);
        return;
    }
    m_jobs.clear();
}

void OrgSyncLoader::onParsed(std::shared_ptr<OrgDocument> document)
{
    // The job may have been dropped while its document was being read.
    if (m_jobs.isEmpty()) {
        releaseApart(document, Trim::None);
        return;
    }
    m_jobs.head()->document = std::move(document);
    step();
}

void OrgSyncLoader::finish(bool applied)
{
    // Taken off the queue before the signal, so a slot that calls load() does not queue behind a
    // job that is over.
    const std::shared_ptr<Job> done = m_jobs.dequeue();
    // Untrimmed, as the tree it built is shown (see takeFullDocument()).
    releaseApart(done->document, Trim::None);
    emit finished(applied, !done->body.isEmpty(), done->mode, done->syncId);
}

void OrgSyncLoader::runSlice(const QElapsedTimer &clock)
{
    while (!m_jobs.isEmpty()) {
        // A shared copy keeps the job alive after finish() has dequeued it.
        const std::shared_ptr<Job> job = m_jobs.head();
        if (job->rows) {
            // Writing may take many slices, but presence is asked for in the first one only.
            if (!job->presenceAsked) {
                job->presenceAsked = true;
                m_organization->askMembersPresence();
            }
            // The budget stays positive: with a slice of 10 ms and 12 already gone, 10 - 12 = -2
            // becomes 1.
            if (!job->rows->write(qMax(1, sliceMsecs - int(clock.elapsed())))) {
                scheduleStep();
                break;
            }
            job->rows.reset();
            finish(true);
        } else if (job->body.isEmpty()) {
            // An empty body counts as applied; the second argument of finished() tells it apart.
            finish(true);
        } else {
            // The same job comes through here once per slice, so the flag keeps its body from
            // being logged again.
            if (!job->logged) {
                job->logged = true;
                m_organization->appendToLog(job->body);
            }
            const bool large = job->body.size() > inlineParseBytes;
            const bool parsed = job->mode == OrganizationManager::IncrementalDocument
                                || job->mode == OrganizationManager::FullDocument;
            // Leaves without scheduling a step when the reading goes on apart; onParsed() resumes
            // the job.
            if (parsed && !job->document
                && !readNowOrApart(
                    job->body, job->document,
                    [](const QByteArray &body, OrgDocument *document) { document->setContent(body); },
                    [this](auto document) { onParsed(std::move(document)); }))
                break;
            if (large && job->mode == OrganizationManager::FullDocument) {
                // Built beside the tree shown, a slice a turn; shown in one.
                if (!job->building) {
                    job->building = true;
                    if (!m_organization->beginFullDocument(job->document)) {
                        finish(false);
                        continue;
                    }
                }
                // Shown in a turn of its own: the swap is the longest step.
                if (job->built)
                    m_organization->takeFullDocument(&job->rows);
                else
                    job->built = m_organization->buildFullDocument(clock, sliceMsecs);
                // Scheduled after the swap too, so the rows are written from the next turn on.
                scheduleStep();
                break;
            }
            // Modes that are not parsed reach applyDocument() with an empty document.
            const OrgDocument none;
            const OrgDocument &document = job->document ? *job->document : none;
            // A small document goes in whole, before load() returns.
            if (!m_organization->applyDocument(document, job->mode, large ? &job->rows : nullptr)) {
                finish(false);
            } else if (job->rows) {
                // The tree took this turn; the rows go in the next ones.
                scheduleStep();
                break;
            } else {
                finish(true);
            }
        }
        // Checked after a job, so several small documents can share one slice.
        if (!m_jobs.isEmpty() && clock.elapsed() >= sliceMsecs) {
            scheduleStep();
            break;
        }
    }
}
