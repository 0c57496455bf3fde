/*
 * Turns one favourites list body into store changes in stages that share a single job: read the
 * body, plan the removals, then remove and add rows until the slice's time is up. load() and
 * onParsed() call step(), and runSlice() does the work, picking up at whatever stage the job has
 * reached. The cursors in the job carry progress between slices. parse() touches no member, only
 * its arguments, which lets it run on another thread.
 */
#include "favouritelistloader.h"

#include "Chat/Engine/chatlog.h"
#include "Data/Store/collectionstore.h"
#include "Data/boundedname.h"
#include "Data/boundedxml.h"
#include "Data/releaseapart.h"
#include "Data/Store/userdatabase.h"
#include "Network/packet.h"

#include <QXmlStreamReader>

FavouriteListLoader::FavouriteListLoader(CollectionStore &store, DatabaseSource database, QObject *parent)
    : SlicedLoader(parent)
    , m_store(store)
    , m_database(std::move(database))
{
}

FavouriteListLoader::~FavouriteListLoader()
{
    cancel();
}

void FavouriteListLoader::load(const QByteArray &body)
{
    cancel();
    m_job = std::make_unique<Job>();
    m_job->body = body;
    step();
}

void FavouriteListLoader::cancel()
{
    dropReading();
    cancelStep();
    if (m_job)
        releaseApart(m_job->list);
    m_job.reset();
}

void FavouriteListLoader::forget(const QString &id)
{
    // Matters only to rows not yet reached, since an earlier slice may have added the row already.
    // Ids are compared in lower case, so forgetting "AB" also holds back a listed "ab".
    if (m_job)
        m_job->forgotten.insert(id.toLower());
}

void FavouriteListLoader::parse(const QByteArray &body, FavouriteList *list)
{
    // Read as the chat handlers read every text field: up to a zero byte.
    QXmlStreamReader reader(QString::fromUtf8(Packet::untilNul(body)));
    // The root element is depth 1 and an entry is an "m" at depth 2. Elements nested in an entry
    // go deeper without ending it, so their text joins the same body.
    int depth = 0;
    bool inEntry = false;
    bool oversized = false;
    int entries = 0;
    FavouriteRow row;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            // Entities could expand to anything; no list of ours declares one.
            qCWarning(lcChat) << "favourites list refused: it has a declaration";
            return;
        case QXmlStreamReader::StartElement:
            if (++depth > BoundedXml::MaxDepth) {
                qCWarning(lcChat) << "favourites list refused: nested deeper than" << BoundedXml::MaxDepth;
                return;
            }
            if (depth != 2 || reader.name() != QLatin1String("m"))
                break;
            row = FavouriteRow();
            row.id = reader.attributes().value(QLatin1String("s1")).toString();
            // An entry without an id leaves inEntry false: its text and its end are passed over,
            // and it does not count towards MaxEntries.
            if (row.id.isEmpty())
                break;
            inEntry = true;
            oversized = row.id.size() > MaxIdChars;
            if (oversized)
                break;
            {
                const QXmlStreamAttributes attributes = reader.attributes();
                const auto name = [&attributes](const char *key) {
                    return BoundedName::name(attributes.value(QLatin1String(key)).toString());
                };
                row.senderId = name("s2");
                row.senderName = name("s3");
                row.source = name("s6");
                // The attribute is in microseconds: 1700000000123456 becomes 1700000000123
                // milliseconds. A missing or unreadable value gives 0, the start of the epoch.
                const qint64 micro = attributes.value(QLatin1String("s5")).toLongLong();
                row.created = QDateTime::fromMSecsSinceEpoch(micro / 1000);
            }
            break;
        case QXmlStreamReader::Characters:
            // Text of blanks alone is no part of a body, as the tree reader
            // the list was once read with dropped it.
            if (!inEntry || oversized || (reader.isWhitespace() && !reader.isCDATA()))
                break;
            // One body may arrive in several pieces, so the sum is tested before each append. Once
            // over the limit, the text gathered so far is dropped and later pieces are skipped.
            if (row.content.size() + reader.text().size() > MaxBodyChars) {
                oversized = true;
                row.content = QString();
                break;
            }
            row.content.append(reader.text());
            break;
        case QXmlStreamReader::EndElement:
            // The decrement must happen for every end tag, so it stands first in the condition.
            // The value compared is the depth before leaving, 2 for an entry.
            if (depth-- != 2 || !inEntry)
                break;
            inEntry = false;
            if (++entries > MaxEntries) {
                qCWarning(lcChat) << "favourites list refused: more than" << MaxEntries << "favourites";
                return;
            }
            list->listed.insert(row.id.toLower());
            if (oversized) {
                qCWarning(lcChat).noquote() << "favourite" << BoundedName::cut(row.id, 64)
                                            << "not kept from the list: over" << MaxBodyChars << "characters";
            } else {
                list->rows.append(row);
            }
            row = FavouriteRow();
            break;
        default:
            break;
        }
    }
    if (reader.hasError()) {
        qCWarning(lcChat).noquote() << "favourites list refused:" << reader.errorString();
        return;
    }
    list->whole = true;
}

void FavouriteListLoader::onParsed(std::shared_ptr<FavouriteList> list)
{
    if (!m_job) {
        releaseApart(list);
        return;
    }
    m_job->list = std::move(list);
    step();
}

void FavouriteListLoader::plan(Job &job)
{
    // The ids are collected before the first removal, because removing changes what the store
    // reports. They keep the store's own spelling; only the comparison is in lower case.
    job.planned = true;
    const QSet<QString> &listed = job.list->listed;
    for (const QString &id : m_store.collectionIds()) {
        if (!listed.contains(id.toLower()))
            job.gone.append(id);
    }
}

void FavouriteListLoader::runSlice(const QElapsedTimer &clock)
{
    if (!m_job)
        return;
    Job &job = *m_job;
    if (!job.list
        && !readNowOrApart(job.body, job.list, &FavouriteListLoader::parse,
                           [this](auto list) { onParsed(std::move(list)); }))
        return;
    job.body = QByteArray();
    if (!job.list->whole) {
        // This destroys the job that the reference points to, so only m_job may be looked at
        // afterwards.
        finish();
        if (m_job)
            scheduleStep();
        return;
    }
    if (!job.planned)
        plan(job);

    UserDatabase *db = m_database ? m_database() : nullptr;
    const bool transaction = db && db->transaction();
    const QVector<FavouriteRow> &rows = job.list->rows;
    bool done = true;
    // The clock is read after each item, so every slice gets at least one item done, even when
    // reading used up its time.
    while (job.nextGone < job.gone.size()) {
        m_store.removeCollection(job.gone.at(job.nextGone++));
        if (clock.elapsed() >= sliceMsecs) {
            done = false;
            break;
        }
    }
    // Rows already here stay as they are, with their saved picture paths:
    // the store adds only what it lacks.
    while (done && job.next < rows.size()) {
        const FavouriteRow &row = rows.at(job.next++);
        if (!job.forgotten.contains(row.id.toLower()))
            m_store.addCollectionRow(row);
        if (clock.elapsed() >= sliceMsecs) {
            done = false;
            break;
        }
    }
    // Committed before scheduling or finishing, so no transaction stays open across the event loop
    // or while handlers of finished() run.
    if (transaction)
        db->commit();
    if (!done) {
        scheduleStep();
        return;
    }
    finish();
    // A list loaded from a handler of finished() waits for no slice.
    if (m_job)
        scheduleStep();
}

void FavouriteListLoader::finish()
{
    releaseApart(m_job->list);
    m_job.reset();
    emit finished();
}
