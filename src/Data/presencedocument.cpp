#include "presencedocument.h"

#include "listreader.h"
#include "persondata.h"
#include "Data/Store/datalog.h"
#include "Network/fieldbounds.h"

namespace {

// How present a wire state is, so that a user on several terminals of one
// class shows the most present of them.
int presenceRank(int wire)
{
    switch (wire) {
    case 1: return 5;
    case 3: return 4;
    case 5: return 3;
    case 2: return 2;
    case 4: return 1;
    default: return 0;
    }
}

} // namespace

PresenceDocumentLoader::PresenceDocumentLoader(Apply apply, QObject *parent)
    : SlicedLoader(parent)
    , m_apply(std::move(apply))
{
}

PresenceDocumentLoader::~PresenceDocumentLoader()
{
    cancel();
}

void PresenceDocumentLoader::parse(const QByteArray &body, QVector<PresenceEntry> *entries)
{
    ListReader reader(body);
    const ListReader::Names names{lcData, "presence document", "users"};
    const auto outcome = reader.readEntries(names, FieldBounds::People, {QLatin1String("u")},
                                            [entries](const QXmlStreamAttributes &attributes) {
        const QStringList terminals = attributes.value(QLatin1String("s2")).toString().split(QLatin1Char(';'));
        const QStringList states = attributes.value(QLatin1String("s3")).toString().split(QLatin1Char(';'));
        // One desktop online and another offline is online, not a sum of the two.
        PresenceEntry entry;
        for (int i = 0; i < terminals.size() && i < states.size(); ++i) {
            const int type = terminals.at(i).toInt();
            int wire = states.at(i).toInt();
            if (wire < 0 || wire > 5)
                wire = 0;
            int *best = PersonData::isDesktopTerminal(type) ? &entry.desktop
                        : PersonData::isOtherTerminal(type) ? &entry.other : nullptr;
            // A terminal type this client does not know: the entry is
            // skipped, the rest of the document still applies.
            if (!best)
                return;
            if (*best < 0 || presenceRank(wire) > presenceRank(*best))
                *best = wire;
        }
        entry.id = attributes.value(QLatin1String("s1")).toString();
        entries->append(entry);
    });
    // A document that does not parse changes nothing, not even its start.
    if (outcome != ListReader::Outcome::Read)
        entries->clear();
}

void PresenceDocumentLoader::load(const QByteArray &body)
{
    // Behind a document being read only the bodies wait; the one being
    // read stays, so the order of what is applied holds.
    while (m_jobs.size() > 1 && m_waitingBytes + body.size() > WaitingBytes) {
        m_waitingBytes -= m_jobs.at(1).body.size();
        m_jobs.removeAt(1);
        ++m_dropped;
        qCWarning(lcData) << "presence document dropped unread: the server sends them faster than they are read";
    }
    Job job;
    job.body = body;
    m_waitingBytes += body.size();
    m_jobs.enqueue(job);
    if (m_jobs.size() == 1)
        step();
}

void PresenceDocumentLoader::cancel()
{
    dropReading();
    cancelStep();
    m_jobs.clear();
    m_waitingBytes = 0;
}

void PresenceDocumentLoader::onParsed(std::shared_ptr<QVector<PresenceEntry>> entries)
{
    if (m_jobs.isEmpty()) {
        releaseApart(entries);
        return;
    }
    Job &job = m_jobs.head();
    m_waitingBytes -= job.body.size();
    job.body = QByteArray();
    job.entries = std::move(entries);
    job.readApart = true;
    step();
}

void PresenceDocumentLoader::runSlice(const QElapsedTimer &clock)
{
    while (!m_jobs.isEmpty()) {
        Job &job = m_jobs.head();
        if (!job.entries) {
            if (!readNowOrApart(job.body, job.entries, &PresenceDocumentLoader::parse,
                                [this](auto entries) { onParsed(std::move(entries)); }))
                break;
            m_waitingBytes -= job.body.size();
            job.body = QByteArray();
        }
        const QVector<PresenceEntry> &entries = *job.entries;
        while (job.next < entries.size()) {
            m_apply(entries.at(job.next++));
            // The clock is read now and then; a short document always goes in one.
            if (job.next % 64 == 0 && clock.elapsed() >= sliceMsecs)
                break;
        }
        if (job.next < entries.size()) {
            scheduleStep();
            break;
        }
        // Answers come every few seconds: a short one, read here, is not
        // worth a trim, which stalls this thread's allocations meanwhile.
        releaseApart(job.entries, job.readApart ? Trim::Pages : Trim::None);
        m_jobs.dequeue();
        if (!m_jobs.isEmpty() && clock.elapsed() >= sliceMsecs) {
            scheduleStep();
            break;
        }
    }
}
