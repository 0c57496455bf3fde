/*
 * Tests the chat composer alone and inside the person and group pages. The first two tests build a
 * composer from the running application's settings, emoticon map and pictures, and give its input
 * box a context before using it. They act through the child widgets, then read the result back
 * from the settings or the input box. The last test drives a page's input box and catches the
 * message box it raises.
 */
#include "support/runningapp.h"
#include "Chat/Expression/expressiontablewidget.h"
#include "Chat/Expression/expressionwidget.h"
#include "Chat/chatcomposer.h"
#include "Chat/chatviewservices.h"
#include "Chat/groupchatdialog.h"
#include "Chat/personchatdialog.h"
#include "Tool/qbasemessagebox.h"
#include "Data/appsettings.h"
#include "Text/inputtextbrowser.h"
#include "Tool/audiorecordwidget.h"
#include "Tool/fontcolordialog.h"
#include "Chat/Engine/chatmanager.h"
#include "Data/datamanager.h"
#include "Chat/chatviewservices.h"
#include "support/apptestmain.h"

#include <QComboBox>
#include <QTemporaryFile>
#include <QtTest>

class TestChatComposer : public QObject
{
    Q_OBJECT

private slots:
    void fontBarSetsTheChatFont();
    void emoticonPickGoesIntoTheBox();
    void pagesComposeThroughIt();
};

void TestChatComposer::fontBarSetsTheChatFont()
{
    AppSettings *settings = runningApp()->settings();
    // A known start value, so that the later change to Georgia is a real change and not a font
    // left in the shared settings.
    settings->setTextInfo(QStringLiteral("Verdana"), 12);
    ChatComposer composer(*runningApp()->settings(), &runningApp()->chatManager()->m_emoticonMap,
                          runningApp()->dataManager()->pictures());
    composer.input()->setContext(ChatViewServices::of(*runningApp()->chatManager()).context());
    composer.showFontBar(true);
    // The composer itself is never shown here, so isVisible() would be false either way;
    // isHidden() reports the bar's own state.
    QVERIFY(!composer.fontBar()->isHidden());
    QCOMPARE(composer.fontBar()->fontFamily(), QStringLiteral("Verdana"));
    auto *families = composer.fontBar()->findChild<QComboBox *>(QStringLiteral("fontComboBox"));
    // The font is looked up by item data, not by label. If it is missing, findData() gives -1,
    // nothing is selected and the comparisons below fail.
    families->setCurrentIndex(families->findData(QStringLiteral("Georgia")));
    QCOMPARE(settings->fontFamily(), QStringLiteral("Georgia"));
    QCOMPARE(composer.input()->fontFamily(), QStringLiteral("Georgia"));
    composer.showFontBar(false);
    QVERIFY(composer.fontBar()->isHidden());
    QVERIFY(composer.recordBar()->isHidden());
}

void TestChatComposer::emoticonPickGoesIntoTheBox()
{
    ChatComposer composer(*runningApp()->settings(), &runningApp()->chatManager()->m_emoticonMap,
                          runningApp()->dataManager()->pictures());
    composer.input()->setContext(ChatViewServices::of(*runningApp()->chatManager()).context());
    composer.show();
    QPointer<ExpressionWidget> panel = composer.showEmoticons(QPoint(10, 10));
    QVERIFY(panel->isVisible());
    // Emitting the table's signal stands in for a click on row 0, column 1. The body is read with
    // no wait, so the pick must reach the box within the emit.
    emit panel->table()->itemClicked(panel->table()->item(0, 1));
    QString body, subject;
    QList<ImageInfo> images;
    composer.input()->toVmfBody(body, subject, images);
    QVERIFY(body.contains(QLatin1String("<Text>/:dx</Text>")));
    QCOMPARE(subject, QStringLiteral("[Face]"));
    // The QPointer turns null once the panel is deleted; the retry runs the event loop, so a
    // deferred deletion passes too.
    QTRY_VERIFY(!panel);
}

void TestChatComposer::pagesComposeThroughIt()
{
    PersonChatDialog person(QStringLiteral("U1"), *runningApp()->chatManager());
    QVERIFY(person.composer());
    QTemporaryFile file;
    QVERIFY(file.open());
    // Not logged in: the page takes the file and refuses it as offline.
    QStringList warnings;
    QBaseMessageBox::setAnswerHandler([&warnings](QBaseMessageBox *box) {
        warnings << box->text();
        return int(QDialog::Accepted);
    });
    QMetaObject::invokeMethod(person.composer()->input(), "onSendFile", Q_ARG(QString, file.fileName()));
    // Reset before the comparison: a failing QCOMPARE returns at once, and the handler would keep
    // a reference to the dead local list.
    QBaseMessageBox::setAnswerHandler({});
    QCOMPARE(warnings, QStringList{QStringLiteral("You are offline, can not send messages.")});

    GroupChatDialog group(QStringLiteral("G1"), *runningApp()->chatManager());
    QVERIFY(group.composer());
    QVERIFY(group.composer()->input());
}

VEL_APP_TEST_MAIN(TestChatComposer)
#include "tst_chatcomposer.moc"
