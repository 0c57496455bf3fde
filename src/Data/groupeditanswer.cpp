/*
 * Pairs each server answer with the request that waits for it and runs the matching callback. The
 * waiting entries live in a queue object parented to the connection, so they go away with it.
 * await() creates that queue on first use, while settle() and lose() only look it up and do
 * nothing when there is none. Both take the entry out before calling back.
 */
#include "groupeditanswer.h"

#include "Network/commonsocket.h"
#include "Network/packet.h"

namespace {

// What a request lost with its connection says to the user.
constexpr int NetworkUnreachable = 10051;
// Bounds the queue should answers never come (a server that drops them).
constexpr int MaxWaiting = 256;

} // namespace

namespace GroupEditAnswer {

void await(CommonSocket *socket, Command command, const QString &groupId, const QObject *context,
           Accepted accepted, Refused refused)
{
    if (socket)
        GroupEditAnswers::of(socket)->add(command, groupId, context, std::move(accepted), std::move(refused));
}

void settle(CommonSocket &socket, const Packet &reply, const Packet *request)
{
    if (GroupEditAnswers *answers = GroupEditAnswers::find(socket))
        answers->answer(reply, request);
}

void lose(CommonSocket &socket, const Packet &request)
{
    if (GroupEditAnswers *answers = GroupEditAnswers::find(socket))
        answers->lost(request);
}

} // namespace GroupEditAnswer

GroupEditAnswers *GroupEditAnswers::of(CommonSocket *socket)
{
    GroupEditAnswers *answers = find(*socket);
    return answers ? answers : new GroupEditAnswers(socket);
}

GroupEditAnswers *GroupEditAnswers::find(CommonSocket &socket)
{
    // Searching direct children only keeps the lookup to the queue that of() parented to this very
    // socket.
    return socket.findChild<GroupEditAnswers *>(QString(), Qt::FindDirectChildrenOnly);
}

GroupEditAnswers::GroupEditAnswers(CommonSocket *socket)
    : QObject(socket)
{
}

void GroupEditAnswers::add(Command command, const QString &groupId, const QObject *context,
                           GroupEditAnswer::Accepted accepted, GroupEditAnswer::Refused refused)
{
    // At 256 entries the oldest is discarded, its callbacks uncalled, to make room for the new
    // one.
    if (m_waiting.size() >= MaxWaiting)
        m_waiting.removeFirst();
    // Whether a context was given is stored separately, because a QPointer whose object died reads
    // null just like one that never had an object.
    m_waiting.append({commandNumber(command), groupId, context, context != nullptr, std::move(accepted),
                      std::move(refused)});
}

int GroupEditAnswers::entryFor(const Packet *request) const
{
    if (!request)
        return -1;
    const QString groupId = request->parameterAt(0);
    // Scanning from the front finds the oldest match first; ids differing only in case, such as
    // "AB1" and "ab1", count as the same group.
    for (int i = 0; i < m_waiting.size(); ++i) {
        const Entry &entry = m_waiting.at(i);
        if (entry.command == request->command() && entry.groupId.compare(groupId, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void GroupEditAnswers::answer(const Packet &reply, const Packet *request)
{
    const int i = entryFor(request);
    if (i < 0)
        return;
    // Removed before any callback runs, so a callback may queue another request without disturbing
    // this entry; it is also used up when its context has died.
    const Entry entry = m_waiting.takeAt(i);
    if (entry.hadContext && !entry.context)
        return;
    // A refusal carries the error flag and its code in parameter 0.
    if (reply.errorFlag() != 0) {
        if (entry.refused)
            entry.refused(CommonSocket::getErrorString(reply.parameterAt(0).toInt()));
    } else if (entry.accepted) {
        entry.accepted();
    }
}

void GroupEditAnswers::lost(const Packet &request)
{
    const int i = entryFor(&request);
    if (i < 0)
        return;
    const Entry entry = m_waiting.takeAt(i);
    // An entry given no context still gets its refusal; one whose context has died is dropped
    // silently.
    if ((!entry.hadContext || entry.context) && entry.refused)
        entry.refused(CommonSocket::getErrorString(NetworkUnreachable));
}
