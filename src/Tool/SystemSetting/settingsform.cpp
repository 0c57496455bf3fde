/*
 * Makes and styles the labels, buttons, tables and cell fields of the settings pages so that they
 * look alike. Labels and buttons are children of the page passed in, which owns them, and each is
 * sized to its translated text. The makers return the widget so that the caller can store it or
 * set it up further. Style sheets used only here stay in the unnamed namespace, while
 * kCellButtonStyle is shared with the pages.
 */
#include "settingsform.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {

const char kPageButtonStyle[] =
    "QPushButton{background:#DCEEF1;border:none;border-radius:5px;min-width:60px;min-height:18px;padding:3 3px}\n"
    "QPushButton:hover{background:#91DCE9}\nQPushButton:pressed{background:#00A6E3}"
    "\nQPushButton:focus{border:1px solid #00a8ff}";
const char kCellEditStyle[] =
    "QLineEdit{background:rgb(237, 237, 237);}QLineEdit:focus{background-color:rgb(255, 255, 255);}";
// A selected cell has the table's own background, so a selection does not show.
const char kTableStyle[] =
    "QTableWidget{border:none;background:rgb(237, 237, 237);}"
    "QTableWidget::item:selected{background:rgb(237, 237, 237);color:black;}";
const char kHeaderStyle[] =
    "QHeaderView::section{padding-left: 4px;min-height:25px;border:none;background:rgb(220, 220, 220);}"
    "QHeaderView::section:selected{padding-left: 4px;min-height:25px;border:none;background:rgb(220, 220, 220);}";

} // namespace

namespace SettingsForm {

// A const array is private to its source file unless declared extern first; the declaration in the
// header included above makes this one visible to the pages.
const char kCellButtonStyle[] = "QToolButton{background:rgb(237, 237, 237);}";

// width is a minimum, not a limit: with 120, a text 90 wide gets 120 and one 150 wide keeps 150,
// so a long translation is not cut. The default 0 leaves the natural size.
QLabel *label(QWidget *page, const char *name, const QString &text, int x, int y, int width)
{
    auto *l = named(new QLabel(text, page), name);
    l->move(x, y);
    l->adjustSize();
    if (width > l->width())
        l->setFixedWidth(width);
    return l;
}

QPushButton *pageButton(QWidget *page, const char *name, const QString &text, int x, int y)
{
    auto *b = named(new QPushButton(text, page), name);
    // Reached by Tab, not taken by a click.
    b->setFocusPolicy(Qt::TabFocus);
    // Set before adjustSize, as the style's padding and minimum width are part of the size
    // computed there.
    b->setStyleSheet(QLatin1String(kPageButtonStyle));
    b->move(x, y);
    b->adjustSize();
    return b;
}

void setupTable(QTableWidget *table)
{
    table->setStyleSheet(QLatin1String(kTableStyle));
    table->setFrameShape(QFrame::NoFrame);
    // With both scroll bars off, the caller must make the table large enough for its rows and
    // columns.
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setShowGrid(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setFocusPolicy(Qt::NoFocus);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(25);
    QHeaderView *header = table->horizontalHeader();
    header->show();
    header->setSectionsClickable(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setStyleSheet(QLatin1String(kHeaderStyle));
}

// Returns the field it was given, so a call can wrap a new expression; the caller still has to
// give the field a parent or a table cell.
QLineEdit *cellEdit(QLineEdit *edit)
{
    edit->setFrame(false);
    edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    edit->setStyleSheet(QLatin1String(kCellEditStyle));
    return edit;
}

} // namespace SettingsForm
