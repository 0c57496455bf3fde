#ifndef UNIXSIGNALWATCHER_H
#define UNIXSIGNALWATCHER_H

#include <QObject>
#include <QVector>

#include <memory>

class QSocketNotifier;

// Turns Unix signals into a Qt signal on the thread that made the watcher.
// The handler only writes the number to a pipe; everything else happens in
// the event loop. One watcher per process.
class UnixSignalWatcher : public QObject
{
    Q_OBJECT

public:
    explicit UnixSignalWatcher(const QVector<int> &numbers, QObject *parent = nullptr);
    ~UnixSignalWatcher() override;

    // False when the pipe or a handler could not be set up.
    bool isWatching() const { return m_watching; }

signals:
    void signalled(int number);

private:
    void readPipe();

    QVector<int> m_numbers;
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_watching = false;
};

#endif // UNIXSIGNALWATCHER_H
