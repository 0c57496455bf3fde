#ifndef PICKERSEARCHSTORE_H
#define PICKERSEARCHSTORE_H

#include "boundedname.h"

#include <QString>
#include <QStringList>
#include <QVector>

class UserDatabase;

// The member picker's reads of the per-user database: colleagues whose
// name, spellings or numbers contain a typed text, and the recent
// conversations it offers while nothing is typed.
class PickerSearchStore
{
public:
    explicit PickerSearchStore(UserDatabase &database);

    // No search lists more colleagues than this.
    static constexpr int MaxPersons = 100;
    // Characters of each column a search looks through.
    static constexpr int SearchedLength = BoundedName::MaxSpellingLength;

    // Ids of vel_User in the table's order; "%", "_" and "\" match
    // themselves. Empty when the query fails.
    QStringList findPersons(const QString &text) const;

    struct RecentEntry
    {
        QString id;
        int type = 0; // BaseNode::Type
    };
    // Recent persons, with recent groups too when asked, newest first.
    QVector<RecentEntry> recentEntries(bool withGroups) const;

    // The LIKE pattern that finds text anywhere, escaped with '\'.
    static QString containsPattern(const QString &text);

private:
    UserDatabase &m_database;
};

#endif // PICKERSEARCHSTORE_H
