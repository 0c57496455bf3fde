#ifndef GROUPLISTNODE_H
#define GROUPLISTNODE_H

#include "Data/personnode.h"

// A row of the member list: the name the member goes by in this group, its
// search keys and its role. The keys stay those of the first name.
class GroupListNode : public PersonNode
{
public:
    GroupListNode(const QString &id, const QString &name, BaseModel *model);
    ~GroupListNode() override;

    const QString &initials() const { return m_initials; }
    const QString &pinyin() const { return m_pinyin; }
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

#endif // GROUPLISTNODE_H
