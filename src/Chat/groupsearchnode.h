#ifndef GROUPSEARCHNODE_H
#define GROUPSEARCHNODE_H

#include "Data/personnode.h"

// A candidate of the @-completion: another member, its name in the group,
// search keys of the first name and role.
class GroupSearchNode : public PersonNode
{
public:
    GroupSearchNode(const QString &id, const QString &name, BaseModel *model);
    ~GroupSearchNode() override;

    int role() const { return m_role; }
    void setRole(int role) { m_role = role; }
    const QString &shownName() const { return m_name; }
    void setShownName(const QString &name) { m_name = name; }
    const QString &initials() const { return m_initials; }
    const QString &pinyin() const { return m_pinyin; }

private:
    int m_role = 0;
    QString m_name;
    QString m_initials;
    QString m_pinyin;
};

#endif // GROUPSEARCHNODE_H
