// The settings window's form: the page list, the five pages and the button
// bar, every widget named as the rest of the dialog and the tests find it.

#include "syssettingsdialog.h"

#include "elidedlineedit.h"
#include "Tool/HotKey/hotkeylineedit.h"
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
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const char kPageButtonStyle[] =
    "QPushButton{background:#DCEEF1;border:none;border-radius:5px;min-width:60px;min-height:18px;padding:3 3px}\n"
    "QPushButton:hover{background:#91DCE9}\nQPushButton:pressed{background:#00A6E3}"
    "\nQPushButton:focus{border:1px solid #00a8ff}";
const char kBarButtonStyle[] =
    "QPushButton{background:#FFFFFF;border:1px solid #e8e8e8;border-radius:2px;min-width:56px;"
    "min-height:22px;padding:0px}\nQPushButton:hover{background:#07abf8}\nQPushButton:pressed{background:#009fe9}"
    "\nQPushButton:focus{border-color:#00a8ff}";
const char kCellButtonStyle[] = "QToolButton{background:rgb(237, 237, 237);}";
const char kCellEditStyle[] =
    "QLineEdit{background:rgb(237, 237, 237);}QLineEdit:focus{background-color:rgb(255, 255, 255);}";
const char kTableStyle[] =
    "QTableWidget{border:none;background:rgb(237, 237, 237);}"
    "QTableWidget::item:selected{background:rgb(237, 237, 237);color:black;}";
const char kHeaderStyle[] =
    "QHeaderView::section{padding-left: 4px;min-height:25px;border:none;background:rgb(220, 220, 220);}"
    "QHeaderView::section:selected{padding-left: 4px;min-height:25px;border:none;background:rgb(220, 220, 220);}";
const char kListStyle[] =
    "QListView{color:#808080;background-color: #FFFFFF;}\nQListView::item{border: 1px solid #e5e5e5;"
    "border-top:none;border-left:none;border-right:none;}\nQListView::item:hover {background-color: #d4f0ff;}\n"
    "QListView::item:selected{background-color:#00a8ff;color:#FFFFFF}";
const char kScrollStyle[] =
    "QScrollBar:vertical{width:8px;background:transparent;margin:0px;}"
    "QScrollBar::handle:vertical{background:rgba(180,180,180,130);border-radius:4px;min-height:20px;}"
    "QScrollBar::handle:vertical:hover{background:rgba(150,150,150,150);}"
    "QScrollBar::handle:vertical:pressed{background:rgba(130,130,130,150);}"
    "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0px;}"
    "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:transparent;}";

template <typename T>
T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QLabel *label(QWidget *page, const char *name, const QString &text, int x, int y, int width = 0)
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
    b->setStyleSheet(QLatin1String(kPageButtonStyle));
    b->move(x, y);
    b->adjustSize();
    return b;
}

template <typename T>
T *placed(T *widget, int x, int y)
{
    widget->move(x, y);
    widget->adjustSize();
    return widget;
}

// The x just right of a widget, so a row follows its texts in any language.
int after(const QWidget *widget, int gap = 6)
{
    return widget->x() + widget->width() + gap;
}

void setupTable(QTableWidget *table)
{
    table->setStyleSheet(QLatin1String(kTableStyle));
    table->setFrameShape(QFrame::NoFrame);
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

QLineEdit *cellEdit(QLineEdit *edit)
{
    edit->setFrame(false);
    edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    edit->setStyleSheet(QLatin1String(kCellEditStyle));
    return edit;
}

} // namespace

SystemSettingListDelegate::~SystemSettingListDelegate() = default;

void SystemSettingListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    if (const QWidget *widget = option.widget)
        widget->style()->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);
    QStyledItemDelegate::paint(painter, option, index);
}

QSize SystemSettingListDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return QSize(40, 40);
}

void SysSettingsDialog::setupForm()
{
    setFixedSize(707, 437);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *row = new QHBoxLayout;
    const int margin = style()->pixelMetric(QStyle::PM_LayoutRightMargin);
    row->setContentsMargins(1, 1, margin, margin);
    row->setSpacing(0);

    m_listWidget = named(new QListWidget(this), "listWidget");
    for (const QString &text : {tr("General"), tr("Message"), tr("Sounds"), tr("Hotkeys"), tr("Security")}) {
        auto *item = new QListWidgetItem(text, m_listWidget);
        item->setTextAlignment(Qt::AlignCenter);
    }
    m_listWidget->setAccessibleName(tr("Settings pages"));
    m_listWidget->setFixedWidth(111);
    m_listWidget->setFrameShape(QFrame::NoFrame);
    m_listWidget->setStyleSheet(QLatin1String(kListStyle));
    m_listWidget->setAttribute(Qt::WA_MacShowFocusRect, false);

    m_stackedWidget = named(new QStackedWidget(this), "stackedWidget");
    m_stackedWidget->setMinimumSize(390, 391);
    m_stackedWidget->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);"));
    m_stackedWidget->setFrameShape(QFrame::NoFrame);
    m_stackedWidget->addWidget(buildGeneralPage());
    m_stackedWidget->addWidget(buildMessagePage());
    m_stackedWidget->addWidget(buildSoundsPage());
    m_stackedWidget->addWidget(buildHotkeysPage());
    m_stackedWidget->addWidget(buildSecurityPage());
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

QWidget *SysSettingsDialog::buildGeneralPage()
{
    auto *page = named(new QWidget, "page");
    QLabel *mainPanel = label(page, "label_2", tr(" Main panel："), 20, 24, 78);
    m_openDepartment = placed(named(new QCheckBox(tr("Expand my department when login"), page),
                                    "checkBox_openDeparent"), after(mainPanel), 22);
    label(page, "label_4", tr("When you close main panel："), 20, 64);
    m_hideOnQuitBtn = placed(named(new QRadioButton(tr(" Hide , do not exit"), page), "hideOnQuitBtn"), 40, 90);
    m_quitBtn = placed(named(new QRadioButton(tr("Exit"), page), "quitBtn"), 40, 116);
    m_quitBtn->setChecked(true);
    m_quitBtn->setFocusPolicy(Qt::NoFocus);

    label(page, "label_17", tr("Status setting："), 20, 160);
    QLabel *within = label(page, "label_18", tr("Within"), 40, 188);
    m_autoLeave = named(new QLineEdit(page), "Edit_timeAutoLeave");
    m_autoLeave->setGeometry(after(within), 185, 31, 22);
    m_autoLeave->setPlaceholderText(QStringLiteral("15"));
    label(page, "label_19", tr(" minute(s) if inactive , switch status to Away"), after(m_autoLeave, 2), 188);
    m_autoLeave->setAccessibleName(tr("Minutes before Away"));

    label(page, "label_5", tr("Login setting："), 20, 232);
    m_savePassword = placed(named(new QCheckBox(tr("Save password"), page), "savePasswordCheckbox"), 40, 258);
    m_autoLogin = placed(named(new QCheckBox(tr("Auto login"), page), "autoLoginCheckbox"), after(m_savePassword, 20),
                         258);
    return page;
}

QWidget *SysSettingsDialog::buildMessagePage()
{
    auto *page = named(new QWidget, "page_5");
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = named(new QScrollArea(page), "scrollArea");
    scroll->setMinimumSize(391, 380);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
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
    m_btnQuickReply = pageButton(contents, "btn_QuickReply", tr("QuickReply"), after(m_btnAutoReply, 10), 152);

    label(contents, "label_14", tr("File Setting："), 20, 192);
    QLabel *fileLabel = label(contents, "label_15", tr("Default storage path for received files"), 40, 216);
    m_filePath = named(new QLineEdit(contents), "lineEdit_FilePath");
    fileLabel->setBuddy(m_filePath);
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
    m_openPartReminder->setChecked(true);
    m_reminderGroup = new QButtonGroup(contents);
    m_reminderGroup->setObjectName(QStringLiteral("btnGroup_Reminder"));
    m_reminderGroup->addButton(m_closeReminder);
    m_reminderGroup->addButton(m_openPartReminder);
    m_btnAddReminder = pageButton(contents, "btn_addReminder", tr("Add"), 290, 404);
    m_reminderView = named(new AddUsersOrgListView(contents), "listView_Reminder");
    m_reminderView->setGeometry(40, 430, 291, 101);
    m_reminderView->setAccessibleName(tr("Contacts whose login is notified"));
    m_reminderView->setStyleSheet(QStringLiteral("background-color: rgb(243, 243, 243);"));
    m_reminderView->setFrameShape(QFrame::NoFrame);
    m_reminderView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    contents->setMinimumHeight(540);
    scroll->setWidget(contents);
    return page;
}

QWidget *SysSettingsDialog::buildSoundsPage()
{
    auto *page = named(new QWidget, "page_3");
    label(page, "label", tr("SoundSetting"), 20, 20);
    label(page, "label_9", tr("Turn On/Off the alert sound by switch the Status below"), 20, 48);
    m_soundTable = named(new QTableWidget(SoundCount, 5, page), "SoundtableWidget");
    m_soundTable->setGeometry(20, 80, 470, 101);
    m_btnResetSound = pageButton(page, "Btn_resetSound", tr("RestoreSound"), 20, 196);
    setupSoundTable();
    return page;
}

void SysSettingsDialog::setupSoundTable()
{
    QTableWidget *table = m_soundTable;
    table->setHorizontalHeaderLabels({tr("SoundType"), tr("Test"), tr("Status"), tr("FilePath"), QString()});
    setupTable(table);
    table->horizontalHeader()->setSectionResizeMode(TestColumn, QHeaderView::Fixed);
    // The type and status columns fit their texts in the interface language;
    // the path, elided at its start, gives way down to a readable width.
    const QFontMetrics metrics(table->font());
    int status = 40;
    for (const QString &text : {tr("Open"), tr("Close"), tr("Status")})
        status = qMax(status, metrics.horizontalAdvance(text) + 16);
    const QString names[SoundCount] = {tr("New Message"), tr("Contact Online"), tr("Notice")};
    int type = 0;
    for (const QString &text : {names[0], names[1], names[2], tr("SoundType")})
        type = qMax(type, metrics.horizontalAdvance(text) + 16);
    const int minimumPath = 120;
    type = qMin(type, table->width() - 40 - status - minimumPath - 32);
    const int widths[] = {type, 40, status, table->width() - type - 40 - status - 32, 32};
    // The header's own minimum (from its font and style) would widen the
    // narrow button columns past the table's edge, cutting the last one.
    table->horizontalHeader()->setMinimumSectionSize(qMin(widths[TestColumn], widths[ChooseColumn]));
    for (int c = 0; c < 5; ++c)
        table->setColumnWidth(c, widths[c]);
    for (int row = 0; row < SoundCount; ++row) {
        table->setItem(row, SoundTypeColumn, new QTableWidgetItem(names[row]));
        auto *test = new QToolButton;
        test->setIcon(style()->standardIcon(QStyle::SP_MediaVolume));
        auto *status = new QToolButton;
        auto *choose = new QToolButton;
        choose->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
        for (QToolButton *b : {test, status, choose}) {
            b->setAutoRaise(true);
            b->setStyleSheet(QLatin1String(kCellButtonStyle));
        }
        auto *path = cellEdit(new ElidedLineEdit);
        path->setReadOnly(true);
        table->setCellWidget(row, TestColumn, test);
        table->setCellWidget(row, StatusColumn, status);
        table->setCellWidget(row, PathColumn, path);
        table->setCellWidget(row, ChooseColumn, choose);
        connect(test, &QToolButton::pressed, this, &SysSettingsDialog::onBtnClicked);
        connect(status, &QToolButton::pressed, this, &SysSettingsDialog::onBtnClicked);
        connect(choose, &QToolButton::released, this, &SysSettingsDialog::onBtnClicked);
    }
}

QWidget *SysSettingsDialog::buildHotkeysPage()
{
    auto *page = named(new QWidget, "page_4");
    label(page, "label_10", tr("Global Hotkeys:"), 20, 20);
    label(page, "label_11", tr("Use hotkeys to simplify your chat experience."), 20, 48);
    m_hotKeyTable = named(new QTableWidget(HotKeyCount, 2, page), "tableWidget_Hotkey");
    m_hotKeyTable->setAccessibleName(tr("Global Hotkeys:"));
    m_hotKeyTable->setGeometry(20, 80, 450, 81);
    m_btnResetHotKey = pageButton(page, "Btn_resetHOTKEY", tr("RestoreHOTKEY"), 20, 176);
    setupHotKeyTable();
    return page;
}

void SysSettingsDialog::setupHotKeyTable()
{
    QTableWidget *table = m_hotKeyTable;
    table->setHorizontalHeaderLabels({tr("Description"), tr("HOTKEY")});
    setupTable(table);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    table->setColumnWidth(0, 200);
    table->setColumnWidth(1, 340);
    const QString names[HotKeyCount] = {tr("Show mainwindow"), tr("Screenshot")};
    for (int row = 0; row < HotKeyCount; ++row) {
        table->setItem(row, 0, new QTableWidgetItem(names[row]));
        auto *edit = new HotKeyLineEdit;
        cellEdit(edit);
        table->setCellWidget(row, 1, edit);
        connect(edit, &HotKeyLineEdit::hotkeyEditFinished, this, &SysSettingsDialog::onHotKeyEditFinished);
    }
}

QWidget *SysSettingsDialog::buildSecurityPage()
{
    auto *page = named(new QWidget, "page_2");
    label(page, "label_3", tr("Change password："), 20, 20);
    struct Row
    {
        const char *label, *edit, *mark;
        QString text;
        QLineEdit **field;
        QLabel **tick;
    };
    const Row rows[] = {
        {"label_6", "edit_oldPassword", "label_oldPassword", tr("Current password："), &m_oldPasswordEdit,
         &m_oldPasswordMark},
        {"label_7", "edit_newPassword", "label_newPassword", tr("New password："), &m_newPasswordEdit,
         &m_newPasswordMark},
        {"label_8", "edit_reNewPassword", "label_renewPassword", tr("Confirm password："), &m_reNewPasswordEdit,
         &m_reNewPasswordMark},
    };
    int y = 60;
    for (const Row &r : rows) {
        QLabel *text = label(page, r.label, r.text, 40, y + 3, 120);
        auto *edit = named(new QLineEdit(page), r.edit);
        text->setBuddy(edit);
        edit->setEchoMode(QLineEdit::Password);
        edit->setMaxLength(20);
        edit->setGeometry(165, y, 160, 24);
        auto *mark = named(new QLabel(page), r.mark);
        mark->setGeometry(335, y + 5, 14, 14);
        mark->setScaledContents(true);
        *r.field = edit;
        *r.tick = mark;
        y += 40;
    }
    return page;
}
