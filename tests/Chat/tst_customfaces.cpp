// The emoticon popup of the one-to-one page, the user's custom faces against
// the loopback test server (upload, registration, deletion), and the page's
// other tool-bar buttons. "demo" is the client under test; a scripted "demo2"
// receives what it sends.
#include "Chat/Expression/customexpressiontablewidget.h"
#include "Chat/Expression/customexpressionwidget.h"
#include "Chat/Expression/customfaceadder.h"
#include "Chat/Expression/expressiontablewidget.h"
#include "Chat/Expression/expressionwidget.h"
#include "Chat/Expression/myexpressionwidget.h"
#include "Chat/chatcomposer.h"
#include "Chat/Engine/chatmanager.h"
#include "Chat/personchatdialog.h"
#include "Data/appsettings.h"
#include "Data/contactsdep.h"
#include "Data/contactsmanager.h"
#include "Data/datamanager.h"
#include "Tool/creatediscussiondialog.h"
#include "Text/inputtextbrowser.h"
#include "Tool/qbasemessagebox.h"
#include "Tool/urlview.h"
#include "Workstation/maindialog.h"
#include "Workstation/tabwidget_recent.h"
#include "rawclient.h"
#include "support/apptestmain.h"
#include "support/conversationlogin.h"
#include "support/menuentries.h"
#include "support/queryvalue.h"
#include "support/runningapp.h"
#include "support/decodework.h"
#include "Network/commonsocket.h"
#include "Network/fieldbounds.h"
#include "support/hugepicture.h"
#include "support/screenshots.h"
#include "Data/picturedecodeservice.h"
#include "support/recenttab.h"
#include "testserver.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

// The id page() opens the conversation for. Later tests look for it again in what the page
// produces: the chat log's address, the ContactAdd packet and the keys selected in the discussion
// dialog.
const QString Peer = QStringLiteral("U00002");

// Counts the whole table, faces left by earlier tests included, so tests compare it with a count
// taken beforehand and not with a fixed number.
int faceRows()
{
    return queryValue("SELECT COUNT(*) FROM vel_User_Face", {}).toInt();
}

// Bare file names without subfolders, in QDir's default name order, so two listings can be
// compared directly to show that nothing was added or removed.
QStringList faceFolderFiles()
{
    return QDir(app()->settings()->expressionPath()).entryList(QDir::Files);
}

// Acts on the next menu the code under test runs, as a user would.
void whenMenu(std::function<void(QMenu *)> action)
{
    // Must be called before the code that opens the menu: a menu run with exec() holds its caller
    // in an event loop of its own, and only a timer already running can act inside it.
    auto *poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, action] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            // Stopped before the action, which may process events and would otherwise be started
            // again on the same menu. deleteLater() and not delete, since the timer owns the
            // lambda that is running here.
            poll->stop();
            poll->deleteLater();
            action(menu);
        }
    });
    poll->start();
}

// The index counts in menu->actions(), where a separator has a place too. Return goes through the
// menu's own key handling, so the entry is triggered and the menu closes as it does for a user.
void choose(QMenu *menu, int index)
{
    menu->setActiveAction(menu->actions().at(index));
    QTest::keyClick(menu, Qt::Key_Return);
}

} // namespace

// Runs against one server, one login and one local database that all tests share, in the order the
// slots are declared. Faces added by one test stay for the next, so most checks compare counts
// before and after. init() resets the warnings and the file server's knobs; cleanup() closes the
// popup and drops packets nobody took. Tests reach the code through page() and openPopup(), then
// compare what the popup shows with the table, the face folder and the packets at the server.
class TestCustomFaces : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void popupOpensAboveTheButtonAndFollowsIt();
    void pickedEmoticonGoesInAndThePopupCloses();
    void gearOnlyOnTheCustomPage();
    void popupHidesOnDeactivationExceptDuringTheDialog();
    void addedFaceIsUploadedRegisteredAndRecorded();
    void samePictureIsRefused();
    void failedAdditionLeavesNothing_data();
    void failedAdditionLeavesNothing();
    void deletedFaceLeavesServerTableAndFolder();
    void toolBarShowsItsIcons();
    void chatLogOpensWithAFreshToken();
    void addToContactOffersTheCategories();
    void createDiscussionStartsWithBothPeople();
    void customTabDecodesOffTheGuiThread();
    void faceListIsFetchedWithinItsBounds();

private:
    PersonChatDialog *page();
    MyExpressionWidget *openPopup(PersonChatDialog *person);
    QString picture(const QString &name, const QColor &colour, int size = 24);
    QString addFace(const QString &path);

    // Declared before m_peer, so it is destroyed after it and the peer's connection never outlives
    // the server.
    TestServer m_server;
    RawClient m_peer;
    // Holds the pictures the tests choose, apart from the application's face folder, so they do
    // not count in faceFolderFiles(). The folder goes with the test object.
    QTemporaryDir m_files;
    // Texts of the message boxes shown since init(). collectBoxTexts() is given its address once
    // for the whole run, so the list is emptied between tests and has to live as long as the
    // handler.
    QStringList m_warnings;
};

void TestCustomFaces::initTestCase()
{
    // Set up before the login, so that a box raised by the login is collected too.
    collectBoxTexts(&m_warnings);
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
    QVERIFY(logInToConversations(m_server));
    QVERIFY(logInPeer(m_peer, m_server));
}

void TestCustomFaces::init()
{
    // Each test, and each data row, starts without warnings, with the file server's default knobs
    // and online. Without the reset, the upload refusal set by failedAdditionLeavesNothing() would
    // reach the additions after it.
    m_warnings.clear();
    m_server.files().setKnobs(FileServer::Knobs());
    app()->setUserState(VelApplication::StateOnline);
}

void TestCustomFaces::cleanup()
{
    // The chooser is static and outlives the test that set it. One of them captures local
    // variables by reference, so it has to be gone before another test opens the dialog.
    MyExpressionWidget::setFileChooser(nullptr);
    // Leaves the popup closed, so the next openPopup() starts from an unchecked button. There may
    // be no page yet, hence the test for null.
    if (PersonChatDialog *person = recentTab()->getPersonDialog(Peer))
        person->hideExpression();
    // Takes out the commands already received, without waiting.
    // deletedFaceLeavesServerTableAndFolder(), for one, adds a face and never reads its
    // CreateFace; left in place, it could answer a later test's wait.
    while (m_server.waitForCommand(Command::CreateFace, 0)) {
    }
    while (m_server.waitForCommand(Command::DeleteFace, 0)) {
    }
    // Reads the peer's packets until none arrives for 20 ms.
    Packet stray;
    while (m_peer.read(&stray, 20)) {
    }
}

void TestCustomFaces::cleanupTestCase()
{
    // The handler is static as well, so it is removed while this object, whose list receives the
    // texts, still exists.
    QBaseMessageBox::setAnswerHandler({});
}

// CreateChat() comes first so that the page exists when it is looked up. Tests may call this again
// in mid-test, as addFace() does, to get at the page once more.
PersonChatDialog *TestCustomFaces::page()
{
    recentTab()->CreateChat(BaseNode::Person, Peer);
    PersonChatDialog *person = recentTab()->getPersonDialog(Peer);
    person->window()->show();
    return person;
}

// The button's checked state tells whether the popup is open. Pressing a checked button would
// close the popup, so the click is made only when it is unchecked. The result is null if no popup
// came up.
MyExpressionWidget *TestCustomFaces::openPopup(PersonChatDialog *person)
{
    if (!person->emoticonButton()->isChecked())
        QTest::mouseClick(person->emoticonButton(), Qt::LeftButton);
    return person->expressionPopup();
}

// A square of one colour, written in the format the name's suffix gives. Tests that add a face
// each use a colour of their own, because a picture with the same bytes as an existing face is
// refused.
QString TestCustomFaces::picture(const QString &name, const QColor &colour, int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colour);
    const QString path = m_files.filePath(name);
    image.save(path);
    return path;
}

// Adds the file through the popup's dialog and waits for the face's row.
QString TestCustomFaces::addFace(const QString &path)
{
    // Returns the new face's GUID, or an empty string if the popup did not open or no row appeared
    // within ten seconds. The row is there before the server has confirmed the face, so a caller
    // that needs Face_Id must wait for it separately.
    PersonChatDialog *person = page();
    MyExpressionWidget *popup = openPopup(person);
    if (!popup)
        return QString();
    // The path is captured by value, because the chooser stays set after this method has returned,
    // until cleanup() removes it.
    MyExpressionWidget::setFileChooser([path](QWidget *) { return path; });
    // Counted before the slot runs, so a row written during the call is noticed too.
    const int before = faceRows();
    popup->onAddExpressionSlot();
    if (!QTest::qWaitFor([before] { return faceRows() == before + 1; }, 10000))
        return QString();
    // The highest rowid is the row inserted last, which is the one just waited for.
    return queryValue("SELECT Face_Guid FROM vel_User_Face ORDER BY rowid DESC LIMIT 1", {}).toString();
}

void TestCustomFaces::popupOpensAboveTheButtonAndFollowsIt()
{
    PersonChatDialog *person = page();
    QToolButton *button = person->emoticonButton();
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(button->isChecked());
    // A QPointer, because the test also checks that the popup is destroyed: it turns null when the
    // object goes, where a plain pointer would dangle.
    QPointer<MyExpressionWidget> popup = person->expressionPopup();
    QVERIFY(popup);
    QVERIFY(popup->isVisible());
    const QPoint corner = button->mapToGlobal(QPoint(0, 0));
    // The popup shares the button's left edge and starts 250 pixels above its top. With the button
    // at (300, 700) on the screen, the popup is expected at (300, 450).
    QCOMPARE(popup->pos(), QPoint(corner.x(), corner.y() - 240 - 10));
    QCOMPARE(popup->pages()->currentIndex(), 0);
    // isHidden() reports the button's own state, whether or not the windows around it are visible.
    QVERIFY(popup->gearButton()->isHidden());
    // All ten columns of built-in faces fit, whatever the popup's style.
    ExpressionTableWidget *grid = popup->systemPage()->table();
    QCOMPARE(grid->columnWidth(0), ExpressionWidget::CellSize);
    QCOMPARE(grid->rowHeight(0), ExpressionWidget::CellSize);

    // The whole page with its popup, for a look at the tool bar.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    const QPixmap pagePicture = person->window()->grab();
    const QPixmap popupPicture = popup->grab();
    // As wide as the wider picture and as tall as both, the popup above the page. A 700 x 500 page
    // and a 400 x 240 popup give 700 x 740.
    QPixmap both(qMax(pagePicture.width(), popupPicture.width()), pagePicture.height() + popupPicture.height());
    both.fill(Qt::white);
    QPainter painter(&both);
    painter.drawPixmap(0, 0, popupPicture);
    painter.drawPixmap(0, popupPicture.height(), pagePicture);
    // Ended by hand, since the pixmap is saved while the painter is still in scope.
    painter.end();
    QVERIFY(both.save(folder + QStringLiteral("/emoticon_popup.png")));

    // A second press closes it at once, without the 100 ms delay.
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!button->isChecked());
    // The page lets go of the popup at once, while the object itself is deleted later from the
    // event loop. That is why this check does not wait and the next one does.
    QVERIFY(!person->expressionPopup());
    QTRY_VERIFY(!popup);
}

void TestCustomFaces::pickedEmoticonGoesInAndThePopupCloses()
{
    PersonChatDialog *person = page();
    person->composer()->input()->clear();
    QPointer<MyExpressionWidget> popup = openPopup(person);
    QVERIFY(popup);
    ExpressionTableWidget *grid = popup->systemPage()->table();
    // The click is given as the grid's own signal, with the second built-in face, whose text code
    // the message body must then contain.
    emit grid->itemClicked(grid->item(0, 1));
    QString body;
    QString subject;
    QList<ImageInfo> pictures;
    person->composer()->input()->toVmfBody(body, subject, pictures);
    QVERIFY2(body.contains(QStringLiteral("/:dx")), qPrintable(body));
    // A pick, unlike a press on the button, closes the popup after a delay. This check must come
    // before the event loop runs again, as the waiting check that follows lets the delay pass.
    QVERIFY(person->expressionPopup());
    QTRY_VERIFY(!person->expressionPopup());
    QVERIFY(!person->emoticonButton()->isChecked());
    QTRY_VERIFY(!popup);
    person->composer()->input()->clear();
}

void TestCustomFaces::gearOnlyOnTheCustomPage()
{
    MyExpressionWidget *popup = openPopup(page());
    QVERIFY(popup);
    // The strip's rows and the pages go together: row 0 is the built-in faces, row 1 the custom
    // ones. The gear belongs to row 1 only.
    popup->strip()->setCurrentRow(1);
    QCOMPARE(popup->pages()->currentIndex(), 1);
    QVERIFY(!popup->gearButton()->isHidden());

    // The gear's menu enters manage mode; the strip leaves the bar alone.
    whenMenu([](QMenu *menu) {
        QCOMPARE(menuEntries(menu), (QStringList{"Add expression", "Manage expression"}));
        choose(menu, 1);
    });
    // The checks below follow directly, so the menu has to be opened and answered within this
    // call. That is why whenMenu() was armed first.
    popup->on_btn_set_released();
    QVERIFY(popup->titleLabel()->isHidden());
    QVERIFY(!popup->deleteButton()->isHidden());
    // In manage mode the delete button is shown but stays disabled until a face is selected.
    QVERIFY(!popup->deleteButton()->isEnabled());
    QVERIFY(popup->customPage()->table()->isManaging());
    // Going back to the built-in faces hides the gear but does not end manage mode; only the quit
    // button brings the title back.
    popup->strip()->setCurrentRow(0);
    QVERIFY(popup->gearButton()->isHidden());
    QVERIFY(!popup->deleteButton()->isHidden());
    QTest::mouseClick(popup->quitButton(), Qt::LeftButton);
    QVERIFY(!popup->titleLabel()->isHidden());
    QVERIFY(!popup->customPage()->table()->isManaging());

    // Reopening always starts on the built-in faces.
    popup->hide();
    popup->show();
    QCOMPARE(popup->pages()->currentIndex(), 0);
    QCOMPARE(popup->strip()->currentRow(), 0);
}

void TestCustomFaces::popupHidesOnDeactivationExceptDuringTheDialog()
{
    MyExpressionWidget *popup = openPopup(page());
    QVERIFY(popup);
    QSignalSpy hides(popup, &MyExpressionWidget::sgnHide);
    bool openDuringDialog = false;
    // Takes the place of the file dialog. The deactivation sent here is what the popup would get
    // when a real dialog takes the focus, and sendEvent() delivers it before returning. The empty
    // path is a choice of nothing, so no face is added.
    MyExpressionWidget::setFileChooser([&](QWidget *) {
        openDuringDialog = popup->isDialogOpen();
        QEvent deactivate(QEvent::WindowDeactivate);
        QApplication::sendEvent(popup, &deactivate);
        return QString();
    });
    popup->onAddExpressionSlot();
    QVERIFY(openDuringDialog);
    QCOMPARE(hides.count(), 0);
    QVERIFY(!popup->isDialogOpen());

    // The same event once the dialog is closed: now it must hide the popup, with exactly one
    // signal.
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(popup, &deactivate);
    QCOMPARE(hides.count(), 1);
}

// Follows one face all the way: shown in the grid from the chosen file, copied to the face folder,
// uploaded, registered with CreateFace and confirmed by the server, which fills Face_Id. The GUID
// given at the start ties all of these together.
void TestCustomFaces::addedFaceIsUploadedRegisteredAndRecorded()
{
    const QString path = picture(QStringLiteral("green.png"), Qt::green);
    PersonChatDialog *person = page();
    MyExpressionWidget *popup = openPopup(person);
    MyExpressionWidget::setFileChooser([path](QWidget *) { return path; });
    popup->onAddExpressionSlot();
    // Shown at once, from the chosen file, before the server has it.
    CustomExpressionTableWidget *grid = popup->customPage()->table();
    // The new face is expected in the very first cell, so the table must still be empty. Tests
    // that leave faces behind have to run after this one.
    QVERIFY(grid->item(0, 0));
    const QString shownGuid = grid->item(0, 0)->data(CustomExpressionTableWidget::FaceGuidRole).toString();
    QCOMPARE(grid->item(0, 0)->data(CustomExpressionTableWidget::PathRole).toString(), path);

    Packet create;
    QVERIFY(m_server.waitForCommand(Command::CreateFace, 10000, &create));
    const QString faceGuid = create.parameterAt(0);
    QCOMPARE(faceGuid, shownGuid);
    // The table names the application's own copy and not the chosen file: the GUID with the
    // picture's suffix, in the face folder.
    const QString copy = queryValue("SELECT File_Path FROM vel_User_Face WHERE Face_Guid = ?", {faceGuid}).toString();
    QCOMPARE(QFileInfo(copy).fileName(), faceGuid + QStringLiteral(".png"));
    QCOMPARE(QFileInfo(copy).absolutePath(), app()->settings()->expressionPath());
    QFile original(path);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    // The file server keeps the upload under the face's GUID. The pointer is null when nothing
    // arrived, hence the test before isComplete().
    const FileServer::StoredFile *stored = m_server.files().file(faceGuid);
    QVERIFY(stored && stored->isComplete());
    // Comparing with the digest of the chosen file shows that the picture was uploaded byte for
    // byte.
    QCOMPARE(stored->md5, QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    // The server's answer confirms the row.
    QTRY_VERIFY(!queryValue("SELECT Face_Id FROM vel_User_Face WHERE Face_Guid = ?", {faceGuid}).toString().isEmpty());
    QVERIFY(m_warnings.isEmpty());
}

void TestCustomFaces::samePictureIsRefused()
{
    const QString first = picture(QStringLiteral("blue.png"), Qt::blue);
    QVERIFY(!addFace(first).isEmpty());
    // Takes the first face's command out, so that the last check of this test can only see one
    // caused by the twin.
    QVERIFY(m_server.waitForCommand(Command::CreateFace, 5000));
    const QString twin = m_files.filePath(QStringLiteral("same-bytes-other-name.png"));
    QVERIFY(QFile::copy(first, twin));
    const int rows = faceRows();
    const QStringList files = faceFolderFiles();

    MyExpressionWidget *popup = openPopup(page());
    popup->addExpressionFile(twin);
    // Checked without waiting: the refusal has to come within the call, before any upload.
    QCOMPARE(m_warnings, QStringList{"Custom expressions already exist"});
    QCOMPARE(faceRows(), rows);
    QCOMPARE(faceFolderFiles(), files);
    QVERIFY(!m_server.waitForCommand(Command::CreateFace, 200));
}

void TestCustomFaces::failedAdditionLeavesNothing_data()
{
    // An empty content stands for a sound picture, made by picture(), which the server then
    // refuses with the given code. The other rows bring a file that holds no picture and fail
    // without that refusal.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("refuseCode");
    QTest::newRow("upload refused") << "red.png" << QByteArray() << 510;
    QTest::newRow("no readable animation") << "broken.gif" << QByteArray("not a picture") << 0;
    QTest::newRow("no picture at all") << "garbage.png" << QByteArray("not a picture either") << 0;
}

// Whatever the cause, a failed addition must leave the table, the face folder and the server as
// they were, with a single warning. The grid is checked by its next free cell, counted row by row:
// with 8 columns and 10 faces that is row 1, column 2, and 1 * 8 + 2 is 10 again.
void TestCustomFaces::failedAdditionLeavesNothing()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(int, refuseCode);
    QString path = m_files.filePath(name);
    if (content.isEmpty()) {
        path = picture(name, Qt::red);
    } else {
        // The file is closed at the end of this block, so its content is on disk before the popup
        // reads it.
        QFile broken(path);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write(content);
    }
    FileServer::Knobs knobs;
    knobs.refuseUploadCode = refuseCode;
    m_server.files().setKnobs(knobs);
    const int rows = faceRows();
    const QStringList files = faceFolderFiles();

    MyExpressionWidget *popup = openPopup(page());
    MyExpressionWidget::setFileChooser([path](QWidget *) { return path; });
    popup->onAddExpressionSlot();
    // Waits, because a refused upload is only known when the server answers. The checks after it
    // rely on the failure having been handled by then.
    QTRY_COMPARE(m_warnings, QStringList{"The picture could not be added as a custom expression."});
    QCOMPARE(faceRows(), rows);
    QCOMPARE(faceFolderFiles(), files);
    QVERIFY(!m_server.waitForCommand(Command::CreateFace, 200));
    // The cell shown meanwhile goes too.
    QCOMPARE(popup->customPage()->nextRow() * CustomExpressionTableWidget::Columns
                 + popup->customPage()->nextColumn(),
             rows);
}

void TestCustomFaces::deletedFaceLeavesServerTableAndFolder()
{
    const QString faceGuid = addFace(picture(QStringLiteral("yellow.png"), Qt::yellow));
    QVERIFY(!faceGuid.isEmpty());
    // The deletion starts only once the server has confirmed the face.
    QTRY_VERIFY(!queryValue("SELECT Face_Id FROM vel_User_Face WHERE Face_Guid = ?", {faceGuid}).toString().isEmpty());
    // Read now, because the path cannot be looked up once the row is deleted.
    const QString copy = queryValue("SELECT File_Path FROM vel_User_Face WHERE Face_Guid = ?", {faceGuid}).toString();
    QVERIFY(QFile::exists(copy));
    PersonChatDialog *person = page();
    // addFace() left the popup open. Closing it makes openPopup() press the button again, so the
    // face is looked for in a popup opened after it was added.
    person->hideExpression();
    MyExpressionWidget *popup = openPopup(person);
    popup->strip()->setCurrentRow(1);
    popup->onManageExpressionSlot();
    CustomExpressionTableWidget *grid = popup->customPage()->table();
    QTableWidgetItem *face = grid->findFace(faceGuid);
    QVERIFY(face);
    // visualItemRect() gives viewport coordinates, so the click goes to the viewport and not to
    // the table around it.
    const QPoint centre = grid->visualItemRect(face).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QVERIFY(popup->deleteButton()->isEnabled());
    // The press alone deletes. The cell goes at once, while the row is waited for further down.
    QTest::mousePress(popup->deleteButton(), Qt::LeftButton);
    QVERIFY(!grid->findFace(faceGuid));

    Packet remove;
    QVERIFY(m_server.waitForCommand(Command::DeleteFace, 5000, &remove));
    // DeleteFace carries the GUID as its second parameter, CreateFace as its first.
    QCOMPARE(remove.parameterAt(1), faceGuid);
    QTRY_COMPARE(queryValue("SELECT COUNT(*) FROM vel_User_Face WHERE Face_Guid = ?", {faceGuid}).toInt(), 0);
    // Does not wait, so the file has to be gone no later than the row.
    QVERIFY(!QFile::exists(copy));
}

void TestCustomFaces::toolBarShowsItsIcons()
{
    PersonChatDialog *person = page();
    const QList<QToolButton *> buttons = person->findChildren<QToolButton *>();
    // Keeps the loop from passing over an empty or shortened list of buttons.
    QVERIFY(buttons.size() >= 11);
    for (QToolButton *button : buttons) {
        if (button->toolButtonStyle() == Qt::ToolButtonTextOnly || button->icon().isNull())
            QFAIL(qPrintable(QStringLiteral("no icon: %1").arg(button->toolTip())));
        const QSize size = button->iconSize();
        for (QIcon::Mode mode : {QIcon::Normal, QIcon::Active}) {
            const QImage drawn = button->icon().pixmap(size, mode, QIcon::Off).toImage();
            QVERIFY2(!drawn.isNull(), qPrintable(button->toolTip()));
            // Counts the pixels that are not fully transparent: the comparison gives 1 or 0, which
            // is added. An icon can be non-null and still draw nothing; such a one ends at 0 and
            // fails.
            int inked = 0;
            for (int y = 0; y < drawn.height(); ++y) {
                for (int x = 0; x < drawn.width(); ++x)
                    inked += qAlpha(drawn.pixel(x, y)) > 0;
            }
            QVERIFY2(inked > 0, qPrintable(button->toolTip()));
        }
    }
}

void TestCustomFaces::chatLogOpensWithAFreshToken()
{
    PersonChatDialog *person = page();
    // With the stored token emptied, the token found in the address below must have been obtained
    // after the press.
    app()->setWebToken(QString());
    QTest::mousePress(person->chatLogButton(), Qt::LeftButton);
    QTRY_VERIFY(UrlView::window(QStringLiteral("message_manager")));
    const QUrl url = person->chatLogUrl();
    QCOMPARE(url.path(), QStringLiteral("/addin/roam/org.html"));
    const QUrlQuery query(url);
    QCOMPARE(query.queryItemValue(QStringLiteral("selected")), Peer);
    QCOMPARE(query.queryItemValue(QStringLiteral("uid")), app()->loginValues().userId);
    QCOMPARE(query.queryItemValue(QStringLiteral("ssid")), app()->loginValues().siteId);
    // Needed before the comparison that follows, which two empty tokens would pass.
    QVERIFY(!app()->loginValues().webToken.isEmpty());
    QCOMPARE(query.queryItemValue(QStringLiteral("token")), app()->loginValues().webToken);
    QTest::mouseRelease(person->chatLogButton(), Qt::LeftButton);
    // Windows are found by name, so this one is closed and not left open for the tests after it.
    UrlView::window(QStringLiteral("message_manager"))->close();
}

void TestCustomFaces::addToContactOffersTheCategories()
{
    PersonChatDialog *person = page();
    ContactsManager *contacts = app()->dataManager()->contactsManager();
    QStringList expected{QStringLiteral("Default Group")};
    QString firstId;
    QStringList ids;
    for (auto it = contacts->categoryMap().cbegin(); it != contacts->categoryMap().cend(); ++it) {
        // The category with the empty key is not listed under its own name; the fixed first entry
        // of the expected list is the default group.
        if (!it.key().isEmpty())
            ids << it.key();
    }
    // Ids are compared as numbers, so 9 comes before 10, where text order would put 10 first.
    std::sort(ids.begin(), ids.end(), [](const QString &a, const QString &b) { return a.toLongLong() < b.toLongLong(); });
    for (const QString &id : qAsConst(ids))
        expected << contacts->categoryMap().value(id)->name();
    QStringList shown;
    whenMenu([&shown](QMenu *menu) {
        shown = menuEntries(menu);
        // Picks the last entry: the category with the highest id, or the default group if there
        // are no others.
        choose(menu, menu->actions().size() - 1);
    });
    person->onAddtoContactBtnPressed();
    QCOMPARE(shown, expected);
    Packet add;
    QVERIFY(m_server.waitForCommand(Command::ContactAdd, 5000, &add));
    QCOMPARE(add.parameterAt(0), Peer);
    // Follows from choosing the last entry. With ids 3 and 12 the packet must name 12; with no
    // categories the choice is the default group and the group id is empty.
    QCOMPARE(QString::fromUtf8(add.property(QStringLiteral("groupid"))), ids.isEmpty() ? QString() : ids.last());
    // The button was acted on by its pressed slot, so it must not be left looking pressed after
    // the menu has closed.
    QVERIFY(!person->addContactButton()->isDown());
}

void TestCustomFaces::createDiscussionStartsWithBothPeople()
{
    PersonChatDialog *person = page();
    const QWidgetList widgets = QApplication::topLevelWidgets();
    // The windows open beforehand. The dialog is found as the first new top-level window of its
    // type, so one left by something else is not mistaken for it.
    const QSet<QWidget *> before(widgets.cbegin(), widgets.cend());
    QTest::mousePress(person->discussButton(), Qt::LeftButton);
    QTest::mouseRelease(person->discussButton(), Qt::LeftButton);
    CreateDiscussionDialog *dialog = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (!before.contains(widget))
            dialog = dialog ? dialog : qobject_cast<CreateDiscussionDialog *>(widget);
    }
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->isModal());
    // The order counts: the peer first, then the user, each as the prefix and the id, such as
    // Person@U00002.
    QCOMPARE(dialog->m_selectedKeys,
             (QStringList{QStringLiteral("Person@") + Peer, QStringLiteral("Person@") + app()->loginValues().userId}));
    // The dialog destroys itself after being accepted, which only a guarded pointer can show.
    QPointer<CreateDiscussionDialog> alive = dialog;
    dialog->onAccept();
    QTRY_VERIFY(!alive);
}

// A collection of pictures at the pixel bound: the custom tab opens with
// placeholders, each cell and the hover picture come from the worker, and a
// closed picker's pictures not yet begun are not decoded.
void TestCustomFaces::customTabDecodesOffTheGuiThread()
{
    constexpr int Faces = 6;
    // 8192 x 8192 is 67,108,864 pixels a picture, slow enough to decode that requests are still
    // queued when the picker is closed further down.
    const QByteArray huge = hugePng(QSize(8192, 8192));
    for (int i = 0; i < Faces; ++i) {
        const QString path = m_files.filePath(QStringLiteral("huge%1.png").arg(i));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(huge) == huge.size());
        file.close();
        // The values go in by position, so they must follow the table's column order. For i = 2
        // the row is HUGE2, id2, the path and a time ending in 02.000.
        QSqlQuery insert = boundQuery("INSERT INTO vel_User_Face VALUES (?, ?, ?, ?)",
                                      {QStringLiteral("HUGE%1").arg(i), QStringLiteral("id%1").arg(i), path,
                                       QStringLiteral("2020-01-01 10:00:%1.000").arg(i, 2, 10, QLatin1Char('0'))});
        QVERIFY(insert.exec());
    }
    // Runs on an early return from a failed check too, so the huge faces do not stay in the table
    // for later tests.
    const auto dropRows = qScopeGuard([] { boundQuery("DELETE FROM vel_User_Face WHERE Face_Guid LIKE 'HUGE%'", {}).exec(); });
    PictureDecodeService &pictures = app()->chatManager()->directory().pictures();
    // Made before the popup opens, so its count of decodes on the GUI thread covers the opening
    // and everything after it.
    const DecodeWork work;

    PersonChatDialog *person = page();
    MyExpressionWidget *popup = openPopup(person);
    QVERIFY(popup);
    QListWidget *strip = popup->strip();
    QTest::mouseClick(strip->viewport(), Qt::LeftButton, Qt::NoModifier,
                      strip->visualItemRect(strip->item(1)).center());
    QCOMPARE(popup->pages()->currentWidget(), popup->customPage());
    CustomExpressionTableWidget *grid = popup->customPage()->table();
    QList<QTableWidgetItem *> cells;
    for (int i = 0; i < Faces; ++i) {
        QTableWidgetItem *cell = grid->findFace(QStringLiteral("HUGE%1").arg(i));
        QVERIFY(cell);
        // The icon is already set here, before the event loop has run to bring pictures from the
        // workers.
        QVERIFY(!cell->icon().isNull());
        cells << cell;
    }
    // Opening the tab must have decoded nothing on the GUI thread. The same is checked again after
    // the pictures arrive, after the hover and at the end.
    QCOMPARE(work.guiDecodes(), 0);

    QTRY_COMPARE_WITH_TIMEOUT(grid->waitingFaces(), 0, 120000);
    QCOMPARE(work.guiDecodes(), 0);
    const QImage shot = grid->viewport()->grab().toImage();
    for (QTableWidgetItem *cell : qAsConst(cells))
        QCOMPARE(shot.pixelColor(grid->visualItemRect(cell).center()), QColor(Qt::black));

    // The pointer over the third face, as the window system reports it to
    // the grid (the offscreen cursor finds the chat window under the popup).
    const QPoint over = grid->visualItemRect(cells.at(2)).center();
    QMouseEvent move(QEvent::MouseMove, over, grid->viewport()->mapToGlobal(over), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &move);
    QTRY_VERIFY(grid->previewFrame()->isVisible());
    QVERIFY(grid->previewFrame()->geometry().contains(over));
    const QImage still = grid->previewFrame()->pixmap().toImage();
    QCOMPARE(still.size(), QSize(CustomExpressionTableWidget::FaceSize, CustomExpressionTableWidget::FaceSize));
    QCOMPARE(still.pixelColor(25, 25), QColor(Qt::black));
    QVERIFY(!grid->isPreviewPlaying());
    QCOMPARE(work.guiDecodes(), 0);
    QVERIFY(popup->grab().save(screenshotFolder() + QStringLiteral("/custom_emoticons.png")));

    // Closed before its pictures came: those a worker had not begun are
    // never decoded.
    QTest::mouseClick(person->emoticonButton(), Qt::LeftButton);
    QPointer<MyExpressionWidget> reopened = openPopup(person);
    QVERIFY(reopened);
    // Read straight after reopening, before the event loop can hand over any finished picture.
    const int waiting = pictures.pending();
    // More must be waiting than the last check allows to be decoded, or that check would prove
    // nothing. With 2 threads at least 4 have to wait, while at most 3 decodes may follow: two
    // already begun and the marker.
    QVERIFY2(waiting > PictureDecodeService::Threads + 1, qPrintable(QString::number(waiting)));
    QTest::mouseClick(person->emoticonButton(), Qt::LeftButton);
    QTRY_VERIFY(!reopened);
    QCOMPARE(pictures.pending(), 0);
    // A second counter from here on, so the decodes made for the first opening are not counted.
    const DecodeWork afterClose;
    // One asked for after them comes once their turns have passed.
    QObject marker;
    bool marked = false;
    pictures.decodeData(hugePng(QSize(2, 2)), QSize(), &marker, [&marked](const QImage &) { marked = true; });
    QTRY_VERIFY_WITH_TIMEOUT(marked, 120000);
    // The marker, and at most the ones already begun.
    QVERIFY2(afterClose.decodes() <= PictureDecodeService::Threads + 1,
             qPrintable(QString::number(afterClose.decodes())));
    QCOMPARE(work.guiDecodes(), 0);
}

// The server lists as many faces as a list may bring; the file server makes
// five of them 10 MiB under names that leave the folder, the rest a fair
// size. A login fetches no face past its bound, no more faces and bytes
// than a run fetches, all inside the face folder, and logs what it left.
void TestCustomFaces::faceListIsFetchedWithinItsBounds()
{
    Company::Account *demo = m_server.company().account(QStringLiteral("demo"));
    QVERIFY(demo);
    // A copy of the account's own list, put back by the guard below.
    const QList<Company::Face> listed = demo->faces;
    const QStringList filesBefore = faceFolderFiles();
    // Runs however the test ends. The files are removed before the rows, because their paths are
    // read from those rows.
    auto restore = qScopeGuard([&] {
        demo->faces = listed;
        for (const QString &path :
             queryRows("SELECT File_Path FROM vel_User_Face WHERE Face_Guid LIKE 'BOUND%' AND File_Path <> ''"))
            QFile::remove(path);
        boundQuery("DELETE FROM vel_User_Face WHERE Face_Guid LIKE 'BOUND%'", {}).exec();
    });
    const QByteArray huge(10 * 1024 * 1024, 'G');
    const QByteArray fair(160 * 1024, 'f');
    const int hugeFaces = 5;
    demo->faces.clear();
    for (int i = 0; i < FieldBounds::Emoticons; ++i) {
        // Padded to four digits so that text order is number order: the last query picks the five
        // large faces with a plain comparison against BOUND-0005.
        const QString guid = QStringLiteral("BOUND-%1").arg(i, 4, 10, QLatin1Char('0'));
        demo->faces.append({QStringLiteral("face %1").arg(i), guid, QDateTime::currentMSecsSinceEpoch() * 1000});
        if (i < hugeFaces)
            m_server.files().addFile(QStringLiteral("../../../huge%1.gif").arg(i), huge, guid);
        else
            m_server.files().addFile(QStringLiteral("face%1.gif").arg(i), fair, guid);
    }

    // Set up before the list is asked for, so that the end of the run cannot be missed.
    QSignalSpy finished(chat(), &ChatManager::emoticonDownloadFinished);
    app()->socket()->addGetCustomExpressionListPacket();
    // The login's own run may end first, with nothing left out.
    const auto run = [&finished]() -> QVariantList {
        // Gives the first finished run that left something out, or an empty list while there is
        // none. It reads the spy afresh at each call, which is what lets the wait below poll it.
        for (const QVariantList &ended : qAsConst(finished)) {
            if (ended.at(1).toInt() > 0)
                return ended;
        }
        return {};
    };
    QTRY_VERIFY_WITH_TIMEOUT(!run().isEmpty(), 60000);

    const int fetched = run().at(0).toInt();
    // How many fair faces of 163,840 bytes the byte bound holds, rounded down. A bound of 16 MiB
    // would give 102.
    const int fit = int(FieldBounds::EmoticonsFetchedBytes / fair.size());
    // Whichever bound is met first decides. The five large faces come first in the list and use up
    // five of the run's requests without being kept. With 200 requests allowed and room for 102
    // faces, the result is the smaller of 102 and 195.
    QCOMPARE(fetched, qMin(fit, FieldBounds::EmoticonsFetched - hugeFaces));
    // Never asked for, and the large ones.
    const int leftOut = run().at(1).toInt();
    // At least the faces beyond the request bound and the five large ones, at most everything not
    // fetched. With 1000 listed, 200 requests and 102 fetched, that is from 805 to 898.
    QVERIFY2(leftOut >= FieldBounds::Emoticons - FieldBounds::EmoticonsFetched + hugeFaces
                 && leftOut <= FieldBounds::Emoticons - fetched,
             qPrintable(QString::number(leftOut)));
    // Every listed face gets its row, fetched or not. One without a picture is told by its empty
    // File_Path.
    QCOMPARE(queryValue("SELECT COUNT(*) FROM vel_User_Face WHERE Face_Guid LIKE 'BOUND%'").toInt(),
             FieldBounds::Emoticons);
    const QStringList saved =
        queryRows("SELECT File_Path FROM vel_User_Face WHERE Face_Guid LIKE 'BOUND%' AND File_Path <> ''");
    QCOMPARE(saved.size(), fetched);
    // The canonical form resolves links and parent steps, so the comparison in the loop shows
    // where each file really lies, whatever name the server gave it. For a file that does not
    // exist canonicalPath() is empty, which fails the comparison too.
    const QString folder = QFileInfo(app()->settings()->expressionPath()).canonicalFilePath();
    qint64 bytes = 0;
    for (const QString &path : saved) {
        const QFileInfo file(path);
        QCOMPARE(file.canonicalPath(), folder);
        QVERIFY(file.size() <= FieldBounds::EmoticonBytes);
        bytes += file.size();
    }
    QVERIFY(bytes <= FieldBounds::EmoticonsFetchedBytes);
    // The folder grew by exactly the fetched faces, so an abandoned download left no partial file
    // there.
    QCOMPARE(faceFolderFiles().size(), filesBefore.size() + fetched);
    // The large ones are not fetched.
    QVERIFY(queryRows("SELECT File_Path FROM vel_User_Face WHERE Face_Guid LIKE 'BOUND%' "
                      "AND Face_Guid < 'BOUND-0005' AND File_Path <> ''")
                .isEmpty());
}

VEL_APP_TEST_MAIN(TestCustomFaces)
#include "tst_customfaces.moc"
