#ifndef MEMBERLISTLOADER_H
#define MEMBERLISTLOADER_H

#include "Data/memberlist.h"
#include "Data/slicedloader.h"

#include <QByteArray>
#include <QList>
#include <QQueue>
#include <QString>

#include <memory>

// Reads the member lists of groups as they come, a large one on a worker
// thread; a small one is read before load() returns. Lists are handed on one
// after another, in the order they came.
class MemberListLoader : public SlicedLoader
{
    Q_OBJECT

public:
    explicit MemberListLoader(QObject *parent = nullptr);
    ~MemberListLoader() override;

    void load(const QString &groupId, const QByteArray &body);

signals:
    // ok is false when the list did not parse: members is empty then.
    void listed(const QString &groupId, bool ok, const QList<ListedMember> &members);

private:
    struct Read
    {
        bool ok = false;
        QList<ListedMember> members;
    };
    struct Job
    {
        QString groupId;
        QByteArray body;
        std::shared_ptr<Read> read; // null until read
    };

    void runSlice(const QElapsedTimer &clock) override;
    static void parse(const QByteArray &body, Read *read);

    QQueue<Job> m_jobs;
};

#endif // MEMBERLISTLOADER_H
