#include "orgtablewriter.h"

#include "datamanager.h"
#include "orgdepnode.h"
#include "orgpersonnode.h"
#include "pinyinkeys.h"
#include "Data/Store/userdatabase.h"

#include <QVariant>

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
    for (const DepNode *child : department->departments())
        takeRows(static_cast<const OrgDepNode *>(child));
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
    QElapsedTimer clock;
    clock.start();
    if (!m_started) {
        m_started = true;
        for (const OrgDepNode *department : qAsConst(m_tops))
            takeRows(department);
        m_tops.clear();
        m_users.reserve(m_names.size());
        for (auto it = m_names.cbegin(); it != m_names.cend(); ++it)
            m_users.append({it.key(), it.value()});
        m_names.clear();
        std::sort(m_users.begin(), m_users.end(),
                  [](const QPair<QString, QString> &a, const QPair<QString, QString> &b) { return a.first < b.first; });
        m_nextUser = 0;
        m_transaction = m_directory && m_directory->dbtransaction();
        if (m_replacing) {
            QSqlQuery clear(UserDatabase::connection());
            clear.exec(QStringLiteral("DELETE FROM vel_Org"));
            clear.exec(QStringLiteral("DELETE FROM vel_User_Relation"));
        }
        const QSqlDatabase database = UserDatabase::connection();
        m_insertOrg = QSqlQuery(database);
        m_insertRelation = QSqlQuery(database);
        m_insertUser = QSqlQuery(database);
        m_updateUser = QSqlQuery(database);
        m_insertOrg.prepare(QStringLiteral("INSERT OR IGNORE INTO vel_Org (Org_ID, Name, Parent_ID, Item_Index, "
                                           "Simple_Spell) VALUES (?, ?, ?, ?, ?)"));
        m_insertRelation.prepare(QStringLiteral("INSERT INTO vel_User_Relation (Parent_ID, Child_ID, Item_Index) "
                                                "VALUES (?, ?, ?)"));
        // Only the name and the spellings are the organisation's: a known
        // user keeps the profile columns of his row.
        m_insertUser.prepare(QStringLiteral("INSERT OR IGNORE INTO vel_User (User_ID, Name, Full_Spell, "
                                            "Simple_Spell) VALUES (?, ?, ?, ?)"));
        m_updateUser.prepare(QStringLiteral("UPDATE vel_User SET Name = ?, Full_Spell = ?, Simple_Spell = ? "
                                            "WHERE User_ID = ?"));
    }

    int rows = 0;
    const auto timeUp = [&] { return msecs >= 0 && ++rows % RowsPerCheck == 0 && clock.elapsed() >= msecs; };
    while (m_nextDepartment < m_departments.size()) {
        const DepartmentRow &row = m_departments.at(m_nextDepartment++);
        UserDatabase::bindAndRun(m_insertOrg, {row.id, row.name, row.parentId, row.index, row.initials});
        if (timeUp())
            return false;
    }
    while (m_nextMember < m_members.size()) {
        const MemberRow &row = m_members.at(m_nextMember++);
        UserDatabase::bindAndRun(m_insertRelation, {row.departmentId, row.userId, row.index});
        if (timeUp())
            return false;
    }
    while (m_nextUser < m_users.size()) {
        const QPair<QString, QString> &user = m_users.at(m_nextUser++);
        writeUser(user.first, user.second);
        if (timeUp())
            return false;
    }
    if (!m_ownId.isEmpty()) {
        QSqlQuery insert(UserDatabase::connection());
        insert.prepare(QStringLiteral("INSERT OR IGNORE INTO vel_User (User_ID, Name) VALUES (?, ?)"));
        UserDatabase::bindAndRun(insert, {m_ownId, m_ownName});
    }

    m_done = true;
    m_insertOrg.finish();
    m_insertRelation.finish();
    m_insertUser.finish();
    m_updateUser.finish();
    if (m_transaction) {
        if (m_directory)
            m_directory->dbcommit();
    }
    return true;
}

void OrgTableWriter::writeUser(const QString &id, const QString &name)
{
    auto spelling = m_spellings.find(name);
    if (spelling == m_spellings.end())
        spelling = m_spellings.insert(name, {PinyinKeys::initials(name),
                                             PinyinKeys::spelling(name)});
    const QString &initials = spelling->first;
    const QString &pinyin = spelling->second;
    UserDatabase::bindAndRun(m_insertUser, {id, name, initials, pinyin});
    if (m_insertUser.numRowsAffected() < 1)
        UserDatabase::bindAndRun(m_updateUser, {name, initials, pinyin, id});
}
