#ifndef SINGLEINSTANCE_H
#define SINGLEINSTANCE_H

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

// One running client per desktop user and home: the first start takes a lock
// file and listens on a local socket named after the user and their home; a
// later start finds it, asks it to come to the front and steps aside. The
// lock outlives the socket: a client that is still ending (saving, waiting
// for a worker) holds it until its process is gone, so no second client runs
// beside it on the same home.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // How long a start waits for a client that holds the home but no longer
    // answers (it is ending) before it says so.
    static constexpr int EndingWaitMsecs = 20000;

    explicit SingleInstance(const QString &name = defaultName(), int endingWaitMsecs = EndingWaitMsecs,
                            QObject *parent = nullptr);
    // Lets the name go unless holdUntilExit() was called.
    ~SingleInstance() override;

    // Derived from the user id, the home folder and the configuration
    // folder, so a separate home (a test's, or a second demo account's)
    // runs its own client.
    static QString defaultName();

    QString name() const { return m_name; }
    QString lockPath() const;

    enum class Claim {
        Claimed,   // this process is the running client from now on
        Forwarded, // the running one answered and was asked to come forward
        StillEnding, // one holds the home but did not answer within the wait
    };
    Claim claim();
    // Stops answering later starts (the event loop has ended); the lock is
    // kept, so they wait for this process to end.
    void stopListening();
    // Lets the next start run at once (a restart for another user).
    void release();
    // The lock goes only with the process (the kernel drops it), not with
    // this object: what runs after main() still counts as this client.
    void holdUntilExit() { m_holdUntilExit = true; }

signals:
    void activationRequested();

private:
    bool tryLock();
    bool askRunning();
    bool listen();
    void onNewConnection();

    QString m_name;
    int m_endingWaitMsecs;
    int m_lockFd = -1;
    bool m_holdUntilExit = false;
    std::unique_ptr<QLocalServer> m_server;
};

#endif // SINGLEINSTANCE_H
