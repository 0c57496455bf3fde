#ifndef FAVOURITELISTLOADER_H
#define FAVOURITELISTLOADER_H

#include "Data/Store/favouriterow.h"
#include "Data/slicedloader.h"
#include "Network/fieldbounds.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

class CollectionStore;
class UserDatabase;

// The favourites list as the server sends it, read apart from the tables.
struct FavouriteList
{
    // Only a list read to its end, well formed, changes the tables.
    bool whole = false;
    // The favourites to keep, in the order listed.
    QVector<FavouriteRow> rows;
    // Every id the list names, in lower case, also those of favourites too
    // large to keep: a copy already stored under such an id stays.
    QSet<QString> listed;
};

// Applies the server's favourites list without holding up the event loop: a
// large one is read on a worker thread with a streaming reader and applied in
// short slices, each its own transaction; a short one is applied before
// load() returns. A list that is cut off or not well formed changes nothing.
class FavouriteListLoader : public SlicedLoader
{
    Q_OBJECT

public:
    using DatabaseSource = std::function<UserDatabase *()>;

    // Characters of one favourite's body kept from a list. Well above what
    // this client lets the user collect (2,048) and what the viewer shows
    // (its first 10,000 characters of text, with markup); a larger body is not
    // stored, and one already kept under its id stays.
    static constexpr int MaxBodyChars = FieldBounds::FavouriteBody;
    // Ids, senders and sources are short; a longer id is treated like a
    // body too large to keep, names are cut.
    static constexpr int MaxIdChars = FieldBounds::FavouriteId;
    // Favourites one list may name; a longer list is refused whole.
    static constexpr int MaxEntries = FieldBounds::Favourites;

    FavouriteListLoader(CollectionStore &store, DatabaseSource database, QObject *parent = nullptr);
    ~FavouriteListLoader() override;

    // The server's whole list: favourites it no longer names go, new ones
    // are added, those already here stay as they are. A list that comes
    // while another is applied takes its place.
    void load(const QByteArray &body);
    // Drops the list being applied: its finished() never comes.
    void cancel();
    // The favourite was deleted meanwhile: the list being applied does not
    // bring it back.
    void forget(const QString &id);
    bool isBusy() const { return m_job != nullptr; }

    // Reads a list body; runs on any thread.
    static void parse(const QByteArray &body, FavouriteList *list);

signals:
    // The list is applied, or was refused.
    void finished();

private:
    struct Job
    {
        QByteArray body;
        std::shared_ptr<FavouriteList> list; // null until read
        bool planned = false;
        QStringList gone;
        int nextGone = 0;
        int next = 0;
        QSet<QString> forgotten;
    };

    void runSlice(const QElapsedTimer &clock) override;
    void onParsed(std::shared_ptr<FavouriteList> list);
    void plan(Job &job);
    void finish();

    CollectionStore &m_store;
    DatabaseSource m_database;
    std::unique_ptr<Job> m_job;
};

#endif // FAVOURITELISTLOADER_H
