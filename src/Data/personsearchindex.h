#ifndef PERSONSEARCHINDEX_H
#define PERSONSEARCHINDEX_H

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

class UserDatabase;

// The colleague search of the search box, answered from memory: the columns
// it looks in (name, both spellings, mobile and telephone) of every row of
// vel_User, folded and kept in table order. It finds what
// `column LIKE '%text%'` finds on any of them, in the same order, and reads
// the table again once it changed (on this connection or another).
class PersonSearchIndex
{
public:
    explicit PersonSearchIndex(UserDatabase &database);
    ~PersonSearchIndex();

    // The ids of at most limit users one of whose columns holds text, ASCII
    // letters without regard to case, in table order.
    QStringList search(const QString &text, int limit);

private:
    // A number that changes whenever vel_User may have; empty when it cannot
    // be read (the connection was opened again, or the watch is not set up).
    QString changeStamp() const;
    bool watchChanges() const;
    void rebuild();

    UserDatabase &m_database;
    QString m_stamp;
    // Every row's columns folded, each followed by a separator no typed
    // text holds; m_starts[i] is where row i begins in m_text.
    QString m_text;
    QVector<int> m_starts;
    // How often each character occurs in m_text.
    QHash<ushort, int> m_counts;
    QStringList m_ids;
};

#endif // PERSONSEARCHINDEX_H
