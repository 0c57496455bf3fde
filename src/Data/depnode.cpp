#include "depnode.h"
#include <utility>

DepNode::DepNode(const QString &name, BaseModel *model)
    : BaseNode(BaseNode::Department, model)
    , m_name(name)
{
}

DepNode::~DepNode()
{
    // Take each node out before deleting it, so that a record released by a
    // deleted node never sees a half-destroyed list.
    while (!m_persons.isEmpty())
        delete m_persons.takeLast();
    // The subtree goes in the order nested destructors would take, persons
    // before departments, but a department is deleted only once it holds
    // nothing: no destructor runs inside another, whatever the depth.
    QVector<DepNode *> path;
    DepNode *node = this;
    while (node) {
        if (!node->departments().isEmpty()) {
            path.append(node);
            node = node->departments().last();
            while (!node->m_persons.isEmpty())
                delete node->m_persons.takeLast();
            continue;
        }
        if (path.isEmpty())
            break;
        DepNode *parent = path.takeLast();
        delete parent->m_departments.takeLast();
        node = parent;
    }
}

void DepNode::addPerson(BaseNode *node)
{
    node->setParent(this);
    node->setPosition(m_persons.size());
    m_persons.append(node);
}

void DepNode::insertPerson(BaseNode *node, int position)
{
    position = qBound(0, position, m_persons.size());
    node->setParent(this);
    node->setPosition(position);
    m_persons.insert(position, node);
}

BaseNode *DepNode::takePersonAt(int i)
{
    if (i < 0 || i >= m_persons.size())
        return nullptr;
    BaseNode *node = m_persons.takeAt(i);
    node->setParent(nullptr);
    node->setPosition(-1);
    return node;
}

QVector<BaseNode *> DepNode::takePersons(const QSet<const BaseNode *> &gone)
{
    QVector<BaseNode *> taken;
    QVector<BaseNode *> kept;
    kept.reserve(m_persons.size());
    for (BaseNode *node : qAsConst(m_persons)) {
        if (gone.contains(node)) {
            node->setParent(nullptr);
            node->setPosition(-1);
            taken.append(node);
        } else {
            node->setPosition(kept.size());
            kept.append(node);
        }
    }
    m_persons = kept;
    return taken;
}

void DepNode::addDepartment(DepNode *department)
{
    department->setParent(this);
    department->setPosition(m_departments.size());
    m_departments.append(department);
}

void DepNode::insertDepartment(DepNode *department, int position)
{
    position = qBound(0, position, m_departments.size());
    department->setParent(this);
    department->setPosition(position);
    m_departments.insert(position, department);
}

DepNode *DepNode::takeDepartmentAt(int i)
{
    if (i < 0 || i >= m_departments.size())
        return nullptr;
    DepNode *department = m_departments.takeAt(i);
    department->setParent(nullptr);
    department->setPosition(-1);
    return department;
}

void DepNode::takeDepartmentsOf(DepNode *from)
{
    const int first = m_departments.size();
    QVector<DepNode *> moved = std::exchange(from->m_departments, {});
    for (int i = 0; i < moved.size(); ++i) {
        moved.at(i)->setParent(this);
        moved.at(i)->setPosition(first + i);
    }
    if (m_departments.isEmpty())
        m_departments.swap(moved);
    else
        m_departments += moved;
}

void DepNode::removeDepartment(DepNode *department)
{
    department->setParent(nullptr);
    const int i = indexOfDepartment(department);
    if (i >= 0)
        m_departments.removeAt(i);
    department->setPosition(-1);
}

void DepNode::clear()
{
    while (!m_departments.isEmpty())
        delete m_departments.takeLast();
    while (!m_persons.isEmpty())
        delete m_persons.takeLast();
}

int DepNode::indexOfPerson(const BaseNode *node) const
{
    return indexIn(m_persons, node);
}

int DepNode::indexOfDepartment(const DepNode *department) const
{
    return indexIn(m_departments, department);
}

// Inserting and taking leave the positions of later siblings stale; the first
// lookup that meets a stale one renumbers the whole list.
template<typename List>
int DepNode::indexIn(const List &list, const BaseNode *node)
{
    const int cached = node->position();
    if (cached >= 0 && cached < list.size() && list.at(cached) == node)
        return cached;
    // The list changed since the positions were handed out: renumber it once,
    // which makes every later lookup in it constant again.
    renumber(list);
    const int found = node->position();
    if (found >= 0 && found < list.size() && list.at(found) == node)
        return found;
    return -1;
}

template<typename List>
void DepNode::renumber(const List &list)
{
    for (int i = 0; i < list.size(); ++i)
        list.at(i)->setPosition(i);
}
