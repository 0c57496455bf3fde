// The group notice box and name field: the length rule where characters are
// entered, Save and Cancel with their signal, the read height of a text
// (also before the box has a width), updates held back during an edit, the
// name field's edit mode, and a screen reader asking past a cut text's end.

#include "Tool/groupnamelineedit.h"
#include "Tool/groupnoticeedit.h"
#include "Tool/plaineditaccessible.h"
#include "support/loggedwarnings.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

// Most tests take a fresh box through the same path: restore() puts the notice in,
// setEditAble(true) starts the edit, and saveEdit() or cancelEdit() ends it, by a button or by a
// direct call.
class TestGroupNoticeEdit : public QObject
{
    Q_OBJECT

private slots:
    // No application object here to install it at start.
    void initTestCase() { QAccessible::installFactory(PlainEditAccessible::factory); }
    void lengthRule_data();
    void lengthRule();
    void saveAndCancel_data();
    void saveAndCancel();
    void heights_data();
    void heights();
    void followsItsWidth();
    void updateDuringEditWaits_data();
    void updateDuringEditWaits();
    void nameField();
    void tabMovesOnToSave();
    void readerAfterCut_data();
    void readerAfterCut();
};

void TestGroupNoticeEdit::lengthRule_data()
{
    QTest::addColumn<int>("present");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("expected"); // "*": the present text of '.'
    QTest::addColumn<int>("cursorAfter");

    const QString dots98(98, QLatin1Char('.'));
    // With 98 characters present and a limit of 100, two of the five fit. "AB" goes in at 40, the
    // rest is cut from the entered text and not from the end of the notice, and the cursor stops
    // at 42.
    QTest::newRow("paste in the middle keeps what fits")
        << 98 << 40 << "ABCDE" << dots98.left(40) + "AB" + dots98.mid(40) << 42;
    QTest::newRow("typing at the limit has no effect") << 100 << 100 << "x" << QString(100, '.') << 100;
    // The cursor must stay at 0. Cutting the overflow from the end of the notice would keep the
    // length right but lose an old character and leave the "x" in front.
    QTest::newRow("typing at the start at the limit") << 100 << 0 << "x" << QString(100, '.') << 0;
    QTest::newRow("room left") << 10 << 10 << "xy" << QString(10, '.') + "xy" << 12;
}

void TestGroupNoticeEdit::lengthRule()
{
    QFETCH(int, present);
    QFETCH(int, cursor);
    QFETCH(QString, entered);
    QFETCH(QString, expected);
    QFETCH(int, cursorAfter);

    GroupNoticeEdit box;
    box.setMaxLength(100);
    box.setPlainText(QString(present, QLatin1Char('.')));
    // Starting the edit selects the whole text, so the cursor is placed afterwards. Without that
    // step the insertion would replace the present text instead of adding to it.
    box.setEditAble(true);
    QTextCursor at = box.textCursor();
    at.setPosition(cursor);
    box.setTextCursor(at);
    box.insertPlainText(entered);
    QCOMPARE(box.toPlainText(), expected);
    QCOMPARE(box.textCursor().position(), cursorAfter);
}

void TestGroupNoticeEdit::saveAndCancel_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<bool>("change");
    QTest::addColumn<QString>("shown");

    QTest::newRow("save unchanged") << true << false << "Old";
    QTest::newRow("save changed") << true << true << "New";
    QTest::newRow("cancel restores") << false << true << "Old";
}

// Covers a whole edit from start to end, then checks that the box is back in its read state:
// read-only, fitted height, buttons gone.
void TestGroupNoticeEdit::saveAndCancel()
{
    QFETCH(bool, save);
    QFETCH(bool, change);
    QFETCH(QString, shown);

    GroupNoticeEdit box;
    box.resize(300, 40);
    box.restore(QStringLiteral("Old"));
    QSignalSpy changed(&box, &GroupNoticeEdit::noticeChanged);
    // Outside the edit mode neither button's slot does anything.
    box.saveEdit();
    box.cancelEdit();
    QCOMPARE(changed.count(), 0);

    box.setEditAble(true);
    QVERIFY(box.isEditing());
    QVERIFY(!box.isReadOnly());
    QCOMPARE(box.height(), GroupNoticeEdit::EditHeight);
    QCOMPARE(box.textCursor().selectedText(), QStringLiteral("Old"));
    // Held as QPointer because ending the edit deletes both buttons; the pointers turn null by
    // themselves and can be tested at the end.
    QPointer<QPushButton> saveButton = box.saveButton();
    QPointer<QPushButton> cancelButton = box.cancelButton();
    // The buttons hang on the right edge: Save starts at x 169 and Cancel at 234 in a box 300
    // wide, both at y 139. That leaves 11 pixels between them and 12 to the right of Cancel.
    QCOMPARE(saveButton->geometry(), QRect(300 - 131, 170 - 31, 54, 20));
    QCOMPARE(cancelButton->geometry(), QRect(300 - 66, 170 - 31, 54, 20));
    // The old text is still selected from the start of the edit, so inserting "New" replaces it.
    if (change)
        box.insertPlainText(QStringLiteral("New"));

    QTest::mouseClick(save ? saveButton.data() : cancelButton.data(), Qt::LeftButton);
    QCOMPARE(changed.count(), 1);
    // The signal's argument tells Save (true) from Cancel (false). Save emits it even when the
    // text was not changed.
    QCOMPARE(changed.first().first().toBool(), save);
    QCOMPARE(box.toPlainText(), shown);
    QCOMPARE(box.currentText(), shown);
    QVERIFY(box.isReadOnly());
    QVERIFY(!box.isEditing());
    QCOMPARE(box.height(), box.heightFor(shown));
    // The buttons may outlive the click that ended the edit, since a button should not be
    // destroyed while its own click is handled; hence the wait.
    QTRY_VERIFY(!saveButton && !cancelButton);
}

void TestGroupNoticeEdit::heights_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("lines"); // 0: the empty height

    const QFont font = QApplication::font();
    // Half the width of the three words holds one word but not two, so each word gets a line of
    // its own and the row expects 3.
    const int wide = QFontMetrics(font).horizontalAdvance(QStringLiteral("word word word"));
    QTest::newRow("empty") << "" << 200 << 0;
    QTest::newRow("three short lines") << "a\nb\nc" << 200 << 3;
    QTest::newRow("empty lines count") << "a\n\nc" << 200 << 3;
    QTest::newRow("one line twice as wide") << "word word word" << wide / 2 << 3;
    // A width of 0 leaves nothing to wrap against, so the height comes from the line breaks alone:
    // "a\nb" is 2 lines.
    QTest::newRow("no width yet") << "a\nb" << 0 << 2;
}

void TestGroupNoticeEdit::heights()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(int, lines);

    GroupNoticeEdit box;
    box.setMaxLength(1000);
    box.setFixedWidth(width);
    box.restore(text);
    // The height is the lines plus 15, but at least 28. With a line spacing of 16, three lines
    // give 3 * 16 + 15 = 63; an empty text gets 28.
    const int expected = lines == 0 ? 28 : qMax(28, lines * box.fontMetrics().lineSpacing() + 15);
    QCOMPARE(box.height(), expected);
}

// A box that takes its owner's width keeps its read height fitted to it,
// and Save and Cancel at its right edge.
void TestGroupNoticeEdit::followsItsWidth()
{
    GroupNoticeEdit box;
    const QString text = QStringLiteral("word word word");
    const int wide = box.fontMetrics().horizontalAdvance(text);
    // At half the text's width the words wrap; at twice the width, set further down, they fit on
    // one line. The strict comparison of the two heights depends on that.
    box.setFixedWidth(wide / 2);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.restore(text);
    const int narrow = box.height();
    box.setFixedWidth(wide * 2);
    QCOMPARE(box.height(), box.heightFor(text));
    QVERIFY(box.height() < narrow);
    box.setEditAble(true);
    // During an edit a new width must move the buttons but leave the height alone. At 400 wide,
    // Cancel starts at 334 and Save at 269.
    box.setFixedWidth(400);
    QCOMPARE(box.height(), GroupNoticeEdit::EditHeight);
    QCOMPARE(box.cancelButton()->geometry(), QRect(400 - 66, 170 - 31, 54, 20));
    QCOMPARE(box.saveButton()->geometry(), QRect(400 - 131, 170 - 31, 54, 20));
}

void TestGroupNoticeEdit::updateDuringEditWaits_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("shown");

    QTest::newRow("save keeps the typed text") << true << "Typed";
    QTest::newRow("cancel shows the update") << false << "Update";
}

// restore() during an edit must neither touch the typed text nor end the edit. Which text shows
// afterwards depends on how the edit ends.
void TestGroupNoticeEdit::updateDuringEditWaits()
{
    QFETCH(bool, save);
    QFETCH(QString, shown);

    GroupNoticeEdit box;
    box.resize(300, 40);
    box.restore(QStringLiteral("Old"));
    box.setEditAble(true);
    box.insertPlainText(QStringLiteral("Typed"));
    box.restore(QStringLiteral("Update"));
    QCOMPARE(box.toPlainText(), QStringLiteral("Typed"));
    QVERIFY(box.isEditing() && !box.isReadOnly());
    QVERIFY(box.saveButton());
    // The slots are called directly here; the buttons themselves are exercised in saveAndCancel().
    if (save)
        box.saveEdit();
    else
        box.cancelEdit();
    QCOMPARE(box.toPlainText(), shown);
    // A later update shows at once.
    box.restore(QStringLiteral("Later"));
    QCOMPARE(box.toPlainText(), QStringLiteral("Later"));
}

// Shows that the field selects its text on gaining focus in edit mode only, and that the mode also
// switches the frame and the read-only state.
void TestGroupNoticeEdit::nameField()
{
    QWidget window;
    auto *other = new QLineEdit(&window);
    auto *name = new GroupNameLineedit(&window);
    other->move(0, 40);
    name->setText(QStringLiteral("Group"));
    name->setReadOnly(true);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // The focus goes elsewhere first, because setting it on a widget that already has it brings no
    // focus event. The reason is OtherFocusReason since QLineEdit selects everything by itself
    // when focus comes by Tab, which would hide what this class does.
    auto focus = [&] {
        other->setFocus(Qt::OtherFocusReason);
        name->deselect();
        name->setFocus(Qt::OtherFocusReason);
    };
    focus();
    QVERIFY(!name->hasSelectedText());

    name->setEditAble(true);
    QVERIFY(!name->isReadOnly());
    QVERIFY(name->hasFrame());
    focus();
    QCOMPARE(name->selectedText(), QStringLiteral("Group"));

    name->setEditAble(false);
    QVERIFY(name->isReadOnly());
    QVERIFY(!name->hasFrame());
}

// The text opens selected: Tab moves on to Save, Cancel and out, never
// types over it, and Save pressed from the keyboard keeps the text and
// leaves the keyboard on the box.
void TestGroupNoticeEdit::tabMovesOnToSave()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // The buttons before and after the box give Tab somewhere to come from and somewhere to leave
    // to.
    auto *before = new QPushButton(QStringLiteral("Edit"), &window);
    auto *box = new GroupNoticeEdit(&window);
    auto *after = new QPushButton(QStringLiteral("Next"), &window);
    layout->addWidget(before);
    layout->addWidget(box);
    layout->addWidget(after);
    const QString notice = QStringLiteral("本周五下午三点例会，请准时参加。");
    box->restore(notice);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QSignalSpy changed(box, &GroupNoticeEdit::noticeChanged);

    box->setEditAble(true);
    box->setFocus(Qt::TabFocusReason);
    QCOMPARE(box->textCursor().selectedText(), notice);
    const QList<QWidget *> stops{box->saveButton(), box->cancelButton(), after};
    for (QWidget *stop : stops) {
        // The key goes to whichever widget holds the focus at that moment, so each step starts
        // where the last one ended.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), stop);
    }
    QCOMPARE(box->toPlainText(), notice);
    // The focus is on the last stop now, so the way back starts at the one before it: index 1 is
    // Cancel, then index 0 is Save. Save must hold the focus for the Space below.
    for (int i = stops.size() - 2; i >= 0; --i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), stops.at(i));
    }
    QTest::keyClick(box->saveButton(), Qt::Key_Space);
    QCOMPARE(changed.count(), 1);
    QVERIFY(changed.first().first().toBool());
    QCOMPARE(box->currentText(), notice);
    // The keyboard stays where the edit was, not lost with the button.
    QCOMPARE(QApplication::focusWidget(), box);
}

// Each row brings the characters in by another route, since the length rule has to cut all three
// alike.
void TestGroupNoticeEdit::readerAfterCut_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("pasted") << "paste";
    QTest::newRow("typed") << "type";
    QTest::newRow("input method") << "compose";
}

// The reader hears of characters the length rule then cuts, and asks about
// them after the text has become shorter: every answer stays within the
// text, and nothing is logged.
void TestGroupNoticeEdit::readerAfterCut()
{
    QFETCH(QString, how);
    const int limit = GroupNoticeEdit::DefaultMaxLength;
    const QString entered(60, QLatin1Char('x'));
    GroupNoticeEdit box;
    // Leaves room for ten characters. Of the 60 entered, 50 have to be cut.
    box.restore(QString(limit - 10, QLatin1Char('.')));
    box.show();
    QVERIFY(QTest::qWaitForWindowActive(&box));
    box.setEditAble(true);
    box.setFocus(Qt::OtherFocusReason);
    // Moves to the end and drops the selection made when the edit began; otherwise the input would
    // replace the text and stay below the limit.
    QTest::keyClick(&box, Qt::Key_End, Qt::ControlModifier);

    if (how == QLatin1String("paste")) {
        QApplication::clipboard()->setText(entered);
        QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    } else if (how == QLatin1String("type")) {
        QTest::keyClicks(&box, entered);
    } else {
        // Input methods first show text that is still being composed and then commit the final
        // one, so both events are sent in that order.
        QInputMethodEvent preedit(QStringLiteral("xx"), {});
        QApplication::sendEvent(&box, &preedit);
        QInputMethodEvent commit;
        commit.setCommitString(entered);
        QApplication::sendEvent(&box, &commit);
    }
    QCOMPARE(box.toPlainText().size(), limit);

    // Set up after the input, so that the check at the end is about the reader's questions.
    LoggedWarnings warnings;
    // The interface comes from the factory installed in initTestCase(), without which Qt's own one
    // for text edits would answer.
    QAccessibleTextInterface *reader = QAccessible::queryAccessibleInterface(&box)->textInterface();
    QVERIFY(reader);
    QCOMPARE(reader->characterCount(), limit);
    // The end of the text after the cut, and where each character entered
    // went before it, as the reader heard.
    for (int offset = limit - 1; offset <= limit - 10 + entered.size(); ++offset) {
        // The offsets run from limit - 1 to limit + 50, the place where the 60 characters would
        // have ended without the cut. Most of them therefore lie past the end of the text.
        int start = -1;
        int end = -1;
        // left() returns the whole text for an offset beyond its end, so past the limit the reader
        // must answer with the full notice and not with an empty string.
        QCOMPARE(reader->text(0, offset), box.toPlainText().left(offset));
        QVERIFY(reader->text(offset, offset + 1).size() <= 1);
        QVERIFY(!reader->characterRect(offset).isNull());
        reader->attributes(offset, &start, &end);
        QVERIFY(end <= limit);
        for (auto boundary : {QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::LineBoundary,
                              QAccessible::ParagraphBoundary}) {
            reader->textAtOffset(offset, boundary, &start, &end);
            reader->textBeforeOffset(offset, boundary, &start, &end);
            reader->textAfterOffset(offset, boundary, &start, &end);
            QVERIFY2(end <= limit, qPrintable(QString::number(offset)));
        }
        reader->setSelection(0, offset - 1, offset);
        reader->scrollToSubstring(offset - 1, offset);
        reader->setCursorPosition(offset);
        // A cursor position past the end is pulled back to the end: limit + 5 gives limit.
        QCOMPARE(reader->cursorPosition(), qMin(offset, limit));
    }
    // Asking, selecting, scrolling and moving the cursor must leave the text as it was.
    QCOMPARE(box.toPlainText().size(), limit);
    QCOMPARE(warnings.containing(QStringLiteral("out of range")), QStringList());
}

QTEST_MAIN(TestGroupNoticeEdit)
#include "tst_groupnoticeedit.moc"
