#ifndef PARTIALDOWNLOADS_H
#define PARTIALDOWNLOADS_H

#include <QString>
#include <QStringList>

// The temporary files of downloads into folders the user chose, listed in a
// private file while they are written. A download the program did not live
// to finish leaves its partial file listed; the next start removes it, so
// no "name.tmp" of ours stays beside the user's files. Any thread.
class PartialDownloads
{
public:
    // Only names of these endings are ever removed: a damaged or altered
    // list cannot take other files with it.
    static const QStringList &temporarySuffixes();
    // A list longer than this is read no further.
    static constexpr int MaxEntries = 1000;

    // Where the list is kept; tests point it elsewhere (empty: the default,
    // in the program's private data folder).
    static QString listPath();
    static void setListPath(const QString &path);

    // A temporary file was made; it is about to be written.
    static void begin(const QString &path);
    // It was moved to its name or removed.
    static void end(const QString &path);
    // The paths listed now.
    static QStringList listed();

    // Removes what the list names and empties it; how many files went. Run
    // at start, before any download.
    static int sweep();

private:
    static QStringList read();
    static void write(const QStringList &paths);
};

#endif // PARTIALDOWNLOADS_H
