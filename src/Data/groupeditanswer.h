#ifndef GROUPEDITANSWER_H
#define GROUPEDITANSWER_H

#include "Network/command.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class CommonSocket;
class Packet;

// Waits for the server's answer to a group request just sent. The server
// answers a connection's requests in order, so the oldest waiting request of
// the same command and group takes the next answer. Exactly one of the two
// callbacks runs, and only while context lives; a request lost with the
// connection counts as refused. The answers come through the routing table
// (GroupPackets), lost requests from the dispatcher.
namespace GroupEditAnswer {

using Accepted = std::function<void()>;
using Refused = std::function<void(const QString &error)>;

void await(CommonSocket *socket, Command command, const QString &groupId, const QObject *context,
           Accepted accepted, Refused refused);
// The server's answer to request, sent on socket.
void settle(CommonSocket &socket, const Packet &reply, const Packet *request);
// A request sent on socket that will get no answer.
void lose(CommonSocket &socket, const Packet &request);

} // namespace GroupEditAnswer

// The queue behind GroupEditAnswer: one per connection, its child.
class GroupEditAnswers : public QObject
{
    Q_OBJECT

public:
    static GroupEditAnswers *of(CommonSocket *socket);
    // The connection's queue; null while nothing was ever awaited on it.
    static GroupEditAnswers *find(CommonSocket &socket);

    void add(Command command, const QString &groupId, const QObject *context, GroupEditAnswer::Accepted accepted,
             GroupEditAnswer::Refused refused);
    void answer(const Packet &reply, const Packet *request);
    void lost(const Packet &request);

private:
    explicit GroupEditAnswers(CommonSocket *socket);
    // The oldest entry the request stands for, or -1.
    int entryFor(const Packet *request) const;

    struct Entry
    {
        quint16 command;
        QString groupId;
        QPointer<const QObject> context;
        bool hadContext;
        GroupEditAnswer::Accepted accepted;
        GroupEditAnswer::Refused refused;
    };
    QList<Entry> m_waiting;
};

#endif // GROUPEDITANSWER_H
