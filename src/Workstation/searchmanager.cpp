/*
 * Runs the searches over people, departments and groups and puts the hits as new nodes straight
 * under one category node. The two searches for people share the caller's foundIds: each skips the
 * ids in it and appends its own hits, so a person found by one is not added again by the other.
 */
#include "searchmanager.h"

#include "Data/searchdepnode.h"
#include "Data/datamanager.h"
#include "Data/groupdata.h"
#include "Data/groupnode.h"
#include "Data/groupregistry.h"
#include "Data/orgdepnode.h"
#include "Data/personnode.h"
#include "Data/personsearchindex.h"
#include "Data/basemodel.h"

#include <QVariant>

namespace {

bool matches(const QString &text, const QString &a, const QString &b, const QString &c)
{
    // An empty text is contained in every string, so it matches everything.
    return a.contains(text, Qt::CaseInsensitive) || b.contains(text, Qt::CaseInsensitive)
        || c.contains(text, Qt::CaseInsensitive);
}

} // namespace

void SearchManager::searchOrgPerson(const QString &text, DepNode *category, QStringList &foundIds)
{
    DataManager *directory = category->model() ? category->model()->directory() : nullptr;
    // The limit applies before known ids are dropped: if 100 ids come back and 30 are in foundIds
    // already, 70 nodes are added.
    const QStringList ids = directory ? directory->personSearch()->search(text, MaxPersons) : QStringList();
    QStringList fresh;
    for (const QString &id : ids) {
        if (foundIds.contains(id))
            continue;
        fresh.append(id);
        foundIds.append(id);
    }
    // The records not shown elsewhere are read with a few statements, not one each.
    for (PersonNode *node : PersonNode::createMany(fresh, category->model()))
        category->addPerson(node);
}

void SearchManager::searchDep(const QString &text, OrgDepNode *department, DepNode *category)
{
    if (!department)
        return;
    for (DepNode *node : department->departments()) {
        auto *child = static_cast<OrgDepNode *>(node);
        if (matches(text, child->name(), child->initials(), child->fullSpell()))
            category->addDepartment(new search_DepNode(child->name(), child->departmentId(), category->model()));
        // Goes down whether or not the child matched, so a hit below a department that does not
        // match is still found.
        searchDep(text, child, category);
    }
}

void SearchManager::searchGroup(GroupRegistry &groups, const QString &text, DepNode *category)
{
    const QMap<QString, GroupData *> &registry = groups.groupRegistry();
    for (auto it = registry.cbegin(); it != registry.cend(); ++it) {
        const GroupData *group = it.value();
        // The registry may hold null entries.
        if (!group || !matches(text, group->name(), group->simpleSpell(), group->fullSpell()))
            continue;
        category->addPerson(new GroupNode(group->kind(), group->name(), group->id(), category->model(), &groups));
    }
}

void SearchManager::searchPerson(const QString &text, DepNode *department, DepNode *category,
                                 QStringList &foundIds)
{
    if (!department)
        return;
    for (BaseNode *node : department->persons()) {
        // The cast below is valid for person nodes alone.
        if (node->nodeType() != BaseNode::Person)
            continue;
        const auto *person = static_cast<PersonNode *>(node);
        if (foundIds.contains(person->id())
            || !matches(text, person->name(), person->personData()->fullSpell(), person->note()))
            continue;
        // A second node for the same id, as the department's own node stays in its place.
        category->addPerson(new PersonNode(person->id(), category->model()));
        foundIds.append(person->id());
    }
}
