// Full organisation synchronisation at company scale: the test server's
// company grown to 20,000 people in 2,000 departments (--small: 2,000 in
// 200), its full 815 document applied to an empty per-user database (parse,
// tables, tree, log), against the baseline of inserting the same rows with
// prepared statements in one transaction. Goal: at most 3x the baseline.
// Usage: bench_orgsync [--small | --people N --departments N]
#include "benchcompany.h"

#include "Data/organizationmanager.h"
#include "Data/orgdepnode.h"
#include "Tool/chineseletterhelper.h"
#include "Data/Store/userdatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

namespace {

constexpr int Rounds = 3;

struct Rows
{
    QVector<QVariantList> departments; // Org_ID, Name, Parent_ID, Item_Index, Simple_Spell
    QVector<QVariantList> memberships; // Parent_ID, Child_ID, Item_Index
    QVector<QVariantList> users;       // User_ID, Name, Full_Spell, Simple_Spell
};

// The rows a full synchronisation writes, computed before the clock runs.
Rows rowsOf(const Company &company)
{
    Rows rows;
    QMap<QString, QString> names;
    std::function<void(const QString &)> add = [&](const QString &id) {
        const Company::Department *d = company.department(id);
        rows.departments.append({d->id, d->name, d->parentId, d->order, ChineseLetterHelper::ToChineseSpell(d->name)});
        for (const auto &member : d->members) {
            rows.memberships.append({d->id, member.first, member.second});
            names.insert(member.first, company.person(member.first)->name);
        }
        for (const QString &child : d->children)
            add(child);
    };
    for (const QString &id : company.topDepartments())
        add(id);
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        rows.users.append({it.key(), it.value(), ChineseLetterHelper::ToChineseSpell(it.value()),
                           ChineseLetterHelper::GetPinyins(it.value())});
    return rows;
}

void insertAll(const char *statement, const QVector<QVariantList> &rows)
{
    QSqlQuery query(UserDatabase::connection());
    query.prepare(QLatin1String(statement));
    for (const QVariantList &row : rows) {
        for (int i = 0; i < row.size(); ++i)
            query.bindValue(i, row.at(i));
        query.exec();
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const BenchSize size = benchSize(argc, argv);
    Company company;
    if (!benchCompany(size, &company))
        return 1;
    const QByteArray document = CompanyDocuments::organisation(company);
    const Rows rows = rowsOf(company);
    report("people", company.personCount(), "count");
    report("departments", company.departmentCount(), "count");
    report("memberships", rows.memberships.size(), "count");
    report("document", document.size() / 1024.0, "KiB");
    int failures = 0;

    QVector<double> full;
    QVector<double> again;
    for (int round = 0; round < Rounds; ++round) {
        BenchDirectory directory;
        OrganizationManager *org = directory.manager->organizationManager();
        QElapsedTimer timer;
        timer.start();
        const bool applied = org->populate(document, 1);
        full.append(timer.nsecsElapsed() / 1e6);
        if (!applied || org->root()->memberCount() != rows.memberships.size()
            || org->departmentMap().size() != company.departmentCount()) {
            std::fprintf(stderr, "inconsistent: %d members, %d departments\n", org->root()->memberCount(),
                         int(org->departmentMap().size()));
            ++failures;
        }
        // The same document once more, over the filled tables and tree.
        timer.restart();
        org->populate(document, 1);
        again.append(timer.nsecsElapsed() / 1e6);
        if (org->root()->memberCount() != rows.memberships.size())
            ++failures;
    }

    QVector<double> baseline;
    for (int round = 0; round < Rounds; ++round) {
        BenchDirectory directory;
        QElapsedTimer timer;
        timer.start();
        QSqlDatabase database = UserDatabase::connection();
        database.transaction();
        insertAll("INSERT INTO vel_Org (Org_ID, Name, Parent_ID, Item_Index, Simple_Spell) VALUES (?, ?, ?, ?, ?)",
                  rows.departments);
        insertAll("INSERT INTO vel_User_Relation (Parent_ID, Child_ID, Item_Index) VALUES (?, ?, ?)", rows.memberships);
        insertAll("INSERT INTO vel_User (User_ID, Name, Full_Spell, Simple_Spell) VALUES (?, ?, ?, ?)", rows.users);
        database.commit();
        baseline.append(timer.nsecsElapsed() / 1e6);
    }

    const double sync = median(full);
    const double base = median(baseline);
    report("orgsync_full", sync, "ms");
    report("orgsync_full_again", median(again), "ms");
    report("orgsync_baseline_inserts", base, "ms");
    report("orgsync_ratio", base > 0 ? sync / base : 0, "x (goal <= 3)");
    return failures ? 1 : 0;
}
