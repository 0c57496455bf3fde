/*
 * Writes pushes to an account's connections and keeps, per user id, those that must go out again.
 * deliver fills a box, flush replays it for one connection, and acknowledge and remove empty it.
 */
#include "pushoutbox.h"

#include "messageconnection.h"
#include "messageserver.h"

#include <algorithm>

PushOutbox::PushOutbox(MessageServer *server, Written written)
    : m_server(server)
    , m_written(std::move(written))
{
}

void PushOutbox::deliver(const QString &userId, const Push &push)
{
    const QList<MessageConnection *> online = m_server->connectionsOfUser(userId);
    for (MessageConnection *c : online) {
        c->push(push.packet);
        if (m_server->repeatsPush())
            c->push(push.packet);
    }
    // Told once per push, however many connections took it and even when the packet was written
    // twice.
    if (!online.isEmpty() && m_written)
        m_written(userId, push);
    if (online.isEmpty() || !push.ack.isEmpty())
        m_boxes[userId].append(push);
}

void PushOutbox::flush(int connectionId)
{
    MessageConnection *c = m_server->connection(connectionId);
    if (!c)
        return;
    const auto box = m_boxes.find(c->userId());
    if (box == m_boxes.end())
        return;
    // After a removal the next push moves to index i, so i only advances past pushes that stay.
    for (int i = 0; i < box->size();) {
        const Push push = box->at(i);
        c->push(push.packet);
        if (m_server->repeatsPush())
            c->push(push.packet);
        if (m_written)
            m_written(c->userId(), push);
        if (push.ack.isEmpty())
            box->removeAt(i);
        else
            ++i;
    }
}

bool PushOutbox::acknowledge(const QString &userId, const QString &ack, const QString &groupId,
                             const QString &ackParam, Push *taken)
{
    QList<Push> &box = m_boxes[userId];
    for (int i = 0; i < box.size(); ++i) {
        const Push &push = box.at(i);
        if (push.ack.isEmpty() || push.ack != ack)
            continue;
        // The first push with this ack decides; a later one with the same ack is not tried.
        if (push.groupId != groupId || push.ackParam != ackParam)
            return false;
        // push refers into the box, so it is copied out before removeAt ends its life.
        if (taken)
            *taken = push;
        box.removeAt(i);
        return true;
    }
    return false;
}

int PushOutbox::remove(const QString &userId, const std::function<bool(const Push &)> &matches)
{
    const auto box = m_boxes.find(userId);
    if (box == m_boxes.end())
        return 0;
    const int before = box->size();
    // The pushes that stay keep their order.
    box->erase(std::remove_if(box->begin(), box->end(), matches), box->end());
    return before - box->size();
}
