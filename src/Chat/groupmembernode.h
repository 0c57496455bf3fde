#ifndef GROUPMEMBERNODE_H
#define GROUPMEMBERNODE_H

#include "Data/personnode.h"

// A member row of a group page: the name the member goes by in this group,
// search keys and role. The keys stay those of the first name.
class GroupMemberNode : public PersonNode
{
public:
    GroupMemberNode(const QString &id, const QString &name, BaseModel *model);
    ~GroupMemberNode() override;

    const QString &initials() const { return m_initials; }
    const QString &pinyin() const { return m_pinyin; }
    // "name|initials|full spelling", the person's own name too, so a card
    // name does not hide it.
    QString searchKeys() const;
    const QString &shownName() const { return m_name; }
    void setShownName(const QString &name) { m_name = name; }
    int role() const { return m_role; }
    void setRole(int role) { m_role = role; }

private:
    QString m_initials;
    QString m_pinyin;
    QString m_name;
    int m_role = 0;
};

#endif // GROUPMEMBERNODE_H
