#ifndef DEPNODE_H
#define DEPNODE_H

#include "basenode.h"

#include <QSet>
#include <QString>
#include <QVector>

// A department or folder. It owns the nodes of both its lists; in a model its
// rows are the person list followed by the department list. None of these
// operations notifies a model: BaseModel wraps them for that.
class DepNode : public BaseNode
{
public:
    DepNode(const QString &name, BaseModel *model);
    ~DepNode() override;

    const QString &name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }

    // Leaf children (persons, groups, conversation entries) in display order.
    const QVector<BaseNode *> &persons() const { return m_persons; }
    // Child departments in display order.
    const QVector<DepNode *> &departments() const { return m_departments; }
    int personCount() const { return m_persons.size(); }
    int departmentCount() const { return m_departments.size(); }

    void addPerson(BaseNode *node);
    void insertPerson(BaseNode *node, int position);
    // The caller owns the returned node; its model is left as it was.
    BaseNode *takePersonAt(int i);
    // Takes every person that gone holds out in one pass, in list order;
    // the caller owns them.
    QVector<BaseNode *> takePersons(const QSet<const BaseNode *> &gone);

    void addDepartment(DepNode *department);
    void insertDepartment(DepNode *department, int position);
    DepNode *takeDepartmentAt(int i);
    // Moves every department of from behind this one's, in order, in one
    // pass: a flat company has a hundred thousand on one level.
    void takeDepartmentsOf(DepNode *from);
    // Detaches the department without deleting it.
    void removeDepartment(DepNode *department);

    // Deletes the child departments (with their subtrees), then the persons.
    void clear();

    // Position of a child in its list, -1 when it is not there. Constant time
    // while the lists are unchanged since the last lookup.
    int indexOfPerson(const BaseNode *node) const;
    int indexOfDepartment(const DepNode *department) const;

private:
    template<typename List>
    static int indexIn(const List &list, const BaseNode *node);
    template<typename List>
    static void renumber(const List &list);

    QVector<BaseNode *> m_persons;
    QVector<DepNode *> m_departments;
    QString m_name;
};

#endif // DEPNODE_H
