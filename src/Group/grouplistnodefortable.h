#ifndef GROUPLISTNODEFORTABLE_H
#define GROUPLISTNODEFORTABLE_H

#include "Data/personnode.h"
#include "Network/memberrole.h"

#include <QString>

// One row of the group member table: the member's shared record of manager
// (so its presence) and the texts of the row, fixed when the row is made.
class GroupListNodeFortable : public PersonNode
{
public:
    GroupListNodeFortable(const QString &id, const QString &name, const QString &cardName,
                          const QString &department, const QString &title, BaseModel *model,
                          DataManager &manager);
    ~GroupListNodeFortable() override;

    // Initials of the card name the row was made with; never recomputed.
    const QString &initials() const { return m_initials; }
    const QString &memberName() const { return m_name; }
    const QString &cardName() const { return m_cardName; }
    const QString &department() const { return m_department; }
    const QString &title() const { return m_title; }

    // MemberRole::Value; the owner of the table sets it after making the row.
    int role() const { return m_role; }
    void setRole(int role) { m_role = role; }

private:
    QString m_initials;
    QString m_name;
    QString m_cardName;
    QString m_department;
    QString m_title;
    int m_role = MemberRole::Member;
};

#endif // GROUPLISTNODEFORTABLE_H
