/*
 * Builds an invented company from a small JSON fixture, then answers lookups and edits on it.
 * fromFixture reads the accounts into a fresh object, and generate adds departments, people,
 * groups, contacts and web apps drawn from a seeded Rng, so the sequence of draws decides the
 * result. People and groups are kept by id beside separate order lists, and membership is recorded
 * both in the department and in the person, so these pairs must change together. Later department
 * edits go through methods that also log a numbered operation, which orgChangesSince replays for a
 * client that is behind; generation bypasses that log.
 */
#include "company.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

// splitmix64: the same company on every machine and every run for a given size.
class Rng
{
public:
    explicit Rng(quint64 seed) : m_state(seed) {}
    quint64 next()
    {
        // The addition is meant to wrap around at 64 bits, which unsigned arithmetic defines. Only
        // this sum is kept as state; the mixing below shapes the returned value.
        quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1. For n of 0 or less it returns 0 without drawing, so the sequence does not
    // move on.
    int below(int n) { return n <= 0 ? 0 : int(next() % quint64(n)); }

private:
    quint64 m_state;
};

struct Syllable
{
    // UTF-8 text, to be read with fromUtf8. The spelling beside it is plain ASCII, and its first
    // letter serves as the initial.
    const char *hanzi;
    const char *pinyin;
};

const Syllable Surnames[] = {
    {"王", "wang"}, {"李", "li"},   {"张", "zhang"}, {"刘", "liu"}, {"陈", "chen"},
    {"杨", "yang"}, {"黄", "huang"}, {"赵", "zhao"}, {"吴", "wu"},   {"周", "zhou"},
    {"徐", "xu"},   {"孙", "sun"},  {"马", "ma"},    {"朱", "zhu"},  {"胡", "hu"},
    {"郭", "guo"},  {"何", "he"},   {"林", "lin"},   {"高", "gao"},  {"罗", "luo"},
};

const Syllable GivenChars[] = {
    {"伟", "wei"},  {"芳", "fang"}, {"娜", "na"},    {"敏", "min"},  {"静", "jing"},
    {"丽", "li"},   {"强", "qiang"}, {"磊", "lei"},  {"军", "jun"},  {"洋", "yang"},
    {"勇", "yong"}, {"艳", "yan"},  {"杰", "jie"},   {"涛", "tao"},  {"明", "ming"},
    {"超", "chao"}, {"秀", "xiu"},  {"霞", "xia"},   {"平", "ping"}, {"刚", "gang"},
    {"晓", "xiao"}, {"雪", "xue"},  {"佳", "jia"},   {"欣", "xin"},  {"宇", "yu"},
    {"浩", "hao"},  {"婷", "ting"}, {"鹏", "peng"},
};

const char *const FirstNames[] = {"Anna", "Ben",   "Clara", "David", "Emma",  "Felix", "Grace",
                                  "Henry", "Iris", "Jonas", "Kate",  "Liam",  "Mia",   "Noah",
                                  "Olivia", "Paul", "Rosa", "Sam",   "Tina",  "Victor"};
const char *const LastNames[] = {"Becker", "Smith", "Garcia", "Rossi", "Dubois",
                                 "Novak",  "Jensen", "Kowalski", "Silva", "Tanaka",
                                 "Kim",    "Nguyen", "Patel",  "Olsen", "Moreau"};

const char *const ChinesePositions[] = {"软件工程师", "高级工程师", "产品经理", "测试工程师",
                                        "项目经理",   "销售代表",   "会计",     "人事专员",
                                        "行政助理",   "部门经理",   "设计师",   "运维工程师"};
const char *const LatinPositions[] = {"Engineer", "Product Manager", "Designer", "Sales Manager",
                                      "Accountant", "Support Specialist", "Team Lead"};

// The length of this table is also the upper limit for the number of top departments.
const char *const Divisions[] = {"研发中心", "市场部",   "销售部", "人力资源部", "财务部",
                                 "行政部",   "客户服务部", "Product", "International Sales",
                                 "法务部",   "采购部",   "质量管理部"};
// Indexed by a count of up to four, without a bounds check, so the table must keep at least four
// entries. ThirdLevel needs at least two for the same reason.
const char *const SubDepartments[] = {"综合组", "一组", "二组", "三组", "项目组", "支持组"};
const char *const ThirdLevel[] = {"A 小组", "B 小组", "C 小组"};

const char *const Signatures[] = {"今天也要加油！", "Busy until Friday", "专注产品体验",
                                  "在路上", "Coffee first."};

const char *const GroupNames[] = {"项目协作群", "新人交流群", "技术分享群", "周末羽毛球",
                                  "Release Train", "读书会", "午餐小分队", "Hackathon"};
const char *const TeamNames[] = {"Alpha", "Beta", "Gamma", "Delta", "Omega"};
const char *const Cards[] = {"老王", "小李", "Boss", "队长", "值班"};

// Taking the array by reference lets the compiler supply the length, so the tables can grow
// without a second number to update. A plain pointer does not compile here.
template <typename T, size_t N>
constexpr int count(const T (&)[N])
{
    return int(N);
}

// "Anna Becker" gives "ab". Skipping empty parts guarantees that each part has a first character,
// even with doubled spaces; a name without spaces gives a single character.
QString initialsOf(const QString &spell)
{
    QString out;
    for (const QString &part : spell.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        out += part.at(0).toLower();
    return out;
}

} // namespace

// Returns the position in the member list, or -1 for somebody who is not in the group.
int Company::Group::memberIndex(const QString &userId) const
{
    for (int i = 0; i < members.size(); ++i) {
        if (members.at(i).userId == userId)
            return i;
    }
    return -1;
}

bool Company::fromFixture(const QString &path, int people, Company *out, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    // Catches text that does not parse as well as valid JSON whose top level is an array.
    if (!doc.isObject()) {
        *error = QStringLiteral("%1 is not a JSON object: %2").arg(path, parseError.errorString());
        return false;
    }
    return fromFixture(doc.object(), people, out, error);
}

bool Company::fromFixture(const QJsonObject &fixture, int people, Company *out, QString *error)
{
    // Everything is built in a local object and copied to out at the very end, so a failure leaves
    // the caller's company untouched.
    Company c;
    c.m_domain = fixture.value(QStringLiteral("domain")).toString();
    c.m_siteId = fixture.value(QStringLiteral("siteId")).toString();
    c.m_companyName = fixture.value(QStringLiteral("companyName")).toString();
    c.m_appId = fixture.value(QStringLiteral("appId")).toString();
    c.m_appSecret = fixture.value(QStringLiteral("appSecret")).toString();
    // A missing key reads as an empty string, so this one test covers absent and empty values. The
    // company name and the app secret may stay empty.
    if (c.m_domain.isEmpty() || c.m_siteId.isEmpty() || c.m_appId.isEmpty()) {
        *error = QStringLiteral("the fixture needs domain, siteId and appId");
        return false;
    }

    static const QRegularExpression idPattern(QStringLiteral("^[A-Z0-9]+$"));
    const QJsonArray accounts = fixture.value(QStringLiteral("accounts")).toArray();
    QSet<QString> names;
    for (const QJsonValue &v : accounts) {
        const QJsonObject o = v.toObject();
        Account a;
        a.account = o.value(QStringLiteral("account")).toString();
        a.password = o.value(QStringLiteral("password")).toString();
        a.userId = o.value(QStringLiteral("userId")).toString();
        // A default passed to toString or toInt is used when the key is missing or has another
        // type. Here the account name stands in for the key.
        a.accountKey = o.value(QStringLiteral("accountKey")).toString(a.account);
        a.cipherType = o.value(QStringLiteral("msgencrypt")).toInt(1);
        a.featureFlags = o.value(QStringLiteral("cflag")).toInt(0);
        a.roleXml = o.value(QStringLiteral("roleacexml")).toString(QStringLiteral(
            "<r><g><i s1=\"profile_view\" s2=\"15\" s3=\"0\"/>"
            "<i s1=\"profile_edit\" s2=\"15\" s3=\"0\"/>"
            "<i s1=\"msg_ace\" s2=\"0\" s3=\"0\"/>"
            "<i s1=\"attach_size_limit\" s2=\"-1\" s3=\"0\"/>"
            "<i s1=\"batch_person_limit\" s2=\"200\" s3=\"0\"/></g></r>"));
        // The first bad entry rejects the whole fixture. An absent userId fails the pattern, since
        // that asks for at least one character.
        if (a.account.isEmpty() || !idPattern.match(a.userId).hasMatch()
            || a.cipherType < 0 || a.cipherType > 2 || names.contains(a.account)) {
            *error = QStringLiteral("bad account entry %1 (account, upper-case userId, "
                                    "msgencrypt 0-2, unique names)")
                         .arg(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
            return false;
        }
        names.insert(a.account);

        Person p;
        p.id = a.userId;
        p.name = o.value(QStringLiteral("name")).toString(a.account);
        // "Anna Becker" becomes "annabecker", the same form that generated Latin names get.
        p.fullSpell = o.value(QStringLiteral("fullSpell")).toString(p.name.toLower().remove(QLatin1Char(' ')));
        p.initials = o.value(QStringLiteral("initials")).toString(initialsOf(p.name));
        p.position = o.value(QStringLiteral("position")).toString();
        p.email = a.account + QLatin1Char('@') + c.m_domain;
        c.m_people.insert(p.id, p);
        c.m_personOrder.append(p.id);
        c.m_accounts.append(a);
    }

    // Must come after the loop: generate reads the accounts, the person order and the domain. The
    // fixed seed makes the result depend only on the fixture and the requested size.
    c.generate(people, 0x5EEDC0DEULL);
    *out = c;
    return true;
}

void Company::generate(int people, quint64 seed)
{
    Rng rng(seed);
    // The fixture's people count towards the total, and there are never fewer people than
    // accounts. Asking for 50 with 3 accounts generates 47 more.
    const int total = std::max(people, m_accounts.size());

    // Departments: divisions at the top, groups below, small teams below those in large companies.
    QStringList places;
    // Each new id also goes into places, the list from which people later draw their departments.
    auto makeDepartment = [&](const QString &parent, const QString &name, int order) {
        const QString id = insertDepartment(parent, name, order);
        places.append(id);
        return id;
    };
    // One division per 40 people within the limits: 20 people give 3, 200 give 5, and 480 or more
    // give all 12.
    const int divisions = qBound(3, total / 40, count(Divisions));
    for (int i = 0; i < divisions; ++i) {
        const QString division = makeDepartment(QString(), QString::fromUtf8(Divisions[i]), (i + 1) * 10);
        // Below 30 people nothing is drawn and only odd divisions get one group, so of three
        // divisions just the second has a child. Larger companies get one to four groups in each.
        const int subs = total < 30 ? i % 2 : 1 + rng.below(4);
        for (int s = 0; s < subs; ++s) {
            const QString sub = makeDepartment(division, QString::fromUtf8(Divisions[i])
                                                             + QString::fromUtf8(SubDepartments[s]),
                                               (s + 1) * 10);
            // Nothing is drawn below 500 people, so crossing that size changes the whole sequence
            // that follows.
            const int thirds = total >= 500 ? rng.below(3) : 0;
            for (int t = 0; t < thirds; ++t)
                makeDepartment(sub, QString::fromUtf8(ThirdLevel[t]), (t + 1) * 10);
        }
    }
    // Hides the method of the same name, which would log a change. The person must be the one
    // stored in m_people, because the department is written into it, and the department must
    // exist, because operator[] would create an empty one.
    auto addMember = [this](const QString &departmentId, Person &p) {
        Department &d = m_departments[departmentId];
        // The order is the list size before the append plus one, so the first member gets 1.
        d.members.append(qMakePair(p.id, d.members.size() + 1));
        p.departments.append(departmentId);
    };

    // The accounts work side by side in the first department that has people.
    const QString home = m_departments.value(m_topDepartments.first()).children.value(0, m_topDepartments.first());
    for (const QString &id : qAsConst(m_personOrder))
        addMember(home, m_people[id]);

    QSet<QString> taken(m_personOrder.cbegin(), m_personOrder.cend());
    int serial = 0;
    for (int i = m_personOrder.size(); i < total; ++i) {
        QString id;
        // Skips ids that the fixture already uses: if an account holds U00001, the first generated
        // person becomes U00002. The serial only grows, so the search never starts over.
        do {
            id = QStringLiteral("U%1").arg(++serial, 5, 10, QLatin1Char('0'));
        } while (taken.contains(id));
        taken.insert(id);

        // Each draw moves the shared sequence on. Adding, removing or reordering one here changes
        // the people after it as well as the groups and contacts.
        Person p;
        p.id = id;
        // Seven of the ten possible values choose a Chinese name, so about 70 percent of the
        // people get one.
        const bool chinese = rng.below(10) < 7;
        if (chinese) {
            const Syllable &sur = Surnames[rng.below(count(Surnames))];
            // One or two given characters follow the surname. With 王, 晓 and 明 the name is 王晓明, the
            // full spelling wangxiaoming and the initials wxm.
            const int givenCount = 1 + rng.below(2);
            p.name = QString::fromUtf8(sur.hanzi);
            p.fullSpell = QString::fromLatin1(sur.pinyin);
            p.initials = QString(QLatin1Char(sur.pinyin[0]));
            for (int g = 0; g < givenCount; ++g) {
                const Syllable &given = GivenChars[rng.below(count(GivenChars))];
                p.name += QString::fromUtf8(given.hanzi);
                p.fullSpell += QString::fromLatin1(given.pinyin);
                p.initials += QLatin1Char(given.pinyin[0]);
            }
            p.position = QString::fromUtf8(ChinesePositions[rng.below(count(ChinesePositions))]);
        } else {
            p.name = QStringLiteral("%1 %2").arg(QLatin1String(FirstNames[rng.below(count(FirstNames))]),
                                                 QString::fromUtf8(LastNames[rng.below(count(LastNames))]));
            p.fullSpell = p.name.toLower().remove(QLatin1Char(' '));
            p.initials = initialsOf(p.name);
            p.position = QString::fromLatin1(LatinPositions[rng.below(count(LatinPositions))]);
        }
        // The range runs from 13000000000 to 18999999999, so the number always has eleven digits.
        // It needs 64 bits, hence next() instead of below().
        p.mobile = QString::number(13000000000ULL + rng.next() % 6000000000ULL);
        p.tel = QStringLiteral("010-%1").arg(60000000 + rng.below(30000000));
        // Repeats after 4000 people: index 0 and index 4000 both give 6000.
        p.shortNumber = QString::number(6000 + i % 4000);
        // The index keeps addresses of generated people apart even when their names are spelled
        // alike.
        p.email = QStringLiteral("%1%2@%3").arg(p.fullSpell).arg(i).arg(m_domain);
        // A letter from A to D, then a hundred from 1 to 12 plus 0 to 29, so the values lie
        // between A-100 and D-1229.
        p.room = QStringLiteral("%1-%2").arg(QChar(QLatin1Char('A').unicode() + rng.below(4)))
                     .arg(100 * (1 + rng.below(12)) + rng.below(30));
        if (i % 4 == 0)
            p.avatarPath = QStringLiteral("/avatar/%1.png").arg(id);
        if (i % 5 == 0)
            p.signature = QString::fromUtf8(Signatures[rng.below(count(Signatures))]);
        // Adds a whole number of days, 0 to 10949, to a fixed start in seconds, then scales to
        // microseconds. The product needs 64 bits, which the LL constant ensures.
        p.birthday = (315532800LL + qint64(rng.below(30 * 365)) * 86400) * 1000000;
        p.sex = rng.below(2);
        // Driven by the index, not by draws: 33 gets both entries, 21 gets the first one with 3 as
        // its second value, and 10 gets none.
        if (i % 3 == 0)
            p.terminals.append({1, i % 7 == 0 ? 3 : 1});
        if (i % 11 == 0)
            p.terminals.append({4, 1});

        // The person has to be stored before addMember runs, which then writes to the stored entry
        // through m_people[id]; the local p does not see the departments.
        m_people.insert(id, p);
        m_personOrder.append(id);
        addMember(places.at(rng.below(places.size())), m_people[id]);
        if (i % 17 == 0 && places.size() > 1) {
            const QString second = places.at(rng.below(places.size()));
            // The second draw can hit the same department again. The person then stays in one, so
            // nobody is listed twice.
            if (!m_people[id].departments.contains(second))
                addMember(second, m_people[id]);
        }
    }
    // Account holders were at the front until now. Groups and contacts pick people by position in
    // this list, so sorting at another point would change whom they pick.
    std::sort(m_personOrder.begin(), m_personOrder.end());

    // Groups, teams and discussions; the accounts meet in several of them.
    const int groups = qBound(4, total / 40, 500);
    for (int g = 0; g < groups; ++g) {
        Group group;
        // In each run of five, indexes 0 to 2 give kind 0, index 3 gives kind 1 and index 4 gives
        // kind 2.
        group.kind = g % 5 == 3 ? 1 : (g % 5 == 4 ? 2 : 0);
        if (group.kind == 0)
            group.name = QStringLiteral("%1 %2").arg(QString::fromUtf8(GroupNames[g % count(GroupNames)])).arg(g + 1);
        else if (group.kind == 1)
            group.name = QStringLiteral("Team %1").arg(QLatin1String(TeamNames[g % count(TeamNames)]));
        else
            group.name = QStringLiteral("讨论组 %1").arg(g + 1);
        group.description = QStringLiteral("%1 的日常沟通").arg(group.name);
        if (g % 2 == 0)
            group.notice = QStringLiteral("本周五下午三点例会，请准时参加。");
        // Creation times lie one day apart, in microseconds, so they rise with the group index.
        group.created = (1577836800LL + qint64(g) * 86400) * 1000000;
        group.number = 100000 + g;

        QStringList memberIds;
        for (int a = 0; a < m_accounts.size(); ++a) {
            // The first account joins groups 0, 1, 2, 4, 6 and so on, the second 0, 1, 3, 6, and
            // any further one 0, 4, 8. All of them meet in group 0.
            const bool joins = a == 0 ? (g % 2 == 0 || g < 3)
                                      : a == 1 ? (g % 3 == 0 || g < 2) : g % 4 == 0;
            if (joins)
                memberIds.append(m_accounts.at(a).userId);
        }
        // Between 3 and 30 members, but no more than there are people. Accounts that joined above
        // count towards it.
        const int wanted = std::min(3 + rng.below(28), m_personOrder.size());
        // A draw may repeat somebody already chosen. The limit of four tries per wanted member
        // ends the loop, at the price of a group that can stay smaller than planned.
        for (int tries = 0; memberIds.size() < wanted && tries < wanted * 4; ++tries) {
            const QString id = m_personOrder.at(rng.below(m_personOrder.size()));
            if (!memberIds.contains(id))
                memberIds.append(id);
        }
        // The owner is not always an account, so that owner-only paths can be tried both ways.
        if (g % 3 == 2 && memberIds.size() > 1)
            memberIds.move(memberIds.size() - 1, 0);
        for (int m = 0; m < memberIds.size(); ++m) {
            GroupMember member;
            member.userId = memberIds.at(m);
            // The owner sits at index 0, so the role goes to the next member, and only in groups
            // of kind 0.
            member.role = group.kind == 0 && m == 1 ? 1 : 0;
            // Members 4, 13 and 22 get a card, taken from entries 4, 3 and 2 of the table.
            if (m % 9 == 4)
                member.card = QString::fromUtf8(Cards[m % count(Cards)]);
            group.members.append(member);
        }
        group.ownerId = memberIds.value(0);
        addGroup(group);
    }

    // Personal contacts of each account.
    for (int a = 0; a < m_accounts.size(); ++a) {
        Account &account = m_accounts[a];
        Category work{newCategoryId(), QStringLiteral("同事"), {}};
        Category friends{newCategoryId(), QStringLiteral("朋友"), {}};
        // Gets no id from newCategoryId, unlike the two above, and is added to the account only if
        // somebody lands in it.
        Category defaults;
        for (const Account &other : qAsConst(m_accounts)) {
            if (other.userId != account.userId)
                work.userIds.append(other.userId);
        }
        // Six draws: the first three go to work, the next two to friends and the last to defaults.
        // Drawing the account's own user or a person already in that category uses up the turn, so
        // the lists can be shorter.
        for (int k = 0; k < 6 && k < m_personOrder.size(); ++k) {
            const QString id = m_personOrder.at(rng.below(m_personOrder.size()));
            if (id == account.userId)
                continue;
            Category &target = k < 3 ? work : (k < 5 ? friends : defaults);
            if (!target.userIds.contains(id))
                target.userIds.append(id);
        }
        if (!defaults.userIds.isEmpty())
            account.categories.append(defaults);
        account.categories.append(work);
        account.categories.append(friends);
    }

    const qint64 appTime = 1704067200LL * 1000000; // 2024-01-01
    // Values are matched to the fields by position, so they must follow the order in which the
    // struct declares them. The bracketed words in the addresses are stored here as plain text.
    m_webApps = {
        {QStringLiteral("公告"), 1,
         QStringLiteral("[webserver]/app/notice.html?ssid=[ssid]&uid=[uid]&token=[token]"), 1,
         QStringLiteral("/static/app/notice_s.png"), 900, 640, QStringLiteral("notice"), appTime},
        {QStringLiteral("审批"), 1,
         QStringLiteral("[webserver]/app/approval.html?ssid=[ssid]&uid=[uid]&token=[token]"), 1,
         QStringLiteral("/static/app/approval_s.png"), 800, 600, QStringLiteral("approval"), appTime},
        {QStringLiteral("Wiki"), 2, QStringLiteral("[webserver]/app/wiki.html?uid=[uid]&token=[token]"),
         0, QStringLiteral("/static/app/wiki_s.png"), 1000, 700, QStringLiteral("wiki"), appTime},
    };
}

// The pointer leads into the company's own container. The caller does not own it and should not
// keep it across changes to the people. An unknown id gives null.
const Company::Person *Company::person(const QString &id) const
{
    const auto it = m_people.constFind(id);
    return it == m_people.constEnd() ? nullptr : &it.value();
}

Company::Person *Company::person(const QString &id)
{
    const auto it = m_people.find(id);
    return it == m_people.end() ? nullptr : &it.value();
}

const Company::Department *Company::department(const QString &id) const
{
    const auto it = m_departments.constFind(id);
    return it == m_departments.constEnd() ? nullptr : &it.value();
}

const Company::Group *Company::group(const QString &id) const
{
    const auto it = m_groups.constFind(id);
    return it == m_groups.constEnd() ? nullptr : &it.value();
}

// The non-const find detaches data shared with a copied company, so writing through the pointer
// changes this company only.
Company::Group *Company::group(const QString &id)
{
    const auto it = m_groups.find(id);
    return it == m_groups.end() ? nullptr : &it.value();
}

// Walks m_groupOrder, so the result lists groups in the order they were added, without a separate
// index by member.
QStringList Company::groupsOf(const QString &userId) const
{
    QStringList out;
    for (const QString &id : m_groupOrder) {
        if (m_groups.value(id).memberIndex(userId) >= 0)
            out.append(id);
    }
    return out;
}

// Overwrites whatever id the caller set with the next number; a counter at 7 gives G0007. The
// returned reference is to the stored group, so later changes must go through it and not through
// the argument.
Company::Group &Company::addGroup(const Group &group)
{
    Group g = group;
    g.id = QStringLiteral("G%1").arg(m_nextGroup++, 4, 10, QLatin1Char('0'));
    m_groupOrder.append(g.id);
    return m_groups.insert(g.id, g).value();
}

void Company::removeGroup(const QString &id)
{
    // Callers pass the group's own id, which goes with the group.
    const QString key = id;
    m_groups.remove(key);
    m_groupOrder.removeAll(key);
}

const Company::Account *Company::account(const QString &name) const
{
    for (const Account &a : m_accounts) {
        if (a.account == name)
            return &a;
    }
    return nullptr;
}

Company::Account *Company::account(const QString &name)
{
    for (Account &a : m_accounts) {
        if (a.account == name)
            return &a;
    }
    return nullptr;
}

// Finds the first account with this user id, and returns null for people who have no account, as
// is the case for generated ones.
Company::Account *Company::accountOfUser(const QString &userId)
{
    for (Account &a : m_accounts) {
        if (a.userId == userId)
            return &a;
    }
    return nullptr;
}

// Searches this account only, so an id from somebody else's account gives null.
Company::Category *Company::category(Account &account, const QString &id)
{
    for (Category &c : account.categories) {
        if (c.id == id)
            return &c;
    }
    return nullptr;
}

// One counter serves all accounts, which keeps category ids distinct across the company.
QString Company::newCategoryId()
{
    return QStringLiteral("C%1").arg(m_nextCategory++, 4, 10, QLatin1Char('0'));
}

namespace {

// The inner text is markup already and is not escaped again. Passing both values in one arg call
// replaces the markers in a single pass, so a percent sign followed by a digit inside a name is
// left alone.
QString element(const QString &operation, const QString &inner)
{
    return QStringLiteral("<%1>%2</%1>").arg(operation, inner);
}

// The leading space lets callers join attributes directly. Escaping keeps a name with quotes or an
// ampersand, such as R&D, from breaking the document.
QString attribute(const QString &name, const QString &value)
{
    return QStringLiteral(" %1=\"%2\"").arg(name, value.toHtmlEscaped());
}

} // namespace

void Company::logOrgChange(const QString &operation)
{
    // Raised before the entry is stored, so each entry carries the revision that a client reaches
    // by applying it.
    ++m_orgRevision;
    m_orgChanges.append(qMakePair(m_orgRevision, operation));
}

// Neither logs nor checks the parent. An unknown parent id would make operator[] create an empty
// department, so callers pass an existing id or an empty one for the top level.
QString Company::insertDepartment(const QString &parentId, const QString &name, int order)
{
    Department d;
    d.id = QStringLiteral("D%1").arg(m_nextDepartment++, 4, 10, QLatin1Char('0'));
    d.parentId = parentId;
    d.name = name;
    d.order = order;
    m_departments.insert(d.id, d);
    if (parentId.isEmpty())
        m_topDepartments.append(d.id);
    else
        m_departments[parentId].children.append(d.id);
    return d.id;
}

QString Company::addDepartment(const QString &parentId, const QString &name, int order)
{
    // An empty parent means a top department and is accepted. An unknown one returns an empty id
    // and leaves the tree and the log unchanged.
    if (!parentId.isEmpty() && !m_departments.contains(parentId))
        return QString();
    const QString id = insertDepartment(parentId, name, order);
    logOrgChange(element(QStringLiteral("ao"),
                         QStringLiteral("<o%1%2%3%4/>")
                             .arg(attribute(QStringLiteral("s1"), parentId),
                                  attribute(QStringLiteral("s2"), id),
                                  attribute(QStringLiteral("s3"), name),
                                  attribute(QStringLiteral("s4"), QString::number(order)))));
    return id;
}

// Sets the name and the order together, so a caller changing only one passes the old value of the
// other. The parent stays the same and is not part of the logged operation.
bool Company::renameDepartment(const QString &id, const QString &name, int order)
{
    const auto it = m_departments.find(id);
    if (it == m_departments.end())
        return false;
    it->name = name;
    it->order = order;
    logOrgChange(element(QStringLiteral("uo"),
                         QStringLiteral("<o%1%2%3/>")
                             .arg(attribute(QStringLiteral("s2"), id),
                                  attribute(QStringLiteral("s3"), name),
                                  attribute(QStringLiteral("s4"), QString::number(order)))));
    return true;
}

void Company::dropDepartment(const QString &id)
{
    // The record leaves the map first, and the local copy keeps its lists of children and members
    // usable while the recursion removes further entries.
    const Department d = m_departments.take(id);
    for (const QString &child : d.children)
        dropDepartment(child);
    for (const auto &member : d.members) {
        // People are not deleted with their department; they only lose its id from their own list
        // and may end up in none.
        if (Person *p = person(member.first))
            p->departments.removeAll(id);
    }
}

bool Company::removeDepartment(const QString &id)
{
    const auto it = m_departments.constFind(id);
    if (it == m_departments.constEnd())
        return false;
    // The link from the parent is cut first, while the entry still exists to tell which parent it
    // has.
    if (it->parentId.isEmpty())
        m_topDepartments.removeAll(id);
    else
        m_departments[it->parentId].children.removeAll(id);
    dropDepartment(id);
    // One operation with the top id stands for the whole subtree; the departments below it get no
    // entries of their own.
    logOrgChange(element(QStringLiteral("do"),
                         QStringLiteral("<o%1/>").arg(attribute(QStringLiteral("s2"), id))));
    return true;
}

bool Company::addMember(const QString &departmentId, const QString &userId, int order)
{
    const auto it = m_departments.find(departmentId);
    Person *p = person(userId);
    // Both lookups are checked before either side is written, so a failure cannot leave a member
    // recorded on one side only.
    if (it == m_departments.end() || !p)
        return false;
    it->members.append(qMakePair(userId, order));
    p->departments.append(departmentId);
    // Uses the same operation name as a new department, here with the person nested inside. s1
    // means the parent id on the outer element and the user id on the inner one.
    logOrgChange(element(QStringLiteral("ao"),
                         QStringLiteral("<o%1%2%3%4><u%5%6%7/></o>")
                             .arg(attribute(QStringLiteral("s1"), it->parentId),
                                  attribute(QStringLiteral("s2"), it->id),
                                  attribute(QStringLiteral("s3"), it->name),
                                  attribute(QStringLiteral("s4"), QString::number(it->order)),
                                  attribute(QStringLiteral("s1"), userId),
                                  attribute(QStringLiteral("s2"), p->name),
                                  attribute(QStringLiteral("s3"), QString::number(order)))));
    return true;
}

bool Company::removeMember(const QString &departmentId, const QString &userId)
{
    const auto it = m_departments.find(departmentId);
    if (it == m_departments.end())
        return false;
    const int before = it->members.size();
    it->members.erase(std::remove_if(it->members.begin(), it->members.end(),
                                     [&](const QPair<QString, int> &m) { return m.first == userId; }),
                      it->members.end());
    // An unchanged size means the person was not a member. Returning here keeps the revision from
    // rising without a real change.
    if (it->members.size() == before)
        return false;
    if (Person *p = person(userId))
        p->departments.removeAll(departmentId);
    logOrgChange(element(QStringLiteral("ro"),
                         QStringLiteral("<o%1><u%2/></o>")
                             .arg(attribute(QStringLiteral("s2"), departmentId),
                                  attribute(QStringLiteral("s1"), userId))));
    return true;
}

bool Company::orgChangesSince(const QString &syncId, QByteArray *document) const
{
    bool ok = false;
    const int revision = syncId.toInt(&ok);
    // Revision 1 is the generated company; every later one is in the log.
    if (!ok || revision < 1 || revision > m_orgRevision)
        return false;
    QString body = QStringLiteral("<r>");
    for (const auto &change : m_orgChanges) {
        // A client at revision 3 of 5 gets entries 4 and 5, oldest first because the log is only
        // appended to. A client that is up to date gets an empty root element and still true.
        if (change.first > revision)
            body += change.second;
    }
    body += QStringLiteral("</r>");
    *document = body.toUtf8();
    return true;
}
