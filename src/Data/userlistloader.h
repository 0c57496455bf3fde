#ifndef USERLISTLOADER_H
#define USERLISTLOADER_H

#include "profilereader.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QVector>

#include <memory>

class DataManager;

// Applies user lists without holding up the event loop: a large one is read
// on a worker thread and applied in short slices, each its own
// transaction; a small one is applied before load() returns. Lists are
// applied one after another, in the order they came.
class UserListLoader : public QObject
{
    Q_OBJECT

public:
    UserListLoader(DataManager *manager, ProfileReader *reader, QObject *parent = nullptr);
    ~UserListLoader() override;

    // tag comes back with finished() once the list is applied.
    void load(const QByteArray &body, const QStringList &tag);
    bool isBusy() const { return !m_jobs.isEmpty(); }
    // Drops the lists not yet applied: their finished() never comes.
    void cancel();
    // While held, lists are read but not applied: an organisation document
    // being applied goes first, as a list's rows must follow it.
    void setHeld(bool held);

    // Bodies up to this size are read on the calling thread.
    static constexpr int inlineParseBytes = 64 * 1024;
    // A slice ends once it has run this long.
    static constexpr int sliceMsecs = 15;

signals:
    void finished(const QStringList &tag);

private:
    struct Job
    {
        QByteArray body;
        QStringList tag;
        std::shared_ptr<QVector<UserListEntry>> entries; // null until read
        int next = 0;
    };

    // Runs the head job as far as one slice allows.
    void step();
    void scheduleStep();
    void startParse(Job &job);

    DataManager *m_manager;
    ProfileReader *m_reader;
    QQueue<Job> m_jobs;
    QPointer<QThread> m_parser;
    // A timer, not a posted call: posted calls run back to back in one
    // pass of the event loop, before its timers and input get a turn.
    QTimer m_stepTimer;
    bool m_stepping = false;
    bool m_held = false;
    // Bumped by cancel(), so a parse that ends afterwards is dropped.
    int m_generation = 0;
};

#endif // USERLISTLOADER_H
