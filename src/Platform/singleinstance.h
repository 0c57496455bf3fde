#ifndef SINGLEINSTANCE_H
#define SINGLEINSTANCE_H

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

// One running client per desktop user: the first start listens on a local
// socket named after the user and their home; a later start finds it, asks
// it to come to the front and steps aside.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(const QString &name = defaultName(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // Derived from the user id, the home folder and the configuration
    // folder, so a separate home (a test's, or a second demo account's)
    // runs its own client.
    static QString defaultName();

    QString name() const { return m_name; }

    // True when this process is the running client from now on; false when
    // another one answered and was asked to come forward.
    bool claim();
    // Lets the next start run (a restart for another user).
    void release();

signals:
    void activationRequested();

private:
    void onNewConnection();

    QString m_name;
    std::unique_ptr<QLocalServer> m_server;
};

#endif // SINGLEINSTANCE_H
