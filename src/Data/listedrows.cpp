#include "listedrows.h"

#include <QTimer>

ListedRows::ListedRows(QObject *parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, &ListedRows::nextSlice);
}

void ListedRows::start(const QList<ListedMember> &members)
{
    stop();
    m_members = members;
    nextSlice();
}

void ListedRows::stop()
{
    ++m_generation;
    m_timer->stop();
    m_members.clear();
    m_next = 0;
    m_left.clear();
}

void ListedRows::noteLeft(const QString &id)
{
    if (pending() > 0)
        m_left.insert(id);
}

void ListedRows::nextSlice()
{
    const int from = m_next;
    m_next = qMin(m_members.size(), from + PerTurn);
    // Counted as made before the rows are: what they set off sees the
    // list as far as it will be.
    if (m_next < m_members.size())
        m_timer->start();
    const quint64 generation = m_generation;
    emit slice(from, m_next);
    // Whoever made the rows may have dropped or replaced the list.
    if (generation != m_generation || m_next < m_members.size())
        return;
    stop();
    emit finished();
}
