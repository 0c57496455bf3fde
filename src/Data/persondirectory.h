#ifndef PERSONDIRECTORY_H
#define PERSONDIRECTORY_H

#include <QString>

class PersonData;

// The people of the directory as most views need them: records by id, the
// signed-in user and the organisation's names. The directory answers; a test
// passes its own.
class PersonDirectory
{
public:
    // Never null: an unknown user gets a record at once and a profile request.
    virtual PersonData *getPersonData(const QString &id) = 0;
    // The registered record, or null; creates nothing.
    virtual PersonData *findPersonData(const QString &id) const = 0;
    // The signed-in user's id; empty before the first login reply.
    virtual QString ownUserId() const = 0;
    virtual bool isOwnUser(const QString &userId) const = 0;
    // The name of the first department that lists the user; empty for none.
    virtual QString getOrgName(const QString &id) const = 0;

protected:
    ~PersonDirectory() = default;
};

#endif // PERSONDIRECTORY_H
