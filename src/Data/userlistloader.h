#ifndef USERLISTLOADER_H
#define USERLISTLOADER_H

#include "profilereader.h"
#include "slicedloader.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

class DataManager;

// Applies user lists without holding up the event loop: a large one is read
// on a worker thread and applied in short slices, each its own
// transaction; a small one is applied before load() returns. Lists are
// applied one after another, in the order they came.
class UserListLoader : public SlicedLoader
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
    // A profile newer than the lists waiting here: apply runs again right
    // after each of them has applied its row of the user, so the user's
    // newer fields win and the others come from the list. Nothing is kept
    // when no list waits.
    void supersede(const QString &userId, const std::function<void()> &apply);
    // While held, lists are read but not applied: an organisation document
    // being applied goes first, as a list's rows must follow it.
    void setHeld(bool held);

signals:
    void finished(const QStringList &tag);

private:
    struct Job
    {
        QByteArray body;
        QStringList tag;
        std::shared_ptr<ReadUserList> list; // null until read
        int next = 0;
        // Profiles to apply again after a user's row, by user id.
        QHash<QString, QVector<std::function<void()>>> newer;
    };

    // Runs the head job as far as one slice allows.
    void runSlice(const QElapsedTimer &clock) override;
    void onParsed(std::shared_ptr<ReadUserList> list);

    DataManager *m_manager;
    ProfileReader *m_reader;
    QQueue<Job> m_jobs;
    bool m_held = false;
};

#endif // USERLISTLOADER_H
