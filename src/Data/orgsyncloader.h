#ifndef ORGSYNCLOADER_H
#define ORGSYNCLOADER_H

#include "orgdocument.h"
#include "slicedloader.h"

#include <QByteArray>
#include <QObject>
#include <QQueue>
#include <QString>

#include <memory>

class OrganizationManager;
class OrgTableWriter;

// Applies organisation documents without holding up the event loop: a large
// one is read on a worker thread; a large full one is built beside the tree
// shown a slice a turn and put in its place in one; then its rows are written
// to the tables in short slices inside one transaction; a small one is
// applied before load() returns. Documents are applied one after another,
// in the order they came.
class OrgSyncLoader : public SlicedLoader
{
    Q_OBJECT

public:
    explicit OrgSyncLoader(OrganizationManager *organization, QObject *parent = nullptr);
    ~OrgSyncLoader() override;

    // An empty body applies nothing; it only keeps its place in the order.
    void load(const QByteArray &body, int mode, const QString &syncId);
    bool isBusy() const { return !m_jobs.isEmpty(); }
    // Before the database closes: the rows of a document already in the
    // tree are written at once; documents not yet in it are dropped, so
    // their sync ids are never stored and they are asked for again.
    void finishNow();

signals:
    // applied is false for a document that could not be applied: nothing
    // changed. document tells whether the packet had one.
    void finished(bool applied, bool document, int mode, const QString &syncId);

private:
    struct Job
    {
        QByteArray body;
        int mode = 0;
        QString syncId;
        bool logged = false;
        std::shared_ptr<OrgDocument> document; // null until read
        bool building = false;
        bool built = false;
        bool presenceAsked = false;
        std::unique_ptr<OrgTableWriter> rows; // set while they are written
    };

    void runSlice(const QElapsedTimer &clock) override;
    void onParsed(std::shared_ptr<OrgDocument> document);
    void finish(bool applied);

    OrganizationManager *m_organization;
    QQueue<std::shared_ptr<Job>> m_jobs;
};

#endif // ORGSYNCLOADER_H
