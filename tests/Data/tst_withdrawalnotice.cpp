// The line a withdrawn message leaves shows in the language in use, whatever
// language the client spoke when it stored the line; other texts stay as
// they are.
#include "Data/baserecentnode.h"
#include "Data/withdrawalnotice.h"

#include <QScopeGuard>
#include <QTranslator>
#include <QtTest>

class TestWithdrawalNotice : public QObject
{
    Q_OBJECT

private slots:
    void shownInTheLanguageInUse_data();
    void shownInTheLanguageInUse();
    void conversationListShowsItSo();
};

// Each row gives a stored text and what it must show as without a translator and with the Chinese
// one. Both languages occur as stored text, so recognition may not depend on the translator in
// use: "陈静 撤回了一条消息。" must give "陈静 withdrew a message." while none is installed.
void TestWithdrawalNotice::shownInTheLanguageInUse_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("chinese");
    const QString own = QStringLiteral("You withdrew a message.");
    const QString ownZh = QStringLiteral("你撤回了一条消息。");
    QTest::newRow("own, stored in English") << own << own << ownZh;
    QTest::newRow("own, stored in Chinese") << ownZh << own << ownZh;
    QTest::newRow("list line, English") << "Withdrew a message." << "Withdrew a message." << "撤回了一条消息。";
    QTest::newRow("list line, Chinese") << "撤回了一条消息。" << "Withdrew a message." << "撤回了一条消息。";
    QTest::newRow("a member's, English") << "Anna Becker withdrew a message." << "Anna Becker withdrew a message."
                                         << "Anna Becker 撤回了一条消息。";
    QTest::newRow("a member's, Chinese") << "陈静 撤回了一条消息。" << "陈静 withdrew a message."
                                         << "陈静 撤回了一条消息。";
    // The member's name moves from one wording into the other. A name holding %2 must come through
    // as plain text, not as a place for a later argument.
    QTest::newRow("a name like a placeholder") << "%2 withdrew a message." << "%2 withdrew a message."
                                               << "%2 撤回了一条消息。";
    // Without a name before the space, or without the full stop, the text is no withdrawal line
    // and comes back unchanged in both languages.
    QTest::newRow("no name") << " withdrew a message." << " withdrew a message." << " withdrew a message.";
    QTest::newRow("no full stop") << "You withdrew a message" << "You withdrew a message"
                                  << "You withdrew a message";
    QTest::newRow("a message") << "hello" << "hello" << "hello";
    QTest::newRow("empty") << "" << "" << "";
}

void TestWithdrawalNotice::shownInTheLanguageInUse()
{
    QFETCH(QString, stored);
    QFETCH(QString, english);
    QFETCH(QString, chinese);
    // This has to run before the translator is installed, as the English texts show with none in
    // place.
    QCOMPARE(WithdrawalNotice::shown(stored), english);
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/Velmor5.qm")));
    QCoreApplication::installTranslator(&translator);
    // A failing QCOMPARE returns from the function, so a guard does the removal on each way out.
    // It is declared after the translator and therefore runs while that still exists.
    const auto remove = qScopeGuard([&translator] { QCoreApplication::removeTranslator(&translator); });
    QCOMPARE(WithdrawalNotice::shown(stored), chinese);
}

// A conversation's last line, read back at a start or replaced by a
// withdrawal, in Chinese.
void TestWithdrawalNotice::conversationListShowsItSo()
{
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/Velmor5.qm")));
    QCoreApplication::installTranslator(&translator);
    const auto remove = qScopeGuard([&translator] { QCoreApplication::removeTranslator(&translator); });
    // The node converts the text both when it is built and in setLastText(), so lastText holds the
    // shown form and not the stored one.
    BaseRecentNode stored(QString(), QStringLiteral("You withdrew a message."), QDateTime::currentDateTime());
    QCOMPARE(stored.lastText, QStringLiteral("你撤回了一条消息。"));
    stored.setLastText(QStringLiteral("Withdrew a message."));
    QCOMPARE(stored.lastText, QStringLiteral("撤回了一条消息。"));
}

QTEST_GUILESS_MAIN(TestWithdrawalNotice)
#include "tst_withdrawalnotice.moc"
