// A fresh client, before any window or login: each of our screen-reader
// interfaces already answers for a bare widget of its kind, none of the
// widget's own helpers called first. A factory left out of the start-up
// list, or installed only by the first widget of a kind, fails here.

#include "Data/datamanager.h"
#include "Text/styletextbrowser.h"
#include "Tool/SystemSetting/widgettable.h"
#include "View/pagetabaccessible.h"
#include "Workstation/statusbutton.h"
#include "support/apptestmain.h"
#include "support/runningapp.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QToolButton>

class TestStartAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void ourInterfacesAnswerFromStart();
};

void TestStartAccessibility::ourInterfacesAnswerFromStart()
{
    QAccessible::setActive(true);
    QWidget window;

    // Qt's own names a combo box on Linux by its value.
    QLabel label(QStringLiteral("Gender:"), &window);
    QComboBox box(&window);
    box.addItems({QStringLiteral("Male"), QStringLiteral("Female")});
    label.setBuddy(&box);
    QCOMPARE(QAccessible::queryAccessibleInterface(&box)->text(QAccessible::Name), QStringLiteral("Gender"));

    // Qt's own reads a read-only text edit as editable text.
    StyleTextBrowser history(runningApp()->dataManager()->pictures(), &window, false);
    QCOMPARE(QAccessible::queryAccessibleInterface(&history)->role(), QAccessible::Document);

    // Qt's own offers the items and headers only, never the control in a cell.
    WidgetTable table(1, 1, &window);
    auto *check = new QCheckBox(QStringLiteral("Sound"));
    table.setCellWidget(0, 0, check);
    QAccessibleInterface *tableFace = QAccessible::queryAccessibleInterface(&table);
    QCOMPARE(tableFace->childCount(), 1);
    QCOMPARE(tableFace->child(0)->object(), check);

    QToolButton tab(&window);
    tab.setCheckable(true);
    PageTabAccessible::mark(&tab);
    QCOMPARE(QAccessible::queryAccessibleInterface(&tab)->role(), QAccessible::PageTab);

    // The status menu's entries are found under the button even while closed.
    StatusButton status(app()->socket(), app()->session(), &window);
    QAccessibleInterface *statusFace = QAccessible::queryAccessibleInterface(&status);
    QCOMPARE(statusFace->childCount(), 1);
    QCOMPARE(statusFace->child(0)->object(), status.statusMenu());
}

VEL_APP_TEST_MAIN(TestStartAccessibility)

#include "tst_startaccessibility.moc"
