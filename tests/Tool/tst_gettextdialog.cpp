// The name dialog: OK only for a new, non-blank name, Return only where OK
// would take it, the field's text as typed, the 20-character field.

#include "Tool/gettextdialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// One body, rules(), runs for each row of rules_data() on a fresh dialog: show it, perhaps type,
// look at OK, perform one action, then compare the outcome and the text.
class TestGetTextDialog : public QObject
{
    Q_OBJECT

private slots:
    void rules_data();
    void rules();
};

void TestGetTextDialog::rules_data()
{
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<bool>("typing");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("action"); // "ok", "return", "escape", "close" or ""
    QTest::addColumn<bool>("okEnabled");
    QTest::addColumn<int>("result"); // -1: still open
    QTest::addColumn<QString>("text");

    const QStringList team{"Team"};
    // These are 25 letters, a to y, so left(20) ends at t and five letters have to be dropped.
    const QString abc = QStringLiteral("abcdefghijklmnopqrstuvwxy");
    QTest::newRow("initial text cut at 20") << abc << QStringList() << false << "" << "" << false << -1 << abc.left(20);
    QTest::newRow("typing past 20 refused") << "" << QStringList() << true << abc << "" << true << -1 << abc.left(20);
    QTest::newRow("blanks: OK off, Return does nothing")
        << "" << team << true << "   " << "return" << false << -1 << "   ";
    QTest::newRow("taken") << "" << team << true << "Team" << "" << false << -1 << "Team";
    // The comparison with the taken names ignores blanks around the name, while text() still hands
    // back "  Team " with all of them.
    QTest::newRow("taken with blanks around") << "" << team << true << "  Team " << "" << false << -1 << "  Team ";
    QTest::newRow("other letter case") << "" << team << true << "team" << "" << true << -1 << "team";
    // A taken name counts as a whole: "Team  B" starts with "Team" but is a different name, so OK
    // comes on.
    QTest::newRow("a further word") << "" << team << true << "Team  B" << "" << true << -1 << "Team  B";
    QTest::newRow("OK keeps the blanks") << "" << team << true << " New " << "ok" << true << 1 << " New ";
    // OK stays off until the text is edited, but Return judges the text itself. An untouched
    // "Valid" is therefore accepted with result 1 even though the button is disabled.
    QTest::newRow("valid initial: OK off, Return takes it")
        << "Valid" << team << false << "" << "return" << false << 1 << "Valid";
    QTest::newRow("taken initial: Return refuses it")
        << "Team" << team << false << "" << "return" << false << -1 << "Team";
    QTest::newRow("taken typed: Return refuses it") << "" << team << true << "Team" << "return" << false << -1 << "Team";
    // The results are QDialog's own codes: 0 is Rejected, 1 is Accepted.
    QTest::newRow("escape rejects") << "Valid" << team << false << "" << "escape" << false << 0 << "Valid";
    QTest::newRow("closing rejects") << "" << team << true << "New" << "close" << true << 0 << "New";
    QTest::newRow("no taken names") << "" << QStringList() << true << "x" << "return" << true << 1 << "x";
}

void TestGetTextDialog::rules()
{
    QFETCH(QString, initial);
    QFETCH(QStringList, taken);
    QFETCH(bool, typing);
    QFETCH(QString, typed);
    QFETCH(QString, action);
    QFETCH(bool, okEnabled);
    QFETCH(int, result);
    QFETCH(QString, text);

    GetTextDialog dialog(QStringLiteral("Rename"), taken, initial);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Rename"));
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.show();
    // The window must be active before focus can be checked.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QLineEdit *edit = dialog.nameEdit();
    QVERIFY(edit->hasFocus());
    // The offered text is selected, so typing replaces it.
    QCOMPARE(edit->selectedText(), edit->text());
    // Rows without typing leave the initial text untouched; clearing the field would already count
    // as an edit and could change the state of OK.
    if (typing) {
        edit->clear();
        QTest::keyClicks(edit, typed);
    }
    // OK is read before the action, since the action may close the dialog.
    QCOMPARE(dialog.okButton()->isEnabled(), okEnabled);

    if (action == QLatin1String("ok"))
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    else if (action == QLatin1String("return"))
        QTest::keyClick(edit, Qt::Key_Return);
    else if (action == QLatin1String("escape"))
        QTest::keyClick(edit, Qt::Key_Escape);
    else if (action == QLatin1String("close"))
        dialog.close();

    // A dialog that stays open must not have emitted finished at all; one that closed must have
    // emitted it exactly once.
    QCOMPARE(finished.count(), result < 0 ? 0 : 1);
    if (result >= 0)
        QCOMPARE(finished.first().first().toInt(), result);
    QCOMPARE(dialog.text(), text);
}

QTEST_MAIN(TestGetTextDialog)
#include "tst_gettextdialog.moc"
