#include "orgsyncloader.h"

#include "organizationmanager.h"
#include "orgtablewriter.h"
#include "releaseapart.h"

#include <QElapsedTimer>

OrgSyncLoader::OrgSyncLoader(OrganizationManager *organization, QObject *parent)
    : QObject(parent)
    , m_organization(organization)
{
    m_stepTimer.setSingleShot(true);
    m_stepTimer.setInterval(1);
    connect(&m_stepTimer, &QTimer::timeout, this, &OrgSyncLoader::step);
}

OrgSyncLoader::~OrgSyncLoader()
{
    ++m_generation;
    m_jobs.clear();
    // The worker only reads its own copy of the body; it is let finish.
    if (m_parser) {
        m_parser->wait();
        delete m_parser;
    }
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
    ++m_generation;
    m_stepTimer.stop();
    if (!m_jobs.isEmpty() && m_jobs.head()->rows) {
        m_jobs.head()->rows->write();
        m_jobs.head()->rows.reset();
        const std::shared_ptr<Job> done = m_jobs.dequeue();
        m_jobs.clear();
        emit finished(true, true, done->mode, done->syncId);
        return;
    }
    m_jobs.clear();
}

void OrgSyncLoader::scheduleStep()
{
    if (!m_stepTimer.isActive())
        m_stepTimer.start();
}

void OrgSyncLoader::startParse(Job &job)
{
    auto document = std::make_shared<OrgDocument>();
    const QByteArray body = job.body;
    QThread *thread = QThread::create([document, body] { document->setContent(body); });
    const int generation = m_generation;
    connect(thread, &QThread::finished, this, [this, thread, document, generation]() mutable {
        thread->deleteLater();
        // The next large document starts a worker of its own.
        if (m_parser == thread)
            m_parser = nullptr;
        if (generation != m_generation || m_jobs.isEmpty()) {
            releaseApart(document);
            return;
        }
        m_jobs.head()->document = std::exchange(document, nullptr);
        step();
    });
    m_parser = thread;
    thread->start();
}

void OrgSyncLoader::finish(bool applied)
{
    const std::shared_ptr<Job> done = m_jobs.dequeue();
    releaseApart(done->document);
    emit finished(applied, !done->body.isEmpty(), done->mode, done->syncId);
}

void OrgSyncLoader::step()
{
    m_stepTimer.stop();
    // A finished() handler that loads another document lands here; the
    // running step takes it up.
    if (m_stepping)
        return;
    m_stepping = true;
    QElapsedTimer clock;
    clock.start();
    while (!m_jobs.isEmpty()) {
        const std::shared_ptr<Job> job = m_jobs.head();
        if (job->rows) {
            if (!job->presenceAsked) {
                job->presenceAsked = true;
                m_organization->askMembersPresence();
            }
            if (!job->rows->write(qMax(1, sliceMsecs - int(clock.elapsed())))) {
                scheduleStep();
                break;
            }
            job->rows.reset();
            finish(true);
        } else if (job->body.isEmpty()) {
            finish(true);
        } else {
            if (!job->logged) {
                job->logged = true;
                m_organization->appendToLog(job->body);
            }
            const bool large = job->body.size() > inlineParseBytes;
            const bool parsed = job->mode == OrganizationManager::IncrementalDocument
                                || job->mode == OrganizationManager::FullDocument;
            if (parsed && !job->document) {
                if (large) {
                    if (!m_parser)
                        startParse(*job);
                    break;
                }
                job->document = std::make_shared<OrgDocument>();
                job->document->setContent(job->body);
            }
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
        if (!m_jobs.isEmpty() && clock.elapsed() >= sliceMsecs) {
            scheduleStep();
            break;
        }
    }
    m_stepping = false;
}
