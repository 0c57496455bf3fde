#include "orgtablewriter.h"

#include "datamanager.h"
#include "orgdepnode.h"
#include "orgpersonnode.h"
#include "pinyinkeys.h"

#include <algorithm>

namespace {

// Rows between two looks at the clock.
constexpr int RowsPerCheck = 32;

} // namespace

OrgTableWriter::OrgTableWriter(DataManager *directory)
    : m_directory(directory)
{
}

OrgTableWriter::~OrgTableWriter()
{
    // Its transaction is closed either way; the loader writes everything
    // before the database goes, so this is a database that went first.
    if (m_transaction && !m_done) {
        if (m_directory)
            m_directory->dbcommit();
    }
}

void OrgTableWriter::addDepartment(const OrgDepNode *department)
{
    m_tops.append(department);
}

void OrgTableWriter::addDepartments(const QVector<DepNode *> &departments)
{
    // A level of a hundred thousand, taken in one allocation.
    m_tops.reserve(m_tops.size() + departments.size());
    for (DepNode *department : departments)
        m_tops.append(static_cast<const OrgDepNode *>(department));
}

void OrgTableWriter::takeRows(const OrgDepNode *department)
{
    const auto *parent = dynamic_cast<const OrgDepNode *>(department->parent());
    m_departments.append({department->departmentId(), department->name(),
                          parent ? parent->departmentId() : QString(), department->orderIndex(),
                          department->initials()});
    for (const BaseNode *node : department->persons()) {
        const auto *member = static_cast<const OrgPersonNode *>(node);
        m_members.append({department->departmentId(), member->id(), member->orderIndex()});
    }
    for (const auto &entry : department->pendingMembers())
        m_members.append({department->departmentId(), entry.first, entry.second});
    // Depth first, as the stack is taken from its end.
    const QVector<DepNode *> &children = department->departments();
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        m_toTake.append(static_cast<const OrgDepNode *>(*it));
}

void OrgTableWriter::addUsers(const QHash<QString, QString> &names, const QString &ownId, const QString &ownName)
{
    m_names = names;
    if (!ownId.isEmpty() && !names.contains(ownId)) {
        m_ownId = ownId;
        m_ownName = ownName;
    }
}

bool OrgTableWriter::write(int msecs)
{
    if (m_done)
        return true;
    // The directory's file went with it: there is nothing left to write to.
    if (!m_directory) {
        m_done = true;
        return true;
    }
    QElapsedTimer clock;
    clock.start();
    if (!m_started) {
        m_started = true;
        for (auto it = m_tops.crbegin(); it != m_tops.crend(); ++it)
            m_toTake.append(*it);
        m_tops.clear();
        m_users.reserve(m_names.size());
        for (auto it = m_names.cbegin(); it != m_names.cend(); ++it)
            m_users.append({it.key(), it.value()});
        m_names.clear();
        std::sort(m_users.begin(), m_users.end(),
                  [](const QPair<QString, QString> &a, const QPair<QString, QString> &b) { return a.first < b.first; });
        m_nextUser = 0;
        m_transaction = m_directory->dbtransaction();
        if (m_replacing)
            organizationStore().clear();
    }

    int rows = 0;
    const auto timeUp = [&] { return msecs >= 0 && ++rows % RowsPerCheck == 0 && clock.elapsed() >= msecs; };
    // The rows are taken a slice at a time too: spelling a hundred thousand
    // departments' initials is a long turn of its own.
    while (!m_toTake.isEmpty()) {
        takeRows(m_toTake.takeLast());
        if (timeUp())
            return false;
    }
    OrganizationStore tables = organizationStore();
    while (m_nextDepartment < m_departments.size()) {
        tables.addDepartmentUnlessKnown(m_departments.at(m_nextDepartment++));
        if (timeUp())
            return false;
    }
    while (m_nextMember < m_members.size()) {
        tables.addMember(m_members.at(m_nextMember++));
        if (timeUp())
            return false;
    }
    const PersonRowStore users = personRowStore();
    while (m_nextUser < m_users.size()) {
        const QPair<QString, QString> &user = m_users.at(m_nextUser++);
        writeUser(users, user.first, user.second);
        if (timeUp())
            return false;
    }
    if (!m_ownId.isEmpty())
        users.addName(m_ownId, m_ownName);

    m_done = true;
    if (m_transaction)
        m_directory->dbcommit();
    return true;
}

void OrgTableWriter::writeUser(const PersonRowStore &users, const QString &id, const QString &name)
{
    auto spelling = m_spellings.find(name);
    if (spelling == m_spellings.end())
        spelling = m_spellings.insert(name, {PinyinKeys::initials(name),
                                             PinyinKeys::spelling(name)});
    // Only the name and the spellings are the organisation's: a known user
    // keeps the profile columns of his row.
    users.setNamed(id, name, spelling->first, spelling->second);
}

OrganizationStore OrgTableWriter::organizationStore() const
{
    return OrganizationStore(*m_directory->userDatabase());
}

PersonRowStore OrgTableWriter::personRowStore() const
{
    return PersonRowStore(*m_directory->userDatabase());
}
