#ifndef GROUPLISTNODEFORTABLE_H
#define GROUPLISTNODEFORTABLE_H

#include "Data/personnode.h"
#include "Network/memberrole.h"

#include <QString>

class DataManager;

// One row of the group member table: the member's shared record of manager
// (so its presence) and the texts of the row, fixed once known.
class GroupListNodeFortable : public PersonNode
{
public:
    GroupListNodeFortable(const QString &id, const QString &name, const QString &cardName,
                          const QString &department, const QString &title, BaseModel *model,
                          DataManager &manager);
    // Department and title are read from manager when the row is first
    // shown: each costs a read of the directory, and a table of a thousand
    // members shows a screenful.
    GroupListNodeFortable(const QString &id, const QString &name, const QString &cardName, BaseModel *model,
                          DataManager &manager);
    ~GroupListNodeFortable() override;

    // Initials of the card name the row was made with; never recomputed.
    const QString &initials() const { return m_initials; }
    const QString &memberName() const { return m_name; }
    const QString &cardName() const { return m_cardName; }
    const QString &department() const;
    const QString &title() const;

    // MemberRole::Value; the owner of the table sets it after making the row.
    int role() const { return m_role; }
    void setRole(int role) { m_role = role; }

private:
    void readDetails() const;

    // Null once department and title are known.
    mutable DataManager *m_pending = nullptr;
    QString m_initials;
    QString m_name;
    QString m_cardName;
    mutable QString m_department;
    mutable QString m_title;
    int m_role = MemberRole::Member;
};

#endif // GROUPLISTNODEFORTABLE_H
