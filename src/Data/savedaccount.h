#ifndef SAVEDACCOUNT_H
#define SAVEDACCOUNT_H

#include <QDebug>
#include <QString>

// One remembered login. The password is plain and lives in memory only; the
// table keeps it enciphered, and only while "Save password" is on.
struct SavedAccount
{
    QString name;
    QString password;
    bool savePassword = false;
};

// Masks the password so that a record can be logged without leaking it.
inline QDebug operator<<(QDebug debug, const SavedAccount &account)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "SavedAccount(" << account.name << ", password: "
                    << (account.password.isEmpty() ? "<empty>" : "<hidden>")
                    << ", save: " << account.savePassword << ')';
    return debug;
}

#endif // SAVEDACCOUNT_H
