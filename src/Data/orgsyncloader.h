#ifndef ORGSYNCLOADER_H
#define ORGSYNCLOADER_H

#include "orgdocument.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QString>
#include <QThread>
#include <QTimer>

#include <memory>

class OrganizationManager;
class OrgTableWriter;

// Applies organisation documents without holding up the event loop: a large
// one is read on a worker thread, put into the tree in one turn and written
// to the tables in short slices inside one transaction; a small one is
// applied before load() returns. Documents are applied one after another,
// in the order they came.
class OrgSyncLoader : public QObject
{
    Q_OBJECT

public:
    explicit OrgSyncLoader(OrganizationManager *organization, QObject *parent = nullptr);
    ~OrgSyncLoader() override;

    // An empty body applies nothing; it only keeps its place in the order.
    void load(const QByteArray &body, int mode, const QString &syncId);
    bool isBusy() const { return !m_jobs.isEmpty(); }
    // A worker still reads a document, perhaps one already dropped.
    bool isReading() const { return !m_parser.isNull(); }
    // Before the database closes: the rows of a document already in the
    // tree are written at once; documents not yet in it are dropped, so
    // their sync ids are never stored and they are asked for again.
    void finishNow();

    // Bodies up to this size are read on the calling thread.
    static constexpr int inlineParseBytes = 64 * 1024;
    // A slice ends once it has run this long.
    static constexpr int sliceMsecs = 15;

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
        bool presenceAsked = false;
        std::unique_ptr<OrgTableWriter> rows; // set while they are written
    };

    void step();
    void scheduleStep();
    void startParse(Job &job);
    void finish(bool applied);

    OrganizationManager *m_organization;
    QQueue<std::shared_ptr<Job>> m_jobs;
    QPointer<QThread> m_parser;
    // A timer, not a posted call: posted calls run back to back in one
    // pass of the event loop, before its timers and input get a turn.
    QTimer m_stepTimer;
    bool m_stepping = false;
    // Bumped by finishNow(), so a parse that ends afterwards is dropped.
    int m_generation = 0;
};

#endif // ORGSYNCLOADER_H
