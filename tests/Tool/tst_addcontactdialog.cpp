// The add-contact dialog of a client logged in to the test server: the
// preselected category, the 50-character request text, and a combo that
// follows categories created, renamed and deleted while it is open.

#include "Data/contactsdep.h"
#include "Data/persondata.h"
#include "Network/commonsocket.h"
#include "Network/loginvalues.h"
#include "Tool/addcontactdialog.h"
#include "Tool/gettextdialog.h"
#include "support/appsession.h"
#include "support/apptestmain.h"

#include <QComboBox>
#include <QPushButton>
#include <QTextEdit>

namespace {

const QString Anna = QStringLiteral("U00002");

// Item texts in combo order, so comparing the lists checks order and count as well as names.
QStringList comboTexts(const QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

} // namespace

// The test functions share one login and one set of categories on the server, so a test that
// changes them has to put them back, as the last one does by deleting what it created.
class TestAddContactDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void preselection_data();
    void preselection();
    void requestTextLimit_data();
    void requestTextLimit();
    void hiddenTextKeepsTheGreeting();
    void categoriesChangedElsewhere();

private:
    ContactsManager *contacts() const { return AppSession::directory()->contactsManager(); }

    AppSession m_session;
};

void TestAddContactDialog::initTestCase()
{
    QVERIFY(m_session.login());
    // Preselection takes the id at index 1, which needs two categories. A failure here stops the
    // run before that list is read.
    QVERIFY(contacts()->categoryMap().size() >= 2);
}

void TestAddContactDialog::preselection_data()
{
    QTest::addColumn<QString>("which"); // of the categories: "second", "unknown" or "none"
    QTest::newRow("known category") << "second";
    QTest::newRow("unknown category") << "unknown";
    QTest::newRow("no category") << "none";
}

// An unknown id and an empty one have to fall back to the first category. A dialog that ignored
// its argument would pass those two rows and fail on "second".
void TestAddContactDialog::preselection()
{
    QFETCH(QString, which);
    const QStringList ids = contacts()->categoryMap().keys();
    const QString preselected = which == QLatin1String("second") ? ids.at(1)
        : which == QLatin1String("unknown")                      ? QStringLiteral("C-nowhere")
                                                                 : QString();
    DataManager &data = *AppSession::directory();
    AddContactDialog dialog(Anna, preselected, true, data, *contacts(), *data.socket(), *data.loginValues());
    // In id order, the default category (empty id) first.
    QStringList names;
    for (const QString &id : ids)
        names << contacts()->categoryMap().value(id)->name();
    QCOMPARE(comboTexts(dialog.categoryCombo()), names);
    QCOMPARE(dialog.getGroupId(), which == QLatin1String("second") ? ids.at(1) : ids.at(0));
}

void TestAddContactDialog::requestTextLimit_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("cursorAfter");
    const QString fifty(50, QLatin1Char('a'));
    // Different letters on each side of the cursor show whether the text behind it survives.
    const QString fortyFive = QString(20, QLatin1Char('a')) + QString(25, QLatin1Char('b'));
    QTest::newRow("51st character at the end") << fifty << 50 << "z" << fifty << 50;
    // 45 characters leave room for 5, so only "01234" goes in and the cursor moves from 20 to 25.
    // The b's behind it stay whole.
    QTest::newRow("10 pasted into the middle of 45")
        << fortyFive << 20 << "0123456789" << QString(20, QLatin1Char('a')) + "01234" + QString(25, QLatin1Char('b'))
        << 25;
    // No room at all: the new text is dropped instead of pushing the last characters out, and the
    // cursor stays at 0.
    QTest::newRow("pasted at the start") << fifty << 0 << "xyz" << fifty << 0;
    QTest::newRow("within the limit") << "short" << 5 << "er" << "shorter" << 7;
}

void TestAddContactDialog::requestTextLimit()
{
    QFETCH(QString, before);
    QFETCH(int, cursor);
    QFETCH(QString, typed);
    QFETCH(QString, after);
    QFETCH(int, cursorAfter);
    DataManager &data = *AppSession::directory();
    AddContactDialog dialog(Anna, QString(), true, data, *contacts(), *data.socket(), *data.loginValues());
    QTextEdit *edit = dialog.requestEdit();
    edit->setPlainText(before);
    QTextCursor at = edit->textCursor();
    // textCursor() returned a copy, so the move takes effect only through setTextCursor().
    at.setPosition(cursor);
    edit->setTextCursor(at);
    edit->insertPlainText(typed);
    QCOMPARE(dialog.getText(), after);
    QCOMPARE(edit->textCursor().position(), cursorAfter);
}

void TestAddContactDialog::hiddenTextKeepsTheGreeting()
{
    DataManager &data = *AppSession::directory();
    AddContactDialog dialog(Anna, QString(), false, data, *contacts(), *data.socket(), *data.loginValues());
    // The dialog is never shown, so isVisible() would be false in either mode; isHidden() tells
    // that the edit itself was hidden.
    QVERIFY(dialog.requestEdit()->isHidden());
    QCOMPARE(dialog.getText(), QStringLiteral("I'm %1").arg(AppSession::app()->loginValues().displayName));
    QCOMPARE(dialog.userName(), AppSession::directory()->getPersonData(Anna)->name());
    QVERIFY(!dialog.userName().isEmpty());
}

void TestAddContactDialog::categoriesChangedElsewhere()
{
    DataManager &data = *AppSession::directory();
    AddContactDialog dialog(Anna, QString(), true, data, *contacts(), *data.socket(), *data.loginValues());
    QComboBox *combo = dialog.categoryCombo();
    const QStringList before = comboTexts(combo);
    QPushButton *create = nullptr;
    for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
        if (button->text() == QLatin1String("Create a category"))
            create = button;
    }
    QVERIFY(create);

    // A taken name cannot be confirmed; a new one goes to the server.
    QStringList taken;
    // Starts as true so that the check below also fails if the handler never ran.
    bool takenAcceptable = true;
    GetTextDialog::setAnswerHandler([&](GetTextDialog *names) {
        taken = names->takenNames();
        // A name already in use is tried first; the last text set, "Partners", is the one
        // confirmed.
        names->setText(before.last());
        takenAcceptable = names->isAcceptable();
        names->setText(QStringLiteral("Partners"));
        return int(QDialog::Accepted);
    });
    // The handler holds references to locals of this test. Declared after them, the guard is
    // destroyed first, and it also runs when a failed check returns early.
    auto restore = qScopeGuard([] { GetTextDialog::setAnswerHandler(nullptr); });
    // Done before the click, so that the packet awaited below is the one the click causes.
    m_session.skipPackets(Command::CategoryCreate);
    QTest::mouseClick(create, Qt::LeftButton);
    QVERIFY(m_session.nextPacket(Command::CategoryCreate));
    QVERIFY(!takenAcceptable);
    QCOMPARE(taken, before);
    // Only the server's answer adds it, at the end and chosen.
    QTRY_COMPARE(comboTexts(combo), before + QStringList{"Partners"});
    QCOMPARE(combo->currentIndex(), combo->count() - 1);
    // Read while the new entry is the current one, so this is the id of "Partners".
    const QString partners = dialog.getGroupId();
    QVERIFY(contacts()->categoryMap().contains(partners));

    // Renamed and deleted from the contacts tab meanwhile.
    AppSession::app()->socket()->addRenameGroupPacket(partners, QStringLiteral("Suppliers"));
    // The new name stands where the old one stood, with no second entry left behind.
    QTRY_COMPARE(comboTexts(combo), before + QStringList{"Suppliers"});
    AppSession::app()->socket()->addDeleteGroupPacket(partners);
    QTRY_COMPARE(comboTexts(combo), before);
    // Equal names alone would not show that the id is gone too; findData() gives -1 when no item
    // carries it.
    QCOMPARE(combo->findData(partners), -1);
}

VEL_APP_TEST_MAIN(TestAddContactDialog)
#include "tst_addcontactdialog.moc"
