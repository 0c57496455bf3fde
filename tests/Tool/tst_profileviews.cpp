// The colleague pane and the profile window against the test server: the
// two profile changes a save sends (exact bodies, then a fresh profile
// request), a colleague's change pushed back refreshing both views, the
// fields the role rules leave editable, and a user without a record.

#include "Data/datamanager.h"
#include "Data/persondata.h"
#include "Data/rolerules.h"
#include "Data/webapplicationservice.h"
#include "Network/command.h"
#include "Tool/PersonInfoWidget/calendaredit.h"
#include "Tool/PersonInfoWidget/changeheadpicdialog.h"
#include "Tool/PersonInfoWidget/personalinfowidget.h"
#include "Tool/PersonInfoWidget/personprofilewidget.h"
#include "Tool/PersonInfoWidget/profileform.h"
#include "messageserver.h"
#include "rawclient.h"
#include "support/screenshots.h"
#include "support/serversession.h"

#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

// Used both as the key into the directory and as the sender of the second session's profile
// changes, so it has to be the id behind the account that logInColleague uses.
const QString Colleague = QStringLiteral("U00002");

// Object names of the same field in the two views.
struct Fields
{
    // Both tables below fill these members by position, so a new member has to go into the same
    // place in each of them. The pointers refer to string literals, which live as long as the
    // program.
    const char *job, *phone, *mobile, *email, *room, *sex, *birth, *note, *edit, *save, *picture;
};
const Fields PaneFields{"edit_Job",   "edit_phone", "edit_mobile",    "edit_emial", "edit_room", "cmb_Gender",
                        "edit_Birth", "edit_Signature", "btn_edit",   "btn_save",   "btn_pixmap"};
// Here edit_number holds the telephone and edit_PhoneNum the mobile number. The names are matched
// whole by findChild, so they follow the widgets' object names letter by letter.
const Fields WindowFields{"edit_Job",   "edit_number", "edit_PhoneNum",  "edit_EmailAddr", "edit_RoomID", "comb_Sex",
                          "edit_Birth", "textEdit",    "btn_EditInfo",   "btn_SaveEdit",   "btn_ChangHeadPic"};

// Finds a descendant by class and object name. A child of that name but of another class counts as
// missing too. The warning names the field before the caller uses the null pointer, which makes a
// renamed widget easy to trace.
template <typename T>
T *field(QWidget *view, const char *name)
{
    T *child = view->findChild<T *>(QLatin1String(name));
    if (!child)
        qWarning() << "no" << name;
    return child;
}

QLineEdit *line(QWidget *view, const char *name)
{
    return field<QLineEdit>(view, name);
}

// Gives a test one bool column and two rows, so Qt Test runs it once for each view. The test
// fetches the column under the name "pane".
void eachView()
{
    QTest::addColumn<bool>("pane");
    QTest::newRow("colleague pane") << true;
    QTest::newRow("profile window") << false;
}

// A second session, as the colleague, to see what others are pushed.
bool logInColleague(RawClient &client, quint16 port)
{
    // The login is tried only after the connection stands. The caller must keep the client alive
    // while it waits for pushed packets, and must log it in before making the change it wants to
    // hear of.
    return client.connectTo(port) && client.login(QStringLiteral("demo2"), QStringLiteral("demo123"));
}

// Every field and label of the window's body whole: none overlaps another or
// leaves the body, no text is cut, the signature shows all its lines.
void checkBodyFits(QWidget *window)
{
    // A failing QVERIFY in this helper returns from the helper alone. The failure is recorded, but
    // the calling test goes on with its next line.
    auto *body = window->findChild<QFrame *>(QStringLiteral("frame_3"));
    QVERIFY(body);
    // Showing or hiding fields only marks a layout as outdated. Activating both layouts, the outer
    // one first, makes the geometries read below current without waiting for the event loop.
    window->layout()->activate();
    body->layout()->activate();
    QList<QWidget *> parts;
    // Only direct children are taken, because geometry() is relative to the parent: the rectangles
    // can then be compared with each other and with the body's own.
    for (QWidget *child : body->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        // Asks whether the child would show along with the body, so fields hidden in the present
        // mode are left out of the overlap check.
        if (child->isVisibleTo(body))
            parts << child;
    }
    // Guards against an empty pass: with no or few children found, the loop below would have next
    // to nothing to check.
    QVERIFY(parts.size() > 15);
    for (int i = 0; i < parts.size(); ++i) {
        const QWidget *part = parts.at(i);
        const QString name = part->objectName().isEmpty() ? QString::fromLatin1(part->metaObject()->className())
                                                           : part->objectName();
        QVERIFY2(body->rect().contains(part->geometry()), qPrintable(name));
        // Starting at i + 1 compares each pair once and keeps a part from being compared with
        // itself.
        for (int j = i + 1; j < parts.size(); ++j) {
            QVERIFY2(!part->geometry().intersects(parts.at(j)->geometry()),
                     qPrintable(name + QStringLiteral(" overlaps ") + parts.at(j)->objectName()));
        }
        if (auto *label = qobject_cast<const QLabel *>(part))
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
        // A title may be any length; the other values fit their fields.
        auto *edit = qobject_cast<const QLineEdit *>(part);
        // The cast gives null for a part that is no line edit, so it is tested before the name is
        // read.
        if (edit && edit->objectName() != QLatin1String("edit_Job")) {
            // Two pixels of margin each side, and the frame when there is one.
            const int room = edit->width() - 4 - (edit->hasFrame() ? 4 : 0);
            QVERIFY2(edit->fontMetrics().horizontalAdvance(edit->text()) <= room, qPrintable(edit->text()));
        }
    }
    auto *note = window->findChild<QTextEdit *>(QStringLiteral("textEdit"));
    // The document's height is a fractional number and the viewport's a whole one, so one pixel of
    // difference is allowed.
    QVERIFY(note->document()->size().height() <= note->viewport()->height() + 1);
    // Asked for the reading mode alone. While editing, the text may grow and a scroll bar is
    // acceptable.
    if (note->isReadOnly())
        QVERIFY(!note->verticalScrollBar()->isVisible());
}

} // namespace

// Qt Test runs the slots in the order they are declared, and they share one session, one pane and
// one window. What a test stores on the server or in a record is still there for the next, so a
// new or moved test has to set up the values it relies on.
class TestProfileViews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void savedOwnProfile_data();
    void savedOwnProfile();
    void pushedChangeRefreshesBothViews();
    void pictureChange_data();
    void pictureChange();
    void editRights_data();
    void editRights();
    void windowValidators_data();
    void windowValidators();
    void userWithoutRecordClearsTheFields();
    void birthdayOnTheWire_data();
    void birthdayOnTheWire();
    void signatureLimit_data();
    void signatureLimit();
    void signatureSaysWhatIsLeft_data();
    void signatureSaysWhatIsLeft();
    void windowDragsAndScreenshots();
    void ownWindowFitsInBothLanguages();

private:
    // One of the two views, showing the user.
    QWidget *view(bool pane, const QString &userId);

    // The session owns the server and the data manager that both views work on. It must outlive
    // them, which cleanupTestCase sees to by deleting in the reverse order.
    std::unique_ptr<ServerSession> m_session;
    std::unique_ptr<PersonProfileWidget> m_pane;
    // Becomes null by itself if the window is destroyed elsewhere, so the delete in
    // cleanupTestCase cannot hit it twice.
    QPointer<PersonalInfoWidget> m_window;
    QString m_own;
};

// Builds the shared state in steps that depend on each other: log in, load the directory, load
// both users' records, then make the views. Each wait ends when the data has arrived, so no test
// starts with half a profile.
void TestProfileViews::initTestCase()
{
    m_session = std::make_unique<ServerSession>();
    QVERIFY(m_session->login());
    m_own = m_session->fixture.login.userId;
    DataManager *manager = m_session->manager();
    // The company's users, as the organisation sync brings them.
    m_session->socket.addGetOrgUserInfo(QString());
    // The reply comes through the event loop, so the test waits until the colleague's row has a
    // name before asking for the details.
    QTRY_VERIFY(DirectoryFixture::column(Colleague, QStringLiteral("Name")).isValid());
    // Starts both requests before waiting for either. The lines below dereference the records at
    // once, so a record must exist when getPersonData returns, with its name still to be filled
    // in.
    for (const QString &id : {m_own, Colleague})
        manager->getPersonData(id);
    QTRY_VERIFY(!manager->findPersonData(m_own)->name().isEmpty());
    QTRY_VERIFY(!manager->findPersonData(Colleague)->name().isEmpty());
    const ProfileServices services{*manager, nullptr};
    m_pane = std::make_unique<PersonProfileWidget>(nullptr, services);
    m_window = new PersonalInfoWidget(nullptr, services);
}

void TestProfileViews::cleanupTestCase()
{
    // Both views were built on the session's manager, so they go first and the session last.
    delete m_window.data();
    m_pane.reset();
    m_session.reset();
}

// Runs before every test and every data row. It gives back all four edit rights, which editRights
// and signatureSaysWhatIsLeft take away.
void TestProfileViews::init()
{
    m_session->manager()->setProfileValue(RoleRules::ProfileEdit, true, true, true, true);
}

// Loads the user into the shared view and returns that same widget each time. Pointers to its
// children therefore stay valid over a second call, while their contents and edit rights are
// loaded anew.
QWidget *TestProfileViews::view(bool pane, const QString &userId)
{
    if (pane) {
        m_pane->setCurrentPersonProfileWidget(userId);
        return m_pane.get();
    }
    m_window->initUserInfo(userId);
    return m_window;
}

void TestProfileViews::savedOwnProfile_data()
{
    eachView();
}

// Follows one save through every stage: the form, the two requests, the renewed profile request,
// the server's stored record, the view after the reload, and the packet pushed to a second client
// that was logged in beforehand.
void TestProfileViews::savedOwnProfile()
{
    QFETCH(bool, pane);
    const Fields &f = pane ? PaneFields : WindowFields;
    QWidget *shown = view(pane, m_own);
    RawClient colleague;
    QVERIFY(logInColleague(colleague, m_session->server.messagingPort()));

    field<QPushButton>(shown, f.edit)->click();
    // Nothing has changed yet, so there is nothing to save. The button must come alive once the
    // fields below are filled in.
    QVERIFY(!field<QPushButton>(shown, f.save)->isEnabled());
    // The title holds the end mark of a CDATA section followed by markup, which would break the
    // body if sent as it is. The two rows use different titles, so the second one is a change as
    // well.
    const QString job = pane ? QStringLiteral("Lead ]]><x/>") : QStringLiteral("Head ]]><i s1=\"PIC\">x</i>");
    line(shown, f.job)->setText(job);
    line(shown, f.phone)->setText(QStringLiteral("010-1234"));
    line(shown, f.mobile)->setText(QStringLiteral("13900000000"));
    line(shown, f.email)->setText(QStringLiteral("a@b.c"));
    line(shown, f.room)->setText(QStringLiteral("R&D 5"));
    // Index 1 of the combo box goes out as SEX 2: the value sent is the index plus one.
    field<QComboBox>(shown, f.sex)->setCurrentIndex(1);
    field<CalendarEdit>(shown, f.birth)->setDateText(1990, 1, 2);
    field<QTextEdit>(shown, f.note)->setPlainText(QStringLiteral("hi <b>"));
    QVERIFY(field<QPushButton>(shown, f.save)->isEnabled());
    // Only what the save sends counts from here on.
    for (Command command : {Command::SetUserInfo, Command::GetUserInfo}) {
        // A timeout of zero takes a command that has already arrived and returns false when none
        // is left. Without this, requests of earlier tests would be taken for those of this save.
        while (m_session->server.waitForCommand(quint16(command), 0)) {
        }
    }
    field<QPushButton>(shown, f.save)->click();

    // The end mark is split over two sections: "Lead ]]><x/>" travels as "Lead
    // ]]]]><![CDATA[><x/>". A parser joins the pieces and gets the title back unchanged.
    const QString escapedJob = QString(job).replace(QLatin1String("]]>"), QLatin1String("]]]]><![CDATA[>"));
    // The whole text is compared, so the order of the items matters too. The birthday is in
    // microseconds: 631209600 seconds is 1990-01-01 16:00 UTC, which is midnight of 2 January at
    // UTC+8.
    const QString body = QStringLiteral("<u><i s1=\"JOB\"><![CDATA[%1]]></i>"
                                        "<i s1=\"OPHONE\"><![CDATA[010-1234]]></i>"
                                        "<i s1=\"MOBILE\"><![CDATA[13900000000]]></i>"
                                        "<i s1=\"BIRTHDAY\"><![CDATA[631209600000000]]></i>"
                                        "<i s1=\"ROOMNUM\"><![CDATA[R&D 5]]></i>"
                                        "<i s1=\"SEX\"><![CDATA[2]]></i>"
                                        "<i s1=\"EMAIL\"><![CDATA[a@b.c]]></i></u>")
                             .arg(escapedJob);
    Packet request;
    QVERIFY(m_session->server.waitForCommand(quint16(Command::SetUserInfo), 5000, &request));
    QCOMPARE(request.parameterAt(0), m_own);
    QCOMPARE(QString::fromUtf8(request.document()), body);
    // The signature travels in a request of its own, after the other fields. The second wait takes
    // this next SetUserInfo and writes it over the first one in request.
    QVERIFY(m_session->server.waitForCommand(quint16(Command::SetUserInfo), 5000, &request));
    QCOMPARE(QString::fromUtf8(request.document()), QStringLiteral("<u><i s1=\"NOTE\"><![CDATA[hi <b>]]></i></u>"));
    // The stored profile is asked for again.
    QVERIFY(m_session->server.waitForCommand(quint16(Command::GetUserInfo), 5000, &request));
    QCOMPARE(request.parameterAt(0), m_own);

    // The server stored every value whole, the birthday as the same day.
    const Company::Person *stored = m_session->server.company().person(m_own);
    // Compared with the title as typed, not the escaped one, so this proves that the escaping was
    // undone on the server.
    QCOMPARE(stored->position, job);
    QCOMPARE(stored->signature, QStringLiteral("hi <b>"));
    // The window's title contains a PIC item with the value x. Had it been read as markup, that x
    // would have ended up as the picture's path.
    QVERIFY(stored->avatarPath.isEmpty() || !stored->avatarPath.contains(QLatin1Char('x')));
    // The view is filled again when the answer to the profile request arrives, so the first
    // comparison waits for it.
    QTRY_COMPARE(field<CalendarEdit>(shown, f.birth)->text(), QStringLiteral("1990/1/2"));
    QCOMPARE(line(shown, f.job)->text(), job);
    QVERIFY(line(shown, f.job)->isReadOnly());

    // The colleague's client is told of the change.
    Packet pushed;
    // Skips other packets until the notice of the change comes. It carries the user's id and the
    // same body that the save sent.
    QVERIFY(colleague.readUntil(quint16(Command::UserModified), &pushed));
    QCOMPARE(pushed.parameterAt(0), m_own);
    QCOMPARE(QString::fromUtf8(pushed.document()), body);
}

// Here the change comes from the other side: the colleague's own session saves, and the two views
// of this client must follow without being loaded again by the test.
void TestProfileViews::pushedChangeRefreshesBothViews()
{
    QWidget *pane = view(true, Colleague);
    QWidget *window = view(false, Colleague);
    RawClient colleague;
    QVERIFY(logInColleague(colleague, m_session->server.messagingPort()));
    const QString birthday = ProfileForm::birthdayValue(1985, 3, 7);
    Packet change(Command::SetUserInfo);
    change.setParameters({Colleague});
    // Title, birthday and sex go in one body and the signature in a second packet, the same split
    // that a save from the views makes.
    MessageServer::setDocument(change, ProfileForm::body({{ProfileForm::JobKey, QStringLiteral("Architect")},
                                                          {ProfileForm::BirthdayKey, birthday},
                                                          {ProfileForm::SexKey, QStringLiteral("2")}})
                                           .toUtf8());
    colleague.send(change);
    Packet note(Command::SetUserInfo);
    note.setParameters({Colleague});
    MessageServer::setDocument(note, ProfileForm::body({{ProfileForm::NoteKey, QStringLiteral("on call")}}).toUtf8());
    colleague.send(note);
    for (QWidget *shown : {pane, window}) {
        const Fields &f = shown == pane ? PaneFields : WindowFields;
        QTRY_COMPARE(line(shown, f.job)->text(), QStringLiteral("Architect"));
        // Birthday and sex came in the same body as the title, so they are compared at once. The
        // signature came separately and is waited for again.
        QCOMPARE(field<CalendarEdit>(shown, f.birth)->text(), QStringLiteral("1985/3/7"));
        QCOMPARE(field<QComboBox>(shown, f.sex)->currentIndex(), 1);
        QTRY_COMPARE(field<QTextEdit>(shown, f.note)->toPlainText(), QStringLiteral("on call"));
        // Another user's profile is never editable.
        QVERIFY(!field<QPushButton>(shown, f.edit)->isVisibleTo(shown));
    }
    QVERIFY(field<QPushButton>(pane, "btn_startSession")->isVisibleTo(pane));
}

void TestProfileViews::pictureChange_data()
{
    eachView();
}

void TestProfileViews::pictureChange()
{
    QFETCH(bool, pane);
    const Fields &f = pane ? PaneFields : WindowFields;
    QWidget *shown = view(pane, m_own);
    RawClient colleague;
    QVERIFY(logInColleague(colleague, m_session->server.messagingPort()));
    // Saves of earlier tests are taken out of the queue first, so that the next SetUserInfo is the
    // picture's.
    while (m_session->server.waitForCommand(quint16(Command::SetUserInfo), 0)) {
    }
    PersonData *record = m_session->manager()->findPersonData(m_own);
    // The spy has to be in place before the dialog is used, as it records only the signals sent
    // after its creation.
    QSignalSpy changed(record, &PersonData::dataChanged);

    field<QToolButton>(shown, f.picture)->click();
    // The dialog can be found right after the click, so opening it does not block. It is a child
    // of the view, and the test works its buttons directly.
    auto *dialog = shown->findChild<ChangeHeadPicDialog *>();
    QVERIFY(dialog);
    dialog->findChild<QToolButton *>(QStringLiteral("btn_girlPic"))->click();
    dialog->okButton()->click();

    Packet request;
    QVERIFY(m_session->server.waitForCommand(quint16(Command::SetUserInfo), 5000, &request));
    // The reference is read from the server's record and not written into the test. Only its
    // folder is fixed; the request must then name exactly this reference.
    const QString reference = m_session->server.company().person(m_own)->avatarPath;
    QVERIFY(reference.startsWith(QLatin1String("/upload/head/")));
    QCOMPARE(QString::fromUtf8(request.document()),
             QStringLiteral("<u><i s1=\"PIC\"><![CDATA[%1]]></i></u>").arg(reference));
    QVERIFY(!changed.isEmpty());
    // The first signal names the decoration role alone: a new picture tells the record's listeners
    // to redraw the picture and not the texts.
    QCOMPARE(changed.first().first().value<QVector<int>>(), QVector<int>{Qt::DecorationRole});
    // The dialog is removed some time after OK, through the event loop, hence the wait.
    QTRY_VERIFY(!shown->findChild<ChangeHeadPicDialog *>());

    // The colleague's client learns the new picture's reference.
    Packet pushed;
    QVERIFY(colleague.readUntil(quint16(Command::UserModified), &pushed));
    QVERIFY(pushed.document().contains(reference.toUtf8()));
}

// The rights column is a sum of bits: 1 contact, 2 title, 4 signature, 8 picture. The bool columns
// say what each sum must leave open in the form.
void TestProfileViews::editRights_data()
{
    QTest::addColumn<bool>("pane");
    QTest::addColumn<int>("rights");
    QTest::addColumn<bool>("contact");   // telephone, birthday picker
    QTest::addColumn<bool>("title");
    QTest::addColumn<bool>("signature");
    QTest::addColumn<bool>("okEnabled"); // of the change-picture dialog

    for (bool pane : {true, false}) {
        const char *name = pane ? "pane" : "window";
        QTest::addRow("%s: none", name) << pane << 0 << false << false << false << false;
        QTest::addRow("%s: contact", name) << pane << 1 << true << false << false << false;
        QTest::addRow("%s: title", name) << pane << 2 << false << true << false << false;
        // The signature right has no effect alone: 4 leaves the field closed, while 5, which is 4
        // + 1, opens the contact fields and the signature.
        QTest::addRow("%s: signature without contact", name) << pane << 4 << false << false << false << false;
        QTest::addRow("%s: contact and signature", name) << pane << 5 << true << false << true << false;
        QTest::addRow("%s: picture", name) << pane << 8 << false << false << false << true;
    }
}

void TestProfileViews::editRights()
{
    QFETCH(bool, pane);
    QFETCH(int, rights);
    QFETCH(bool, contact);
    QFETCH(bool, title);
    QFETCH(bool, signature);
    QFETCH(bool, okEnabled);

    // Splits the sum into the four flags in the order of the bits. For 5 this gives true, false,
    // true, false. It must come before view(), which takes the rights over as the profile loads.
    m_session->manager()->setProfileValue(RoleRules::ProfileEdit, rights & 1, rights & 2, rights & 4, rights & 8);
    const Fields &f = pane ? PaneFields : WindowFields;
    QWidget *shown = view(pane, m_own);
    field<QPushButton>(shown, f.edit)->click();
    QCOMPARE(!line(shown, f.phone)->isReadOnly(), contact);
    QCOMPARE(!line(shown, f.email)->isReadOnly(), contact);
    QCOMPARE(field<CalendarEdit>(shown, f.birth)->popupEnabled(), contact);
    QCOMPARE(!line(shown, f.job)->isReadOnly(), title);
    QCOMPARE(!field<QTextEdit>(shown, f.note)->isReadOnly(), signature);
    // The sex has no right of its own and stays open in every row, even with rights 0.
    QVERIFY(field<QComboBox>(shown, f.sex)->isEnabled());

    // The picture button opens the dialog whatever the rights are. A missing right shows only in
    // its disabled OK button.
    field<QToolButton>(shown, f.picture)->click();
    auto *dialog = shown->findChild<ChangeHeadPicDialog *>();
    QVERIFY(dialog);
    QCOMPARE(dialog->okButton()->isEnabled(), okEnabled);
    dialog->reject();
    // Waits until the dialog is really gone, or the next row's findChild could return this old
    // one.
    QTRY_VERIFY(!shown->findChild<ChangeHeadPicDialog *>());
}

void TestProfileViews::windowValidators_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("taken");

    // Fifty digits lie just on the mobile number's limit, and one more crosses it.
    const QString fifty(50, QLatin1Char('1'));
    QTest::newRow("mobile: digits") << QByteArray("edit_PhoneNum") << "13900000000" << true;
    QTest::newRow("mobile: a letter") << QByteArray("edit_PhoneNum") << "1390a" << false;
    QTest::newRow("mobile: 50 digits") << QByteArray("edit_PhoneNum") << fifty << true;
    QTest::newRow("mobile: 51 digits") << QByteArray("edit_PhoneNum") << fifty + "1" << false;
    QTest::newRow("telephone: dashes and letters") << QByteArray("edit_number") << "010-1234 ext. 5" << true;
    QTest::newRow("telephone: an ideograph") << QByteArray("edit_number") << "010\u4e2d" << false;
    // The ban covers the ideographs and not everything outside Latin: the kana U+30A2 is taken,
    // whereas U+9FA5 is refused.
    QTest::newRow("room: kana are no ideographs") << QByteArray("edit_RoomID") << "\u30a2-5" << true;
    QTest::newRow("room: the last ideograph") << QByteArray("edit_RoomID") << "5\u9fa5" << false;
    QTest::newRow("e-mail: an ideograph") << QByteArray("edit_EmailAddr") << "\u6797@velmor.test" << false;
}

void TestProfileViews::windowValidators()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, typed);
    QFETCH(bool, taken);

    QLineEdit *edit = line(m_window, name.constData());
    QString text = typed;
    int position = text.size();
    // An intermediate result counts as taken, since a line edit lets such text be typed. Calling
    // the validator directly bypasses the field's maximum length, so that is checked beside it.
    // Both arguments are passed by reference and may be changed, hence the local copies.
    const bool acceptable = edit->validator()->validate(text, position) != QValidator::Invalid
        && text.size() <= edit->maxLength();
    QCOMPARE(acceptable, taken);
}

void TestProfileViews::userWithoutRecordClearsTheFields()
{
    for (bool pane : {true, false}) {
        const Fields &f = pane ? PaneFields : WindowFields;
        // The user's own profile is loaded first so that the fields hold something. Otherwise
        // empty fields after the switch would prove nothing.
        QWidget *shown = view(pane, m_own);
        QVERIFY(!line(shown, f.job)->text().isEmpty());
        view(pane, QStringLiteral("U99999"));
        QVERIFY(line(shown, f.job)->text().isEmpty());
        QVERIFY(line(shown, f.mobile)->text().isEmpty());
        // An empty date reads 0/0/0 and not an empty string.
        QCOMPARE(field<CalendarEdit>(shown, f.birth)->text(), QStringLiteral("0/0/0"));
        QVERIFY(field<QTextEdit>(shown, f.note)->toPlainText().isEmpty());
    }
    QVERIFY(m_pane->findChild<QLabel *>(QStringLiteral("label_name"))->text().isEmpty());
    QCOMPARE(m_pane->currentUserId(), QStringLiteral("U99999"));
    // Showing an unknown user must not create a record for that id.
    QVERIFY(!m_session->manager()->findPersonData(QStringLiteral("U99999")));
}

// The values are microseconds since 1970 of midnight at UTC+8. For 2 January 1970 that is 24 - 8 =
// 16 hours, or 57600 seconds, which gives 57600000000. An impossible date gives an empty value.
void TestProfileViews::birthdayOnTheWire_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("stored"); // as the directory reads the value back

    QTest::newRow("second day of 1970") << 1970 << 1 << 2 << "57600000000" << "1970-01-02 00:00:00";
    QTest::newRow("new year's day") << 1990 << 1 << 1 << "631123200000000" << "1990-01-01 00:00:00";
    QTest::newRow("leap day") << 2024 << 2 << 29 << "1709136000000000" << "2024-02-29 00:00:00";
    QTest::newRow("no date") << 0 << 0 << 0 << "" << "";
    QTest::newRow("29 February of 2023") << 2023 << 2 << 29 << "" << "";
}

void TestProfileViews::birthdayOnTheWire()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(QString, value);
    QFETCH(QString, stored);

    QCOMPARE(ProfileForm::birthdayValue(year, month, day), value);
    // The rows part here: a valid date is read back under two default locales and the test ends,
    // while the empty rows go on to the window below.
    if (!value.isEmpty()) {
        // Whatever the language: the day sent is the day read back.
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
        QCOMPARE(DataManager::birthdayText(value), stored);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(DataManager::birthdayText(value), stored);
        return;
    }
    // A field without a valid date sends no birthday at all.
    QWidget *shown = view(false, m_own);
    field<CalendarEdit>(shown, WindowFields.birth)->setDateText(year, month, day);
    QVERIFY(!m_window->getCurrentPersonProfile().contains(QLatin1String("BIRTHDAY")));
    // The remaining text still starts with the title, so leaving out the birthday does not empty
    // the profile.
    QVERIFY(m_window->getCurrentPersonProfile().startsWith(QLatin1String("JOB=")));
}

// The signature holds forty characters. Text typed beyond that is taken away just before the
// cursor: XYZ put in at 10 leaves the cursor at 13, and cutting three brings it back to 10 with
// the old text whole. Text set by the view loses its end, and the cursor goes to 40.
void TestProfileViews::signatureLimit_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<bool>("setByView");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("cursorAfter");

    const QString forty = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789ABCD");
    QTest::newRow("forty stay") << forty << 40 << false << forty << 40;
    QTest::newRow("typed at the end") << forty + "XY" << 42 << false << forty << 40;
    QTest::newRow("typed in the middle") << QString(forty).insert(10, "XYZ") << 13 << false << forty << 10;
    QTest::newRow("set by the view") << forty + "XY" << 0 << true << forty << 40;
}

void TestProfileViews::signatureLimit()
{
    QFETCH(QString, before);
    QFETCH(int, cursor);
    QFETCH(bool, setByView);
    QFETCH(QString, after);
    QFETCH(int, cursorAfter);

    QTextEdit edit;
    edit.setPlainText(before);
    // textCursor() returns a copy, so the new position counts only once it is set back on the
    // edit.
    QTextCursor at = edit.textCursor();
    at.setPosition(cursor);
    edit.setTextCursor(at);
    ProfileForm::limitSignature(&edit, setByView);
    QCOMPARE(edit.toPlainText(), after);
    QCOMPARE(edit.textCursor().position(), cursorAfter);

    // Both views cut a stored signature that is too long.
    m_session->manager()->findPersonData(m_own)->setNote(before);
    for (bool pane : {true, false}) {
        QWidget *shown = view(pane, m_own);
        // A stored text is cut at its end, wherever the extra characters are. For "typed in the
        // middle" the views keep XYZ and lose the last three characters, unlike the typed case
        // above.
        QCOMPARE(field<QTextEdit>(shown, (pane ? PaneFields : WindowFields).note)->toPlainText(),
                 before.left(ProfileForm::SignatureLimit));
    }
}

void TestProfileViews::signatureSaysWhatIsLeft_data()
{
    eachView();
}

// The limit is no surprise: while the signature is edited a line says how
// many characters it may still take, as they are typed.
void TestProfileViews::signatureSaysWhatIsLeft()
{
    QFETCH(bool, pane);
    const Fields &f = pane ? PaneFields : WindowFields;
    m_session->manager()->findPersonData(m_own)->setNote(QStringLiteral("hello"));
    QWidget *shown = view(pane, m_own);
    if (!pane)
        m_window->show();
    auto *left = shown->findChild<QLabel *>(QStringLiteral("signatureLeft"));
    QVERIFY(left);
    QVERIFY(!left->isVisibleTo(shown));
    field<QPushButton>(shown, f.edit)->click();
    QVERIFY(left->isVisibleTo(shown));
    // "hello" has 5 characters, and 40 - 5 = 35.
    QCOMPARE(left->text(), QStringLiteral("35 left"));

    auto *note = field<QTextEdit>(shown, f.note);
    note->moveCursor(QTextCursor::End);
    // These are 14 characters with the blanks, so 35 - 14 = 21 are left.
    QTest::keyClicks(note, QStringLiteral(" and the pilot"));
    QCOMPARE(left->text(), QStringLiteral("21 left"));
    // Only 21 of the 30 fit. The count stops at 0 and does not go below it, and the text stays at
    // the limit.
    QTest::keyClicks(note, QString(30, QLatin1Char('x')));
    QCOMPARE(note->toPlainText().size(), ProfileForm::SignatureLimit);
    QCOMPARE(left->text(), QStringLiteral("0 left"));

    // Without the right to change it, nothing is said.
    field<QPushButton>(shown, pane ? "btn_cancel" : "btn_CancelEdit")->click();
    m_session->manager()->setProfileValue(RoleRules::ProfileEdit, true, true, false, true);
    shown = view(pane, m_own); // the rights are taken as the profile loads
    field<QPushButton>(shown, f.edit)->click();
    // The label found at the start is still the right one, because view() hands back the same
    // widget.
    QVERIFY(!left->isVisibleTo(shown));
    field<QPushButton>(shown, pane ? "btn_cancel" : "btn_CancelEdit")->click();
    if (!pane)
        m_window->hide();
}

void TestProfileViews::windowDragsAndScreenshots()
{
    QWidget *window = view(false, m_own);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // A press on the header's name goes through to the window, which follows the mouse.
    QWidget *name = window->findChild<QLineEdit *>(QStringLiteral("lineEdit_Name"));
    // childAt passes over widgets that are transparent to the mouse, so finding another widget at
    // this spot shows that the name lets the press through.
    QWidget *target = window->childAt(name->mapTo(window, QPoint(5, 5)));
    QVERIFY(target && target != name);
    const QPoint start = window->pos();
    // The events are built from global positions, as the window moves under the mouse while it is
    // dragged.
    const QPoint at = target->mapToGlobal(QPoint(2, 2));
    QMouseEvent press(QEvent::MouseButtonPress, target->mapFromGlobal(at), at, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    // As in a real drag, a move has no button of its own but reports the left one as held down.
    QMouseEvent move(QEvent::MouseMove, target->mapFromGlobal(at + QPoint(30, 20)), at + QPoint(30, 20),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    // The local position is worked out after the move was handled, so it already refers to the
    // window's new place.
    QMouseEvent release(QEvent::MouseButtonRelease, target->mapFromGlobal(at + QPoint(30, 20)),
                        at + QPoint(30, 20), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
    QCOMPARE(window->pos(), start + QPoint(30, 20));

    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    m_window->findChild<QPushButton *>(QStringLiteral("btn_EditInfo"))->click();
    QVERIFY(window->grab().save(folder + QStringLiteral("/profilewindow.png")));
    window->hide();
    QWidget *pane = view(true, m_own);
    // The pane is shown here without a parent, so no layout gives it a size and the test sets one.
    pane->resize(379, 517);
    pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(pane));
    QCoreApplication::processEvents();
    QVERIFY(pane->grab().save(folder + QStringLiteral("/profilepane.png")));
    pane->hide();
}

void TestProfileViews::ownWindowFitsInBothLanguages()
{
    PersonData *own = m_session->manager()->findPersonData(m_own);
    const QString note = own->note();
    const QString stored = own->getDatas(PersonData::EmailField).value(PersonData::EmailField).toString();
    // A failing check returns from the middle of the test. The guard puts the signature and
    // address back on that way out too.
    auto restore = qScopeGuard([&] {
        own->setNote(note);
        own->setDatas(PersonData::EmailField, {{PersonData::EmailField, stored}});
    });
    // A Chinese line is higher than an English one; an address is longer than a number.
    own->setNote(QStringLiteral("负责产品规划与用户研究"));
    const QString email = QStringLiteral("chen.jing@velmor.test");
    own->setDatas(PersonData::EmailField, {{PersonData::EmailField, email}});

    // Registers the compiled-in resource called translations, so that the path starting with ":/"
    // below can be opened even if it was linked from a static library.
    Q_INIT_RESOURCE(translations);
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh_CN")}) {
        QTranslator translator;
        if (language != QLatin1String("en")) {
            QVERIFY(translator.load(QStringLiteral(":/Velmor5.qm")));
            QCoreApplication::installTranslator(&translator);
        }
        // Locals go in reverse order: first the window, then this guard, then the translator,
        // which is thus removed from the application before it is destroyed. For English none was
        // installed, and removing it does nothing.
        auto removeTranslator = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });
        // A fresh window, as the first click on the own picture makes it.
        auto window = std::make_unique<PersonalInfoWidget>(nullptr, ProfileServices{*m_session->manager(), nullptr});
        // The title must be the English one in the English pass and something else in the other,
        // which shows that the translation took effect.
        QCOMPARE(window->windowTitle() == QLatin1String("Personal information"), language == QLatin1String("en"));
        window->initUserInfo(m_own);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCOMPARE(window->findChild<QLineEdit *>(QStringLiteral("edit_EmailAddr"))->text(), email);
        auto *edit = window->findChild<QPushButton *>(QStringLiteral("btn_EditInfo"));
        QVERIFY2(edit->isVisible(), "no Edit at the first opening");
        checkBodyFits(window.get());
        QVERIFY(window->grab().save(screenshotFolder() + QStringLiteral("/profilewindow-read-%1.png").arg(language)));

        QTest::mouseClick(edit, Qt::LeftButton);
        QVERIFY(!edit->isVisible());
        QVERIFY(window->findChild<QPushButton *>(QStringLiteral("btn_SaveEdit"))->isVisible());
        auto *signature = window->findChild<QTextEdit *>(QStringLiteral("textEdit"));
        QVERIFY(!signature->isReadOnly());
        QCOMPARE(signature->height(), PersonalInfoWidget::NoteEditHeight);
        // Editing brings other buttons and a signature field of a different height, so the whole
        // body is measured again.
        checkBodyFits(window.get());
        QVERIFY(window->grab().save(screenshotFolder() + QStringLiteral("/profilewindow-edit-%1.png").arg(language)));

        // Cancel brings the reading sizes back.
        QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("btn_CancelEdit")), Qt::LeftButton);
        QVERIFY(edit->isVisible());
        checkBodyFits(window.get());
    }
}

// Makes a main() with an application object, which widgets need before they can be created. The
// moc file is included after it because the class with Q_OBJECT is declared in a source file and
// not in a header.
QTEST_MAIN(TestProfileViews)
#include "tst_profileviews.moc"
