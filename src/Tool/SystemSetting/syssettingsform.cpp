// The settings window's form: the page list, the five pages and the button
// bar, every widget named as the rest of the dialog and the tests find it.

#include "syssettingsdialog.h"

#include "settingsform.h"
#include "Tool/addgroupfromorgdelegate.h"
#include "Tool/addusersorglistview.h"
#include "Data/searchmodel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const char kBarButtonStyle[] =
    "QPushButton{background:#FFFFFF;border:1px solid #e8e8e8;border-radius:2px;min-width:56px;"
    "min-height:22px;padding:0px}\nQPushButton:hover{background:#07abf8}\nQPushButton:pressed{background:#009fe9}"
    "\nQPushButton:focus{border-color:#00a8ff}";
// Colours for the page list: grey text on white, light blue under the mouse, and white on blue for
// the current page. The delegate's paint draws the item panel through the widget's style, which is
// how these rules reach the rows.
const char kListStyle[] =
    "QListView{color:#808080;background-color: #FFFFFF;}\nQListView::item{border: 1px solid #e5e5e5;"
    "border-top:none;border-left:none;border-right:none;}\nQListView::item:hover {background-color: #d4f0ff;}\n"
    "QListView::item:selected{background-color:#00a8ff;color:#FFFFFF}";
// Turns the vertical bar into a slim handle: the arrow buttons get no height and the track is
// transparent, leaving the handle as the one visible part. Its minimum height of 20px keeps it
// easy to grab when the contents are long.
const char kScrollStyle[] =
    "QScrollBar:vertical{width:8px;background:transparent;margin:0px;}"
    "QScrollBar::handle:vertical{background:rgba(180,180,180,130);border-radius:4px;min-height:20px;}"
    "QScrollBar::handle:vertical:hover{background:rgba(150,150,150,150);}"
    "QScrollBar::handle:vertical:pressed{background:rgba(130,130,130,150);}"
    "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0px;}"
    "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:transparent;}";

} // namespace

using namespace SettingsForm;

// In the order of the list; a page that is not there leaves no gap.
const SysSettingsDialog::PageEntry SysSettingsDialog::s_pages[] = {
    {GeneralPage, QT_TRANSLATE_NOOP("SysSettingsDialog", "General"), &SysSettingsDialog::buildGeneralPage, nullptr},
    {MessagePage, QT_TRANSLATE_NOOP("SysSettingsDialog", "Message"), &SysSettingsDialog::buildMessagePage, nullptr},
    {SoundsPage, QT_TRANSLATE_NOOP("SysSettingsDialog", "Sounds"), &SysSettingsDialog::buildSoundsPage, nullptr},
    {HotkeysPage, QT_TRANSLATE_NOOP("SysSettingsDialog", "Hotkeys"), &SysSettingsDialog::buildHotkeysPage, nullptr},
    {SecurityPage, QT_TRANSLATE_NOOP("SysSettingsDialog", "Security"), &SysSettingsDialog::buildSecurityPage,
     &SysSettingsDialog::hasSecurityPage},
};

SystemSettingListDelegate::~SystemSettingListDelegate() = default;

void SystemSettingListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    // The panel goes down before the base class paints, because the text has to end up on top of
    // it. An option without a widget has no style to ask, and then the base class paints alone.
    if (const QWidget *widget = option.widget)
        widget->style()->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);
    QStyledItemDelegate::paint(painter, option, index);
}

// Ignores both the option and the index, so long titles do not make a row taller. Five pages take
// 5 × 40 = 200 pixels, which fits the window's fixed height of 437 without scrolling.
QSize SystemSettingListDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return QSize(40, 40);
}

void SysSettingsDialog::setupForm()
{
    // The window cannot be resized, so the fixed widths and coordinates used for the list and the
    // pages need not adapt.
    setFixedSize(707, 437);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *row = new QHBoxLayout;
    // The right and bottom margins follow the platform style, while the left and top keep a single
    // pixel so the list sits against the window's edge.
    const int margin = style()->pixelMetric(QStyle::PM_LayoutRightMargin);
    row->setContentsMargins(1, 1, margin, margin);
    row->setSpacing(0);

    m_listWidget = named(new QListWidget(this), "listWidget");
    m_listWidget->setAccessibleName(tr("Settings pages"));
    m_listWidget->setFixedWidth(111);
    m_listWidget->setFrameShape(QFrame::NoFrame);
    m_listWidget->setStyleSheet(QLatin1String(kListStyle));
    // Turns off the focus ring that macOS would draw around the list; other platforms ignore the
    // attribute.
    m_listWidget->setAttribute(Qt::WA_MacShowFocusRect, false);

    m_stackedWidget = named(new QStackedWidget(this), "stackedWidget");
    m_stackedWidget->setMinimumSize(390, 391);
    m_stackedWidget->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);"));
    m_stackedWidget->setFrameShape(QFrame::NoFrame);
    for (const PageEntry &entry : s_pages) {
        // present and build are pointers to members, hence the call through this. A skipped page
        // leaves no item and no stack entry, so the following pages move up by one row.
        if (entry.present && !(this->*entry.present)())
            continue;
        // Giving the list as parent also inserts the item at its end. The titles are only marked
        // for translation in the table and are translated here, when the form is built.
        auto *item = new QListWidgetItem(tr(entry.title), m_listWidget);
        item->setTextAlignment(Qt::AlignCenter);
        m_stackedWidget->addWidget((this->*entry.build)());
        m_rows.append(entry.page);
    }
    row->addWidget(m_listWidget);
    row->addWidget(m_stackedWidget);
    outer->addLayout(row);

    auto *bar = named(new QWidget(this), "widget_2");
    bar->setMinimumSize(502, 41);
    bar->setAutoFillBackground(true);
    bar->setStyleSheet(QStringLiteral("background-color: #FFFFFF;"));
    auto *buttons = new QHBoxLayout(bar);
    buttons->setSpacing(20);
    buttons->setContentsMargins(0, 6, 10, 10);
    // The stretch comes before the buttons and takes up the spare width, which pushes them to the
    // right.
    buttons->addStretch();
    m_btnYes = named(new QPushButton(tr("Ok"), bar), "btn_yes");
    m_btnCancel = named(new QPushButton(tr("Cancel"), bar), "btn_cancel");
    m_btnApply = named(new QPushButton(tr("Apply"), bar), "btn_apply");
    for (QPushButton *b : {m_btnYes, m_btnCancel, m_btnApply}) {
        b->setFixedHeight(24);
        b->setMinimumWidth(58);
        b->setMaximumWidth(70);
        b->setFocusPolicy(Qt::StrongFocus);
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setStyleSheet(QLatin1String(kBarButtonStyle));
        buttons->addWidget(b);
    }
    outer->addWidget(bar);
}

// Builds the page as a scroll area over one tall widget whose parts stand at fixed coordinates:
// headings at x 20, controls at x 40. No layout moves them, so a part added in the middle means
// shifting the y of what lies below it and checking the contents' minimum height.
QWidget *SysSettingsDialog::buildMessagePage()
{
    // Made without a parent; setupForm puts the returned page into the stack, which then owns it.
    auto *page = named(new QWidget, "page_5");
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = named(new QScrollArea(page), "scrollArea");
    scroll->setMinimumSize(391, 380);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // With no horizontal bar, a control placed beyond the right edge of the viewport could not be
    // scrolled into view, so controls have to stay to the left.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The contents grow with the viewport but are not shrunk below their minimum size. As they
    // have no layout to report a size, that minimum is what makes the page scroll.
    scroll->setWidgetResizable(true);
    scroll->verticalScrollBar()->setStyleSheet(QLatin1String(kScrollStyle));
    layout->addWidget(scroll);

    auto *contents = named(new QWidget, "scrollAreaWidgetContents");
    contents->setMinimumSize(580, 486);
    label(contents, "label_12", tr("Message Setting："), 20, 16);
    m_recvMsg = placed(named(new QCheckBox(tr("Prompt when receive new message"), contents), "checkBox_RecvMsg"),
                       40, 40);
    m_openMsg = placed(named(new QCheckBox(tr("Notify me when contact see my message later"), contents),
                             "checkBox_OpenMsg"), 40, 64);
    label(contents, "label_13", tr("Reply Setting："), 20, 100);
    m_enableReply = placed(named(new QCheckBox(tr("Enable auto reply"), contents), "checkBox_EnableReply"), 40, 124);
    m_btnAutoReply = pageButton(contents, "btn_AutoReply", tr("AntoReply"), 40, 152);
    // Its x is worked out from the auto-reply button instead of being a fixed number, so that
    // button must be made and placed first.
    m_btnQuickReply = pageButton(contents, "btn_QuickReply", tr("QuickReply"), after(m_btnAutoReply, 10), 152);

    label(contents, "label_14", tr("File Setting："), 20, 192);
    QLabel *fileLabel = label(contents, "label_15", tr("Default storage path for received files"), 40, 216);
    m_filePath = named(new QLineEdit(contents), "lineEdit_FilePath");
    // The buddy ties the label to the field, which lets a screen reader announce the field by the
    // label's text.
    fileLabel->setBuddy(m_filePath);
    // The path cannot be typed over but can still be selected and copied. The field ends at 40 +
    // 240 = 280, which leaves 10 pixels before the button at 290.
    m_filePath->setReadOnly(true);
    m_filePath->setGeometry(40, 238, 240, 22);
    m_btnChangeFilePath = pageButton(contents, "btn_changeFilePath", tr("ChangePath"), 290, 238);
    QLabel *dataLabel = label(contents, "label_16", tr("User data path："), 40, 268);
    m_dataPath = named(new QLineEdit(contents), "lineEdit_DataPath");
    dataLabel->setBuddy(m_dataPath);
    m_dataPath->setReadOnly(true);
    m_dataPath->setGeometry(40, 290, 240, 22);
    m_btnChangeDataPath = pageButton(contents, "btn_changeDataPath", tr("ChangePath"), 290, 290);
    m_btnRestorePath = pageButton(contents, "btn_restorePath", tr("RestorePath"), 40, 320);

    label(contents, "label_20", tr("Login notification："), 20, 356);
    m_closeReminder = placed(named(new QRadioButton(tr("Disable online notifications"), contents),
                                   "radio_closeReminder"), 40, 380);
    m_openPartReminder = placed(named(new QRadioButton(tr("Notify when following contact login"), contents),
                                      "radio_openPartReminder"), 40, 404);
    // One of the two options is selected from the start. It is checked before joining the group,
    // which takes over a button that is already checked.
    m_openPartReminder->setChecked(true);
    // The group is exclusive by default and is freed with the contents. The buttons get no ids of
    // their own, so Qt hands out negative ones from -2 down; tell them apart by pointer, not by an
    // id of 0 or 1.
    m_reminderGroup = new QButtonGroup(contents);
    m_reminderGroup->setObjectName(QStringLiteral("btnGroup_Reminder"));
    m_reminderGroup->addButton(m_closeReminder);
    m_reminderGroup->addButton(m_openPartReminder);
    m_btnAddReminder = pageButton(contents, "btn_addReminder", tr("Add"), 290, 404);
    m_reminderView = named(new AddUsersOrgListView(contents), "listView_Reminder");
    m_reminderView->setGeometry(40, 430, 291, 101);
    // The list has no label as a buddy, so its name for screen readers is set directly.
    m_reminderView->setAccessibleName(tr("Contacts whose login is notified"));
    m_reminderView->setStyleSheet(QStringLiteral("background-color: rgb(243, 243, 243);"));
    m_reminderView->setFrameShape(QFrame::NoFrame);
    m_reminderView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Raises the earlier minimum of 486, which would cut off the reminder list: that ends at 430 +
    // 101 = 531, leaving 9 pixels below it.
    contents->setMinimumHeight(540);
    // The scroll area takes ownership of the contents here, so freeing the page frees them and the
    // controls in them.
    scroll->setWidget(contents);
    return page;
}
