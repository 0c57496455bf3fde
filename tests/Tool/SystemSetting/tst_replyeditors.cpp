// The quick-reply editor of the settings window, driven by mouse and keys
// as the user does: Return ends the edit of a phrase and presses no button,
// and no empty phrase is saved or shown again.

#include "Data/appsettings.h"
#include "Tool/SystemSetting/quickreplywidget.h"
#include "Tool/SystemSetting/syssettingsdialog.h"
#include "support/appsession.h"
#include "support/apptestmain.h"
#include "support/runningapp.h"
#include "support/settingswindow.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

class TestReplyEditors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void quickReplyReturnEndsTheEdit();

private:
    std::unique_ptr<AppSession> m_session;
};

void TestReplyEditors::initTestCase()
{
    m_session = std::make_unique<AppSession>(QDialog::Accepted, 20);
    QVERIFY(m_session->login());
}

void TestReplyEditors::quickReplyReturnEndsTheEdit()
{
    AppSettings *settings = app()->settings();
    settings->setQuickReplies(QStringList{QStringLiteral("On my way")});
    SysSettingsDialog::Destory();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SysSettingsDialog *dialog = settingsWindow(*app());
    dialog->show();
    dialog->pageList()->setCurrentRow(SysSettingsDialog::MessagePage);
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("btn_QuickReply")), Qt::LeftButton);
    auto *editor = dialog->findChild<QuickReplyWidget *>();
    QVERIFY(editor && editor->isVisible());
    editor->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(editor));
    QPushButton *add = nullptr;
    QPushButton *save = nullptr;
    for (QPushButton *button : editor->findChildren<QPushButton *>()) {
        if (button->text() == QLatin1String("Add"))
            add = button;
        else if (button->text() == QLatin1String("Save"))
            save = button;
    }
    QVERIFY(add && save);
    QListWidget *list = editor->list();
    QCOMPARE(list->count(), 1);
    // A click into a row's field, once the list has placed it.
    const auto clickInto = [list](int row) {
        auto *field = qobject_cast<QLineEdit *>(list->itemWidget(list->item(row)));
        QTRY_VERIFY(field && field->isVisible() && field->width() > 0);
        QTest::mouseClick(field, Qt::LeftButton);
        QTRY_VERIFY(field->hasFocus());
    };

    // A phrase typed into a new row: Return ends its edit and adds no row.
    QTest::mouseClick(add, Qt::LeftButton);
    QCOMPARE(list->count(), 2);
    clickInto(1);
    auto *typed = qobject_cast<QLineEdit *>(list->itemWidget(list->item(1)));
    QTest::keyClicks(typed, QStringLiteral("Thanks"));
    QTest::keyClick(typed, Qt::Key_Return);
    QCOMPARE(list->count(), 2);
    QVERIFY(!typed->hasFocus());
    QVERIFY(editor->isVisible());
    // Nor on an empty row, on blanks, or on the button just clicked.
    QTest::mouseClick(add, Qt::LeftButton);
    QTest::keyClick(add, Qt::Key_Return);
    clickInto(2);
    QTest::keyClick(list->itemWidget(list->item(2)), Qt::Key_Return);
    QTest::mouseClick(add, Qt::LeftButton);
    clickInto(3);
    auto *blanks = qobject_cast<QLineEdit *>(list->itemWidget(list->item(3)));
    QTest::keyClicks(blanks, QStringLiteral("   "));
    QTest::keyClick(blanks, Qt::Key_Enter);
    QCOMPARE(list->count(), 4);

    // What is saved has no empty phrase, and the editor shows none when opened again.
    QTest::mouseClick(save, Qt::LeftButton);
    QVERIFY(!editor->isVisible());
    QCOMPARE(settings->quickReplies(), (QStringList{"On my way", "Thanks"}));
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("btn_QuickReply")), Qt::LeftButton);
    QTRY_COMPARE(editor->rowTexts(), (QStringList{"On my way", "Thanks"}));
    editor->hide();
}

VEL_APP_TEST_MAIN(TestReplyEditors)
#include "tst_replyeditors.moc"
