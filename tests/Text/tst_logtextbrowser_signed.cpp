// A message that must be signed opens in the favourites viewer only after
// the login password is entered again; the opened state is kept in the row.
#include "Chat/Engine/chatmanager.h"
#include "Text/logtextbrowser.h"
#include "Tool/confirmpassworddialog.h"
#include "support/appsession.h"
#include "support/apptestmain.h"
#include "support/whenmodal.h"
#include "Data/Store/userdatabase.h"
#include "testviewservices.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

#include <memory>

namespace {

// Checks that a must-sign message stays hidden in the viewer until the right password is given.
// Each data row stores its own message in the user database, shows it in a fresh viewer, clicks
// the placeholder and answers the modal dialog through a handler set up beforehand. The outcome is
// then read in three places that have to agree: the document's text, the state property of the
// message's frame and the state column of the stored row. One logged-in session serves both rows.
const QString Peer = QStringLiteral("peer-7");
const QDateTime Noon(QDate(2026, 3, 4), QTime(12, 0));

// A failed query or a missing row gives -100, which keeps it apart from the 0 that toInt() makes
// of an empty column.
int storedState(const QString &msgId)
{
    QSqlQuery query(UserDatabase::connection());
    query.prepare(QStringLiteral("SELECT Msg_State FROM vel_Msg WHERE Msg_ID = ?"));
    query.addBindValue(msgId);
    return query.exec() && query.next() ? query.value(0).toInt() : -100;
}

} // namespace

class TestLogTextBrowserSigned : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_session.reset(new AppSession);
        QVERIFY(m_session->login());
    }

    void cleanupTestCase() { m_session.reset(); }

    void signedMessageOpensWithThePassword_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("opens");
        QTest::newRow("wrong") << "demo12" << false;
        QTest::newRow("right") << "demo123" << true;
    }

    void signedMessageOpensWithThePassword()
    {
        QFETCH(QString, password);
        QFETCH(bool, opens);
        // Both rows write to the same database, so the row's tag goes into the id: "signed-wrong"
        // and "signed-right" never read each other's state.
        const QString msgId = QStringLiteral("signed-") + QTest::currentDataTag();
        const QString body = QStringLiteral("<Msg><Text>the secret www.example.com</Text></Msg>");
        QSqlQuery insert(UserDatabase::connection());
        insert.prepare(QStringLiteral("INSERT INTO vel_Msg (User_ID, Msg_ID, Msg_Content, Msg_State, Msg_Flag) "
                                      "VALUES (?, ?, ?, ?, ?)"));
        insert.addBindValue(Peer);
        insert.addBindValue(msgId);
        insert.addBindValue(body);
        insert.addBindValue(int(ChatManager::Unread));
        insert.addBindValue(LogTextBrowser::MustSignFlag);
        QVERIFY(insert.exec());

        TestViewServices services;
        services.tools = runningApp();
        LogTextBrowser view(services.pictures, nullptr, services.context());
        view.resize(500, 400);
        view.show();
        view.appendMessage(msgId, Peer, Noon, QStringLiteral("Anna"), body, ChatManager::Unread, false,
                           LogTextBrowser::MustSignFlag);
        QVERIFY(!view.document()->toPlainText().contains(QLatin1String("the secret")));
        QTextFrame *frame = view.frameOf(msgId);
        QVERIFY(frame);

        bool answered = false;
        // Arranged before the click, because the dialog runs its own event loop and the test could
        // not reach it from the lines after the click.
        whenModal<ConfirmPasswordDialog>([&](ConfirmPasswordDialog *dialog) {
            dialog->passwordField()->setText(password);
            QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
            // A wrong password leaves the question open until it is cancelled.
            if (dialog->isVisible())
                QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
            answered = true;
        });
        // A cursor made from a frame stands at the frame's start; one block further down its
        // rectangle gives the point to click, already in viewport coordinates.
        QTextCursor inside(frame);
        inside.movePosition(QTextCursor::NextBlock);
        const QPoint at = view.cursorRect(inside).center();
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
        // Seen only once the question's loop has returned and the click is handled.
        QTRY_VERIFY(answered);

        QCOMPARE(view.document()->toPlainText().contains(QLatin1String("the secret")), opens);
        QCOMPARE(frame->frameFormat().property(LogTextBrowser::LogState).toInt(),
                 opens ? int(ChatManager::Signed) : int(ChatManager::Unread));
        QTRY_COMPARE(storedState(msgId), opens ? int(ChatManager::Signed) : int(ChatManager::Unread));
        // The negation binds before the comparison: the placeholder must be gone exactly when the
        // message opened. For "wrong" the text is still there, so false == false holds.
        QVERIFY(!view.document()->toPlainText().contains(QLatin1String("click to view")) == opens);
    }

private:
    std::unique_ptr<AppSession> m_session;
};

VEL_APP_TEST_MAIN(TestLogTextBrowserSigned)
#include "tst_logtextbrowser_signed.moc"
