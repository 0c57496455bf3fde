/*
 * Drives the base dialog, the message boxes, the about box and the notice popup with synthetic
 * keys and clicks, and compares what they show, return and emit. Slots ending in _data fill the
 * rows that the slot of the same name fetches and runs once per row. The helpers in the unnamed
 * namespace find open boxes and their buttons by type and text, so the tests depend on the button
 * captions. The answer handler of QBaseMessageBox is static and therefore shared by the tests: it
 * has to be empty wherever a box is expected to wait for a click.
 */
#include "support/runningapp.h"
#include "Data/webapplicationservice.h"
#include "Network/loginvalues.h"
#include "Tool/aboutdialog.h"
#include "Tool/noticedialog.h"
#include "Tool/qbasedialog.h"
#include "Tool/qbasemessagebox.h"
#include "View/plaintooltip.h"
#include "support/apptestmain.h"
#include "version.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>

#include <memory>

namespace {

// A dialog whose default button would accept it on Return, as QDialog does,
// while the user types into its field.
class DialogWithDefault : public QBaseDialog
{
public:
    DialogWithDefault()
    {
        auto *ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        auto *field = new QLineEdit(this);
        field->move(0, 40);
        field->setFocus();
    }
    // Odd on both sides, so that the halving in pupupShowCentresOddWidth() has a remainder to
    // round.
    QSize sizeHint() const override { return QSize(301, 201); }
};

// Hidden boxes are listed too, since topLevelWidgets() does not look at visibility. The list is
// therefore empty only once the boxes are deleted, not merely closed.
QList<QBaseMessageBox *> openBoxes()
{
    QList<QBaseMessageBox *> boxes;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QBaseMessageBox *>(widget))
            boxes << box;
    }
    return boxes;
}

// Matches the whole caption exactly and gives nullptr when no button has it.
QPushButton *button(const QWidget *box, const QString &text)
{
    for (QPushButton *candidate : box->findChildren<QPushButton *>()) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

QStringList visibleButtons(const QWidget *box)
{
    QStringList texts;
    for (const QPushButton *button : box->findChildren<QPushButton *>()) {
        // isHidden() rather than !isVisible(): children of a box that has not been shown yet are
        // not visible, but only those hidden explicitly count as hidden.
        if (!button->isHidden())
            texts << button->text();
    }
    return texts;
}

// Sends the event straight to the target, past the window system. The position is given in global
// coordinates and mapped at the moment of sending, so it stays right when an earlier move has
// already shifted the window.
void sendMouse(QWidget *target, QEvent::Type type, Qt::MouseButton button, const QPoint &global)
{
    // On release the button is no longer among those held down, while a press or a move still
    // reports it.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent event(type, target->mapFromGlobal(global), global, button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

} // namespace

class TestDialogBases : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row, so no test starts with a
    // handler left by another.
    void init() { QBaseMessageBox::setAnswerHandler(nullptr); }

    void keyRule_data();
    void keyRule();
    void pupupShowCentresOddWidth();

    void messageBoxTypes_data();
    void messageBoxTypes();
    void messageBoxIcons_data();
    void messageBoxIcons();
    void messageBoxResults();
    void closeChatBoxAnswersBySignalsOnly();
    void answerHandlerReplacesExec();
    void openedBoxesNeverWait();
    void askContinuation_data();
    void askContinuation();

    void aboutDialogDragsByBanner();
    void noticeTexts();
    void hostileTextsStayPlain_data();
    void hostileTextsStayPlain();
    void noticeUrlPlaceholders_data();
    void noticeUrlPlaceholders();
};

void TestDialogBases::keyRule_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("fullScreen");
    // The result code that finished() should carry, or -1 when the dialog should stay open and
    // send no signal.
    QTest::addColumn<int>("finished");

    // Return is not the default button's: without an OK named by the
    // dialog it does nothing. Escape closes as Cancel, except out of full screen.
    QTest::newRow("return") << int(Qt::Key_Return) << false << -1;
    QTest::newRow("enter") << int(Qt::Key_Enter) << false << -1;
    QTest::newRow("escape") << int(Qt::Key_Escape) << false << int(QDialog::Rejected);
    // The first Escape only leaves full screen; the dialog stays open, hence -1.
    QTest::newRow("escape in full screen") << int(Qt::Key_Escape) << true << -1;
}

void TestDialogBases::keyRule()
{
    QFETCH(int, key);
    QFETCH(bool, fullScreen);
    QFETCH(int, finished);

    DialogWithDefault dialog;
    QSignalSpy results(&dialog, &QDialog::finished);
    if (fullScreen)
        dialog.showFullScreen();
    else
        dialog.show();
    // The key is sent only after the window is really on the screen, as showing it is asynchronous
    // on some platforms.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QTest::keyClick(&dialog, Qt::Key(key));
    QCOMPARE(results.count(), finished < 0 ? 0 : 1);
    if (finished >= 0)
        QCOMPARE(results.first().first().toInt(), finished);
    // A row with -1 expects the dialog still up. For the full screen row this and the next check
    // together show that Escape brought the dialog back to a normal window instead of closing it.
    QCOMPARE(dialog.isVisible(), finished < 0);
    QVERIFY(!dialog.isFullScreen());
}

void TestDialogBases::pupupShowCentresOddWidth()
{
    DialogWithDefault dialog;
    dialog.pupupShow();
    const QPoint centre = QGuiApplication::primaryScreen()->geometry().center();
    QCOMPARE(dialog.size(), QSize(301, 201));
    // The halves are rounded down: 301 / 2 is 150 and 201 / 2 is 100. On a 1920 x 1080 screen at
    // the origin QRect::center() is (959, 539), so the dialog's corner belongs at (809, 439).
    QCOMPARE(dialog.geometry().topLeft(), QPoint(centre.x() - 150, centre.y() - 100));
    QVERIFY(dialog.isVisible());
}

void TestDialogBases::messageBoxTypes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("buttons");
    // The captions expected after showCancelBtn(), which adds Cancel to the tip box only; the
    // other rows keep the same list.
    QTest::addColumn<QStringList>("buttonsWithCancel");

    QTest::newRow("tip") << 0 << "Tip" << QStringList{"Accept"} << QStringList{"Accept", "Cancel"};
    QTest::newRow("close chat") << 1 << "Close chat Dialog" << QStringList{"Close All", "Close Current"}
                                << QStringList{"Close All", "Close Current"};
    // A type number outside the known ones gives an empty title and no buttons, and asking for
    // Cancel does not change that.
    QTest::newRow("bare") << 7 << "" << QStringList() << QStringList();
}

void TestDialogBases::messageBoxTypes()
{
    QFETCH(int, type);
    QFETCH(QString, title);
    QFETCH(QStringList, buttons);
    QFETCH(QStringList, buttonsWithCancel);

    QBaseMessageBox box(nullptr, type);
    QCOMPARE(box.windowTitle(), title);
    QCOMPARE(box.size(), QSize(326, 110));
    // Equal limits mean a fixed size, so the user cannot resize the box.
    QCOMPARE(box.minimumSize(), box.maximumSize());
    QVERIFY(box.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(visibleButtons(&box), buttons);
    box.showCancelBtn();
    QCOMPARE(visibleButtons(&box), buttonsWithCancel);
}

void TestDialogBases::messageBoxIcons_data()
{
    QTest::addColumn<int>("type");
    // An empty path stands for a box that shows no icon at all.
    QTest::addColumn<QString>("resource");

    QTest::newRow("error") << 0 << ":/images/Tool/msgbox_error.png";
    QTest::newRow("info") << 1 << ":/images/Tool/msgbox_info.png";
    QTest::newRow("question") << 2 << ":/images/Tool/msgbox_question.png";
    QTest::newRow("warn") << 3 << ":/images/Tool/msgbox_warn.png";
    QTest::newRow("out of range") << 4 << "";
}

void TestDialogBases::messageBoxIcons()
{
    QFETCH(int, type);
    QFETCH(QString, resource);

    QBaseMessageBox box(nullptr, QBaseMessageBox::TipBox);
    box.setTypeAndText(QStringLiteral("Something happened"), type);
    QCOMPARE(box.text(), QStringLiteral("Something happened"));

    // The icon label is recognised by its 32 x 32 size. The minimum size is looked at as well,
    // because the box is never shown here and its layout may not have sized the label yet.
    QLabel *icon = nullptr;
    for (QLabel *label : box.findChildren<QLabel *>()) {
        if (label->size() == QSize(32, 32) || label->minimumSize() == QSize(32, 32))
            icon = label;
    }
    QVERIFY(icon);
    const QImage shown = icon->pixmap(Qt::ReturnByValue).toImage();
    if (resource.isEmpty()) {
        QVERIFY(shown.isNull());
        return;
    }
    QVERIFY(!shown.isNull());
    // Images of different formats never compare equal, and a pixmap may hold its pixels in another
    // format than the file's, so the file is converted first.
    QCOMPARE(shown, QImage(resource).convertToFormat(shown.format()));
}

void TestDialogBases::messageBoxResults()
{
    {
        QBaseMessageBox box(nullptr, QBaseMessageBox::TipBox);
        box.showCancelBtn();
        // exec() blocks in its own event loop, so the click is queued beforehand and runs once
        // that loop turns. With the box as context the call is dropped if the box is gone.
        QTimer::singleShot(0, &box, [&box] {
            for (QPushButton *button : box.findChildren<QPushButton *>()) {
                if (button->text() == QLatin1String("Accept"))
                    QTest::mouseClick(button, Qt::LeftButton);
            }
        });
        QCOMPARE(box.exec(), int(QDialog::Accepted));
    }
    {
        QBaseMessageBox box(nullptr, QBaseMessageBox::TipBox);
        // Closing the window without choosing a button counts as a refusal.
        QTimer::singleShot(0, &box, [&box] { box.close(); });
        QCOMPARE(box.exec(), int(QDialog::Rejected));
    }
}

// The buttons of this type only emit signals: the box is still visible after the clicks, so
// closing it is up to whoever receives them.
void TestDialogBases::closeChatBoxAnswersBySignalsOnly()
{
    QBaseMessageBox box(nullptr, QBaseMessageBox::CloseChatBox);
    QSignalSpy all(&box, &QBaseMessageBox::sgn_close_all);
    QSignalSpy current(&box, &QBaseMessageBox::sgn_close_current);
    box.show();
    for (QPushButton *button : box.findChildren<QPushButton *>())
        QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(all.count(), 1);
    QCOMPARE(current.count(), 1);
    QVERIFY(box.isVisible());
}

void TestDialogBases::answerHandlerReplacesExec()
{
    // The handler refers to locals of this function, and a failing QCOMPARE returns early, so the
    // guard removes it on every way out.
    auto reset = qScopeGuard([] { QBaseMessageBox::setAnswerHandler(nullptr); });
    QStringList seen;
    QBaseMessageBox::setAnswerHandler([&seen](QBaseMessageBox *box) {
        seen << box->text();
        // Answers differently for the two boxes below, so that the results can only come from
        // here: the tip without Cancel gets Accepted, the question with Cancel gets Rejected.
        return box->isCancelShown() ? int(QDialog::Rejected) : int(QDialog::Accepted);
    });

    QBaseMessageBox tip(nullptr, QBaseMessageBox::TipBox);
    tip.setTypeAndText(QStringLiteral("Plain tip"), QBaseMessageBox::warn);
    QCOMPARE(tip.exec(), int(QDialog::Accepted));
    // With a handler set, exec() asks it instead of showing the box.
    QVERIFY(!tip.isVisible());

    QBaseMessageBox question(nullptr, QBaseMessageBox::TipBox);
    question.setTypeAndText(QStringLiteral("Sure?"), QBaseMessageBox::question);
    question.showCancelBtn();
    QCOMPARE(question.exec(), int(QDialog::Rejected));
    // The handler's answer is also stored as the dialog's result, for callers that read result()
    // later.
    QCOMPARE(question.result(), int(QDialog::Rejected));
    QCOMPARE(seen, (QStringList{"Plain tip", "Sure?"}));
}

void TestDialogBases::openedBoxesNeverWait()
{
    auto reset = qScopeGuard([] { QBaseMessageBox::setAnswerHandler(nullptr); });
    int runs = 0;

    // Unanswered: tell and ask return with the box up; it goes once closed.
    QBaseMessageBox::tell(nullptr, QStringLiteral("Plain tip"), QBaseMessageBox::warn);
    QCOMPARE(openBoxes().size(), 1);
    // Becomes null when the box is destroyed, which is how the test notices the deletion without
    // touching a dangling pointer.
    QPointer<QBaseMessageBox> tip = openBoxes().first();
    QVERIFY(tip->isVisible());
    QTest::mouseClick(button(tip, QStringLiteral("Accept")), Qt::LeftButton);
    // Retries while events are processed, because the box need not be deleted within the click
    // itself.
    QTRY_VERIFY(!tip);

    // Answered by the handler at once, as exec() is.
    QStringList seen;
    QBaseMessageBox::setAnswerHandler([&seen](QBaseMessageBox *box) {
        seen << box->text();
        return box->isCancelShown() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    // The context object of the question below; its continuation runs only while this lives.
    QObject alive;
    QBaseMessageBox::tell(nullptr, QStringLiteral("Told"), QBaseMessageBox::info);
    QBaseMessageBox::ask(nullptr, QStringLiteral("Asked"), QBaseMessageBox::question, &alive, [&runs] { ++runs; });
    // Both boxes were answered inside tell() and ask(), in the order of the calls, before any
    // event was processed.
    QCOMPARE(seen, (QStringList{"Told", "Asked"}));
    // Only the question has a continuation, and the handler accepts it because Cancel is shown.
    QCOMPARE(runs, 1);
    // Boxes answered by the handler must be deleted as well, not just those the user closes.
    QTRY_VERIFY(openBoxes().isEmpty());
}

void TestDialogBases::askContinuation_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("contextAlive");
    QTest::addColumn<int>("runs");
    QTest::newRow("cancel") << "Cancel" << true << 0;
    QTest::newRow("accept") << "Accept" << true << 1;
    QTest::newRow("accept, context gone") << "Accept" << false << 0;
}

// An unanswered ask returns with the box up; its continuation runs on
// "Accept" only, and not once its context is gone.
void TestDialogBases::askContinuation()
{
    QFETCH(QString, answer);
    QFETCH(bool, contextAlive);
    QFETCH(int, runs);
    int ran = 0;
    // Held by a unique_ptr so that it can be destroyed between opening the box and clicking.
    auto context = std::make_unique<QObject>();
    QBaseMessageBox::ask(nullptr, QStringLiteral("Sure?"), QBaseMessageBox::question, context.get(),
                         [&ran] { ++ran; });
    QCOMPARE(openBoxes().size(), 1);
    QPointer<QBaseMessageBox> box = openBoxes().first();
    QVERIFY(box->isVisible());
    QVERIFY(box->isCancelShown());
    // Gone before the click: the box still closes on Accept, but the continuation must not run,
    // since it could use what the context owned.
    if (!contextAlive)
        context.reset();
    QTest::mouseClick(button(box, answer), Qt::LeftButton);
    // The box deletes itself whatever the answer was.
    QTRY_VERIFY(!box);
    QCOMPARE(ran, runs);
}

void TestDialogBases::aboutDialogDragsByBanner()
{
    auto *about = new AboutDialog(nullptr);
    // Goes through destoryInstance() rather than a plain delete, because the static m_dialog
    // points to this same object.
    auto cleanup = qScopeGuard([] { AboutDialog::destoryInstance(); });
    QCOMPARE(AboutDialog::m_dialog, about);
    QCOMPARE(about->size(), QSize(380, 232));
    about->move(100, 100);
    about->show();
    QVERIFY(QTest::qWaitForWindowExposed(about));

    auto *banner = about->findChild<QFrame *>(QStringLiteral("Chat_Title"));
    QVERIFY(banner);
    const QPoint start = banner->mapToGlobal(QPoint(100, 20));
    sendMouse(banner, QEvent::MouseButtonPress, Qt::LeftButton, start);
    sendMouse(banner, QEvent::MouseMove, Qt::LeftButton, start + QPoint(30, 20));
    sendMouse(banner, QEvent::MouseMove, Qt::LeftButton, start + QPoint(35, 12));
    sendMouse(banner, QEvent::MouseButtonRelease, Qt::LeftButton, start + QPoint(35, 12));
    // The window follows the pointer's distance from the press, not the sum of the moves: (100,
    // 100) plus the last offset (35, 12) is (135, 112), whereas adding both moves would give (165,
    // 132).
    QCOMPARE(about->pos(), QPoint(135, 112));

    // A right-button drag and a drag on the version label move nothing.
    sendMouse(banner, QEvent::MouseButtonPress, Qt::RightButton, start);
    sendMouse(banner, QEvent::MouseMove, Qt::RightButton, start + QPoint(50, 50));
    QCOMPARE(about->pos(), QPoint(135, 112));
    // The label is found by its text, the client version from version.h, and has to sit in the
    // dialog with exactly that text.
    QLabel *version = nullptr;
    for (QLabel *label : about->findChildren<QLabel *>()) {
        if (label->text() == QLatin1String(VEL_CLIENT_VERSION))
            version = label;
    }
    QVERIFY(version);
    const QPoint onVersion = version->mapToGlobal(QPoint(2, 2));
    sendMouse(version, QEvent::MouseButtonPress, Qt::LeftButton, onVersion);
    sendMouse(version, QEvent::MouseMove, Qt::LeftButton, onVersion + QPoint(40, 40));
    QCOMPARE(about->pos(), QPoint(135, 112));

    // The close button only hides the box; it stays the one instance.
    about->close();
    QCOMPARE(AboutDialog::m_dialog, about);
}

void TestDialogBases::noticeTexts()
{
    auto *notice = new NoticeDialog(*runningApp());
    // The popup would delete itself on close, but this test never closes it, so the guard does the
    // deleting.
    auto cleanup = qScopeGuard([notice] { delete notice; });
    QVERIFY(notice->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(notice->size(), QSize(265, 150));
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    // Flush with the right side and 50 pixels above the bottom, as the popup is 150 high: a
    // desktop of 1920 x 1080 puts it at (1655, 880).
    QCOMPARE(notice->pos(), QPoint(desktop.width() - 265, desktop.height() - 200));

    const QString longSubject = QString(80, QLatin1Char('W'));
    notice->setSubjectAndContent(longSubject, QDateTime(QDate(2024, 3, 5), QTime(9, 7)),
                                 QStringLiteral("Body"), QString(), QString());
    QStringList texts;
    for (const QLabel *label : notice->findChildren<QLabel *>())
        texts << label->text();
    // Month, day and hour are written without a leading zero, the minutes with one.
    QVERIFY(texts.contains(QStringLiteral("2024-3-5 9:07")));
    // The subject's label is not known by name, so one label is enough that begins with W, ends in
    // the ellipsis character and is shorter than the 80 letters given.
    bool elided = false;
    for (const QString &text : qAsConst(texts))
        elided |= text.startsWith(QLatin1Char('W')) && text.endsWith(QChar(0x2026)) && text.size() < 80;
    QVERIFY(elided);
}

void TestDialogBases::hostileTextsStayPlain_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("link") << "Team <a href=\"http://evil.example/\">click</a>";
    QTest::newRow("big red word") << "<font color=red size=7>URGENT</font>";
    QTest::newRow("huge picture") << "<img src=\":/images/Main/vel.png\" width=20000 height=20000>";
}

// A name or subject from outside in a notice popup, a message box or a tool
// tip shows as the characters it is, at the size of a line.
void TestDialogBases::hostileTextsStayPlain()
{
    QFETCH(QString, text);
    // Compares the first five characters only, because the popup may shorten a long subject.
    const auto labelShowing = [&text](QWidget *window) -> QLabel * {
        for (QLabel *label : window->findChildren<QLabel *>()) {
            if (label->text().startsWith(text.left(5)))
                return label;
        }
        return nullptr;
    };
    NoticeDialog notice(*runningApp());
    notice.setSubjectAndContent(text, QDateTime::currentDateTime(), QStringLiteral("body"), QString(), QString());
    QBaseMessageBox box;
    box.setTypeAndText(text, QBaseMessageBox::info);
    for (QWidget *window : {static_cast<QWidget *>(&notice), static_cast<QWidget *>(&box)}) {
        QLabel *label = labelShowing(window);
        // Names the window's class on failure, as the loop checks two different ones.
        QVERIFY2(label, window->metaObject()->className());
        // A QLabel left at its default, Qt::AutoText, would guess from the content and render
        // these texts as rich text.
        QCOMPARE(label->textFormat(), Qt::PlainText);
        // A picture of 20000 pixels, if rendered, would make the label ask for far more than this.
        QVERIFY(label->sizeHint().height() < 100);
    }
    // Tool tips render text that looks like markup, so plainToolTip() has to return HTML that
    // reads back as the original characters. The document renders it here in place of a real tool
    // tip.
    QTextDocument tip;
    tip.setHtml(plainToolTip(text));
    QCOMPARE(tip.toPlainText(), text);
    QVERIFY(tip.size().height() < 100);
}

void TestDialogBases::noticeUrlPlaceholders_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expected");

    QTest::newRow("all four") << "http://w/n?s=[ssid]&t=[token]&u=[uid]&n=[uname]"
                              << "http://w/n?s=S1&t=TOK&u=42&n=Ann";
    // Each occurrence is filled in, in the path as well as in the query.
    QTest::newRow("twice") << "http://w/[ssid]/x?s=[ssid]" << "http://w/S1/x?s=S1";
    QTest::newRow("none") << "http://w/notice/7" << "http://w/notice/7";
    // Placeholders are matched by exact case; an unknown one stays in the address as it is.
    QTest::newRow("case counts") << "http://w/[SSID]" << "http://w/[SSID]";
    // The popup holds the user's values to the web server, as the board does.
    QTest::newRow("other host gets none") << "http://v/n?s=[ssid]&t=[token]&u=[uid]&n=[uname]"
                                          << "http://v/n?s=&t=&u=&n=";
    // An address that is not for the web yields no address at all, rather than one with the values
    // left out.
    QTest::newRow("not a web page") << "file:///n?t=[token]" << "";
}

void TestDialogBases::noticeUrlPlaceholders()
{
    QFETCH(QString, url);
    QFETCH(QString, expected);
    LoginValues login;
    // The rows on host w match this server and get the values below; the row on host v does not,
    // and its placeholders are replaced by nothing.
    login.webServer = QStringLiteral("http://w");
    login.siteId = QStringLiteral("S1");
    login.webToken = QStringLiteral("TOK");
    login.userId = QStringLiteral("42");
    login.displayName = QStringLiteral("Ann");
    QCOMPARE(WebApplicationService::noticeAddress(url, login), expected.isEmpty() ? QUrl() : QUrl(expected));
}

VEL_APP_TEST_MAIN(TestDialogBases)
#include "tst_dialogbases.moc"
