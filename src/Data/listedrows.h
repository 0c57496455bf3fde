#ifndef LISTEDROWS_H
#define LISTEDROWS_H

#include "memberlist.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

class QTimer;

// Paces the rows of a member list: a group may list thousands, and the
// rows are made on the GUI thread, so a view makes them a slice per turn.
// Whoever shows the list makes the rows of each slice; this only counts.
class ListedRows : public QObject
{
    Q_OBJECT

public:
    // Rows made in one turn.
    static constexpr int PerTurn = 500;

    explicit ListedRows(QObject *parent = nullptr);

    // Replaces the list; the first slice comes before this returns.
    void start(const QList<ListedMember> &members);
    // Drops the list with the rows still to be made.
    void stop();
    // The member left: while rows are pending, the list's entry for id
    // makes none. Ids are compared as given.
    void noteLeft(const QString &id);
    // Whether the entry for id is to make no row.
    bool skips(const QString &id) const { return m_left.contains(id); }
    // Listed members whose rows are still to be made.
    int pending() const { return m_members.size() - m_next; }
    // A member of the current list; valid for the indexes of a slice.
    const ListedMember &at(int index) const { return m_members.at(index); }

signals:
    // The members at from up to, not including, to are due for rows now.
    void slice(int from, int to);
    // Every member of the list has been handed out.
    void finished();

private:
    void nextSlice();

    QList<ListedMember> m_members;
    int m_next = 0;
    quint64 m_generation = 0; // a list's own, so a slice sees it dropped
    QSet<QString> m_left;
    QTimer *m_timer;
};

#endif // LISTEDROWS_H
