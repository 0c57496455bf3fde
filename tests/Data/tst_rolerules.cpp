// Role rules of the login reply: the flag rules with their mask modes, the
// two limits, where rules are read, and what a later login keeps.
#include "support/directoryfixture.h"
#include "Network/fieldbounds.h"

#include <QtTest>

namespace {

using Flags = QVector<bool>;

// Puts the rules inside one group under the root, which is the level the parser reads them at. The
// text goes in as raw XML, so it may hold several rules joined together or none.
QString roleXml(const QString &rules)
{
    return QStringLiteral("<r><g>%1</g></r>").arg(rules);
}

// The three-argument form of arg fills the places in one pass, so a value that itself held %1
// would not be filled again. Nothing is escaped, so the arguments must not contain quotes,
// ampersands or angle brackets.
QString rule(const QString &name, const QString &value, const QString &mode)
{
    return QStringLiteral("<i s1=\"%1\" s2=\"%2\" s3=\"%3\"/>").arg(name, value, mode);
}

// Gathers the four flags into one vector so that a single comparison covers them. Position i
// answers to bit i of the mask: 8 gives {false, false, false, true}.
Flags view(const DataManager *m)
{
    return {m->m_profileView[0], m->m_profileView[1], m->m_profileView[2], m->m_profileView[3]};
}

Flags edit(const DataManager *m)
{
    return {m->m_profileEdit[0], m->m_profileEdit[1], m->m_profileEdit[2], m->m_profileEdit[3]};
}

} // namespace

// Each test makes a fresh manager, feeds it XML through parseRoleaceXml and compares the members
// it leaves behind with the starting values that defaults() pins down. An ignored rule therefore
// shows as an unchanged member. QtTest runs a slot once for each row of the _data slot that shares
// its name.
class TestRoleRules : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void flagRules_data();
    void flagRules();
    void fileSending_data();
    void fileSending();
    void limits_data();
    void limits();
    void onlySecondLevelRulesCount();
    void rulesReadWithinBounds_data();
    void rulesReadWithinBounds();
    void laterLoginKeepsUnnamedRules();
};

// The other tests lean on these values: flags all on, file sending allowed, and both limits at -1,
// one held as text and the other as a number.
void TestRoleRules::defaults()
{
    DirectoryFixture fixture(false);
    const DataManager *m = fixture.manager.get();
    QCOMPARE(view(m), Flags(4, true));
    QCOMPARE(edit(m), Flags(4, true));
    QVERIFY(!m->m_fileSendDisabled);
    QCOMPARE(m->m_attachSizeLimit, QStringLiteral("-1"));
    QCOMPARE(m->m_batchPersonLimit, -1);
}

// Mode 0 takes the mask bit by bit, while mode 1 takes it only when at most one bit is set. A
// refused rule leaves all four flags on, and a rule for one set of flags must not touch the other.
void TestRoleRules::flagRules_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<Flags>("view");
    QTest::addColumn<Flags>("edit");

    const Flags all(4, true);
    const Flags none(4, false);
    // 5 is binary 0101, so bits 0 and 2 stay on and bits 1 and 3 go off.
    QTest::newRow("view 5, any mask") << "profile_view" << "5" << "0" << Flags{true, false, true, false} << all;
    // The same 5 has two bits set, so mode 1 refuses it and the flags keep their defaults.
    QTest::newRow("view 5, single bit") << "profile_view" << "5" << "1" << all << all;
    QTest::newRow("view 8, single bit") << "profile_view" << "8" << "1" << Flags{false, false, false, true} << all;
    QTest::newRow("view 0, single bit") << "profile_view" << "0" << "1" << none << all;
    QTest::newRow("edit 15") << "profile_edit" << "15" << "0" << all << all;
    QTest::newRow("edit 0, single bit") << "profile_edit" << "0" << "1" << all << none;
    QTest::newRow("edit 6") << "profile_edit" << "6" << "0" << all << Flags{false, true, true, false};
    // Empty text counts as mask 0 in an accepted mode, so the view flags go off instead of staying
    // as they were.
    QTest::newRow("empty value and mode") << "profile_view" << "" << "" << none << all;
    QTest::newRow("not a number") << "profile_edit" << "x" << "0" << all << none;
    // Mask 3 would have switched the last two flags off, so unchanged flags show that the mode was
    // refused.
    QTest::newRow("mode 2") << "profile_view" << "3" << "2" << all << all;
    // None of the four low bits is set in 16. Cutting the mask down to them would clear every
    // flag, so the expected result is a refusal of the whole value.
    QTest::newRow("mask 16") << "profile_view" << "16" << "0" << all << all;
    QTest::newRow("mask -1") << "profile_edit" << "-1" << "0" << all << all;
    QTest::newRow("unknown rule") << "profile_hide" << "0" << "0" << all << all;
}

void TestRoleRules::flagRules()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QString, mode);
    QFETCH(Flags, view);
    QFETCH(Flags, edit);

    DirectoryFixture fixture(false);
    DataManager *m = fixture.manager.get();
    m->parseRoleaceXml(roleXml(rule(name, value, mode)));
    // The fetched locals hide the helper functions of the same name, hence the leading colons.
    QCOMPARE(::view(m), view);
    QCOMPARE(::edit(m), edit);
    QVERIFY(!m->m_fileSendDisabled);
}

// Only bit 0 of the mask decides: 3 disables sending and 2 does not. In mode 1 the value 3 has two
// bits and is refused, so sending stays enabled.
void TestRoleRules::fileSending_data()
{
    QTest::addColumn<QString>("rules");
    QTest::addColumn<bool>("disabled");

    QTest::newRow("3, any mask") << rule("msg_ace", "3", "0") << true;
    QTest::newRow("2, any mask") << rule("msg_ace", "2", "0") << false;
    QTest::newRow("3, single bit") << rule("msg_ace", "3", "1") << false;
    QTest::newRow("1, single bit") << rule("msg_ace", "1", "1") << true;
    // The later rule of a name wins when its mode accepts it.
    QTest::newRow("disabled, then enabled") << rule("msg_ace", "1", "0") + rule("msg_ace", "0", "0") << false;
    // Mode 7 is not accepted, so the second rule is dropped and the first one's result stands.
    QTest::newRow("disabled, then refused") << rule("msg_ace", "1", "0") + rule("msg_ace", "0", "7") << true;
}

void TestRoleRules::fileSending()
{
    QFETCH(QString, rules);
    QFETCH(bool, disabled);

    DirectoryFixture fixture(false);
    DataManager *m = fixture.manager.get();
    m->parseRoleaceXml(roleXml(rules));
    QCOMPARE(m->m_fileSendDisabled, disabled);
    QCOMPARE(view(m), Flags(4, true));
}

// The attachment limit is kept as the text received, while the batch limit is turned into a
// number, and text that is not a number gives 0. So "big" survives as it is and "many" becomes 0.
void TestRoleRules::limits_data()
{
    QTest::addColumn<QString>("rules");
    QTest::addColumn<QString>("attachLimit");
    QTest::addColumn<int>("batchLimit");

    QTest::newRow("no limits") << rule("batch_person_limit", "-1", "0") + rule("attach_size_limit", "-1", "0")
                               << "-1" << -1;
    QTest::newRow("limits") << rule("batch_person_limit", "50", "0") + rule("attach_size_limit", "20", "0")
                            << "20" << 50;
    QTest::newRow("empty batch limit") << rule("batch_person_limit", "", "") << "-1" << 0;
    QTest::newRow("text values") << rule("batch_person_limit", "many", "0") + rule("attach_size_limit", "big", "0")
                                 << "big" << 0;
}

void TestRoleRules::limits()
{
    QFETCH(QString, rules);
    QFETCH(QString, attachLimit);
    QFETCH(int, batchLimit);

    DirectoryFixture fixture(false);
    DataManager *m = fixture.manager.get();
    m->parseRoleaceXml(roleXml(rules));
    QCOMPARE(m->m_attachSizeLimit, attachLimit);
    QCOMPARE(m->m_batchPersonLimit, batchLimit);
}

// One manager takes all the documents in turn, so the last check relies on the flags set by the
// second document.
void TestRoleRules::onlySecondLevelRulesCount()
{
    DirectoryFixture fixture(false);
    DataManager *m = fixture.manager.get();
    // Directly under the root, or a level too deep: not rules.
    m->parseRoleaceXml(QStringLiteral("<r>%1<g><h>%2</h></g></r>")
                           .arg(rule("profile_view", "0", "0"), rule("profile_edit", "0", "0")));
    QCOMPARE(view(m), Flags(4, true));
    QCOMPARE(edit(m), Flags(4, true));

    // Any grouping element, text between the rules, several groups.
    m->parseRoleaceXml(QStringLiteral("<root><a>note %1</a><b/><c>%2</c></root>")
                           .arg(rule("profile_view", "1", "0"), rule("batch_person_limit", "9", "0")));
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE(view(m), (Flags{true, false, false, false}));
    QCOMPARE(m->m_batchPersonLimit, 9);

    // Empty or broken documents change nothing.
    m->parseRoleaceXml(QString());
    // The rule is complete but its group and root are never closed. Had it been applied before the
    // error was met, mask 0 would have cleared the first flag too.
    m->parseRoleaceXml(QStringLiteral("<r><g>") + rule("profile_view", "0", "0"));
    QCOMPARE(view(m), (Flags{true, false, false, false}));
}

void TestRoleRules::rulesReadWithinBounds_data()
{
    QTest::addColumn<int>("before");  // unknown rules ahead of the one that counts
    QTest::addColumn<QString>("limit"); // the attachment limit it names
    QTest::addColumn<bool>("applied");

    // Unknown rules count towards the bound as well. With RoleRules - 1 of them ahead, the limit
    // is the last rule read; one more pushes it out.
    QTest::newRow("the last rule read") << FieldBounds::RoleRules - 1 << "20" << true;
    QTest::newRow("one rule past the bound") << FieldBounds::RoleRules << "20" << false;
    QTest::newRow("a value as long as kept") << 0 << QString(FieldBounds::RoleValue, QLatin1Char('9')) << true;
    QTest::newRow("a value longer than kept") << 0 << QString(FieldBounds::RoleValue + 1, QLatin1Char('9')) << false;
}

// A document of thousands of rules reads its first ones only, and a limit's
// text longer than any number is not taken; the rest stays as it was.
void TestRoleRules::rulesReadWithinBounds()
{
    QFETCH(int, before);
    QFETCH(QString, limit);
    QFETCH(bool, applied);

    DirectoryFixture fixture(false);
    DataManager *m = fixture.manager.get();
    // The rules past the bound are said to be left unread.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("more than \\d+ rules")));
    // The trailing rules take every row past the bound, so the warning is due each time; a message
    // announced to ignoreMessage that never comes fails the test. Being unknown, they cannot
    // change the limit.
    m->parseRoleaceXml(roleXml(rule("unknown", "0", "0").repeated(before) + rule("attach_size_limit", limit, "0")
                               + rule("unknown", "0", "0").repeated(3 * FieldBounds::RoleRules)));
    QCOMPARE(m->m_attachSizeLimit, applied ? limit : QStringLiteral("-1"));
}

// The second reply names only the edit rule. Its mask 1 cuts the edit flags to the first, while
// view mask 3, the disabled sending and both limits must survive from the first reply.
void TestRoleRules::laterLoginKeepsUnnamedRules()
{
    DirectoryFixture fixture(false);
    DataManager *m = fixture.manager.get();
    m->parseRoleaceXml(roleXml(rule("profile_view", "3", "0") + rule("msg_ace", "1", "0")
                               + rule("attach_size_limit", "10", "0") + rule("batch_person_limit", "30", "0")));
    m->parseRoleaceXml(roleXml(rule("profile_edit", "1", "1")));
    QCOMPARE(view(m), (Flags{true, true, false, false}));
    QCOMPARE(edit(m), (Flags{true, false, false, false}));
    QVERIFY(m->m_fileSendDisabled);
    QCOMPARE(m->m_attachSizeLimit, QStringLiteral("10"));
    QCOMPARE(m->m_batchPersonLimit, 30);
}

QTEST_GUILESS_MAIN(TestRoleRules)
#include "tst_rolerules.moc"
