/*
 * Builds the one settings window and takes its pages through a cycle of reading, checking and
 * storing. The form is filled from a table of pages, and m_rows records which page landed in which
 * row, so navigation looks rows up instead of trusting the enum values. Showing the window goes
 * back to the first page and reverts the working copies, while a click in the list only turns the
 * stack and keeps edits. OK and Apply run the password step, ask the pages whether their values
 * will do, and then store. The security page stays outside this cycle and reports through signals.
 */
#include "syssettingsdialog.h"

#include "generalsettingspage.h"
#include "hotkeysettingspage.h"
#include "messagesettingspage.h"
#include "quickreplywidget.h"
#include "securitysettingspage.h"
#include "settingsform.h"
#include "settingssession.h"
#include "soundsettingspage.h"
#include "systemsettinglistdelegate.h"
#include "Data/appsettings.h"
#include "Network/loginvalues.h"
#include "Platform/alertsound.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWindow>

using namespace SettingsForm;

namespace {

// The login reply's flag bit that takes the password change away.
constexpr int kNoPasswordChange = 0x2;

// The style's minimum of 56 by 22 plus a 1px border on either side gives 58 by 24, the same
// minimum width and fixed height that setupForm sets on the buttons. Change both together.
const char kBarButtonStyle[] =
    "QPushButton{background:#FFFFFF;border:1px solid #e8e8e8;border-radius:2px;min-width:56px;"
    "min-height:22px;padding:0px}\nQPushButton:hover{background:#07abf8}\nQPushButton:pressed{background:#009fe9}"
    "\nQPushButton:focus{border-color:#00a8ff}";
// Only the bottom border of an item survives, so rows are parted by a single line. The selected
// rule comes after the hover rule and wins for a row that is both.
const char kListStyle[] =
    "QListView{color:#808080;background-color: #FFFFFF;}\nQListView::item{border: 1px solid #e5e5e5;"
    "border-top:none;border-left:none;border-right:none;}\nQListView::item:hover {background-color: #d4f0ff;}\n"
    "QListView::item:selected{background-color:#00a8ff;color:#FFFFFF}";

// File-level, so they can be set before the dialog exists and outlive it when it is destroyed and
// made again.
SysSettingsDialog::FolderPicker s_folderPicker;
SysSettingsDialog::FilePicker s_filePicker;
// A QPointer, so it turns null by itself when the sound object is deleted elsewhere. The dialog
// does not own the sound.
QPointer<AlertSound> s_alertSound;

} // namespace

// In the order of the list; a page that is not there leaves no gap.
const SysSettingsDialog::PageEntry SysSettingsDialog::s_pages[] = {
    {GeneralPage, QT_TRANSLATE_NOOP("SysSettingsDialog", "General"), &SysSettingsDialog::buildGeneralPage, nullptr},
    {MessagePage, QT_TRANSLATE_NOOP("SysSettingsDialog", "Message"), &SysSettingsDialog::buildMessagePage, nullptr},
    {SoundsPage, QT_TRANSLATE_NOOP("SysSettingsDialog", "Sounds"), &SysSettingsDialog::buildSoundsPage, nullptr},
    {HotkeysPage, QT_TRANSLATE_NOOP("SysSettingsDialog", "Hotkeys"), &SysSettingsDialog::buildHotkeysPage, nullptr},
    {SecurityPage, QT_TRANSLATE_NOOP("SysSettingsDialog", "Security"), &SysSettingsDialog::buildSecurityPage,
     &SysSettingsDialog::hasSecurityPage},
};

// The dialog can also be deleted by its parent. The QPointer then reads null, and the next request
// builds a new one instead of returning a dangling pointer.
QPointer<SysSettingsDialog> SysSettingsDialog::m_dialog;

void SysSettingsDialog::setFolderPicker(FolderPicker picker) { s_folderPicker = std::move(picker); }
void SysSettingsDialog::setFilePicker(FilePicker picker) { s_filePicker = std::move(picker); }
void SysSettingsDialog::setAlertSound(AlertSound *sound) { s_alertSound = sound; }

// Services and parent count only on the call that creates the dialog. While it lives, later calls
// return it unchanged and ignore both arguments; Destory must come first for new services to take
// effect.
SysSettingsDialog *SysSettingsDialog::getSysSettingWidget(const SettingsServices &services, QWidget *parent)
{
    if (!m_dialog)
        m_dialog = new SysSettingsDialog(services, parent);
    return m_dialog;
}

void SysSettingsDialog::Destory()
{
    // Deleting null does nothing, so this may be called with no dialog open. The QPointer clears
    // itself during the deletion.
    delete m_dialog.data();
}

SysSettingsDialog::SysSettingsDialog(const SettingsServices &services, QWidget *parent)
    : QBaseDialog(parent)
    , m_services(services)
{
    setWindowFlags(Qt::Window);
    setupForm();
    // The list's row signal is not connected yet, so the list and the stack are each set to the
    // same row by hand.
    m_listWidget->setCurrentRow(rowOf(GeneralPage));
    m_stackedWidget->setCurrentIndex(rowOf(GeneralPage));
    // A view does not take ownership of its delegate; the dialog as parent is what frees it.
    m_listWidget->setItemDelegate(new SystemSettingListDelegate(this));
    setWindowTitle(tr("Settings"));

    connect(m_listWidget, &QListWidget::currentRowChanged, m_stackedWidget, &QStackedWidget::setCurrentIndex);
    // Cancel acts when the button goes down, while OK and Apply wait for the full click.
    connect(m_btnCancel, &QPushButton::pressed, this, &QDialog::reject);
    setAcceptButton(m_btnYes);
    setCancelButton(m_btnCancel);
    connect(m_btnYes, &QPushButton::clicked, this, &SysSettingsDialog::on_btn_yes_clicked);
    connect(m_btnApply, &QPushButton::clicked, this, &SysSettingsDialog::on_btn_apply_clicked);

    // Comes last because it reverts the pages, which setupForm must have built by then.
    readSettings();
}

SysSettingsDialog::~SysSettingsDialog()
{
    // The quick-reply editor is a single instance of its own, so it is taken down here along with
    // the dialog.
    QuickReplyWidget::destroyInstance();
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
    m_listWidget->setAccessibleName(tr("Settings pages"));
    m_listWidget->setFixedWidth(111);
    m_listWidget->setFrameShape(QFrame::NoFrame);
    m_listWidget->setStyleSheet(QLatin1String(kListStyle));
    m_listWidget->setAttribute(Qt::WA_MacShowFocusRect, false);

    m_stackedWidget = named(new QStackedWidget(this), "stackedWidget");
    m_stackedWidget->setMinimumSize(390, 391);
    m_stackedWidget->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);"));
    m_stackedWidget->setFrameShape(QFrame::NoFrame);
    // The list item, the stack page and the m_rows entry are added in the same pass, so one row
    // number fits all three. An entry without a present function is always built. With the
    // security page left out the rows are 0 to 3, and rowOf(SecurityPage) gives -1.
    for (const PageEntry &entry : s_pages) {
        if (entry.present && !(this->*entry.present)())
            continue;
        auto *item = new QListWidgetItem(tr(entry.title), m_listWidget);
        item->setTextAlignment(Qt::AlignCenter);
        // The builders return pages without a parent; adding them to the stack gives them one, and
        // with it an owner.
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
    buttons->addStretch();
    m_btnYes = named(new QPushButton(tr("Ok"), bar), "btn_yes");
    m_btnCancel = named(new QPushButton(tr("Cancel"), bar), "btn_cancel");
    m_btnApply = named(new QPushButton(tr("Apply"), bar), "btn_apply");
    // QDialog would otherwise make these auto-default buttons, and Enter pressed in another field
    // could click one of them.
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

// --- the pages -------------------------------------------------------------------

bool SysSettingsDialog::hasSecurityPage() const
{
    // The page is there unless the bit is set: flags 0x1 keep it, 0x2 and 0x3 remove it. This is
    // asked once, while the form is built, so a later change of the flags does not add or remove
    // the page.
    return !(m_services.login.featureFlags & kNoPasswordChange);
}

int SysSettingsDialog::rowOf(Page page) const
{
    return m_rows.indexOf(page);
}

QWidget *SysSettingsDialog::buildGeneralPage()
{
    SettingsSession &session = m_services.session;
    // The page gets a function instead of the account itself, so it sees the account current at
    // the time it asks. The session is held by reference and must outlive the dialog.
    auto *page = new GeneralSettingsPage(m_services.settings, [&session] { return session.account(); });
    connect(page, &GeneralSettingsPage::hideOnQuitToggled, this, &SysSettingsDialog::hideWndOnQuit);
    m_ownPages.push_back(page);
    return page;
}

QWidget *SysSettingsDialog::buildMessagePage()
{
    m_messagePage = new MessageSettingsPage(m_services.settings, m_services.socket, m_services.directory,
                                            m_services.login, m_services.session, s_folderPicker);
    m_ownPages.push_back(m_messagePage);
    return m_messagePage;
}

QWidget *SysSettingsDialog::buildSoundsPage()
{
    // The page keeps references to the picker and the sound pointer, not copies. Setting either
    // one later therefore reaches a page that is already open.
    m_soundsPage = new SoundSettingsPage(m_services.settings, s_filePicker, s_alertSound);
    m_ownPages.push_back(m_soundsPage);
    return m_soundsPage;
}

QWidget *SysSettingsDialog::buildHotkeysPage()
{
    m_hotKeysPage = new HotKeySettingsPage(m_services.settings);
    m_ownPages.push_back(m_hotKeysPage);
    return m_hotKeysPage;
}

// Not added to m_ownPages, so reading, checking and storing pass it by. Its input is handled by
// passwordStep and cleared by reset.
QWidget *SysSettingsDialog::buildSecurityPage()
{
    m_securityPage = new SecuritySettingsPage(m_services.settings, m_services.socket);
    // Once the password has changed, the stored login is brought in line too, keeping the
    // session's present choice on saving the password.
    connect(m_securityPage, &SecuritySettingsPage::passwordChanged, this, [this](const QString &password) {
        SettingsSession &session = m_services.session;
        m_services.settings.setUserNameAndPassword(session.account(), password, session.savePassword());
        // A relogin after a dropped line must use the new password.
        session.notePasswordChanged(password);
    });
    // Closes the window without storing the other pages; that happens only in the button handlers.
    connect(m_securityPage, &SecuritySettingsPage::closeRequested, this, &QDialog::accept);
    return m_securityPage;
}

void SysSettingsDialog::showQuickReplyWidget()
{
    // The page is turned first because setIndexPage also reverts the working copies. A hidden
    // window has to be shown before this call, since showing it goes back to General.
    setIndexPage(MessagePage);
    m_messagePage->showQuickReplies();
}

void SysSettingsDialog::setIndexPage(int page)
{
    if (!m_securityPage)
        page = GeneralPage;
    else
        m_securityPage->reset();
    // A page that is not there has row -1, which is raised to 0, the General page.
    const int row = qMax(0, rowOf(Page(page)));
    m_stackedWidget->setCurrentIndex(row);
    m_listWidget->setCurrentRow(row);
    // Edits not yet stored are dropped here, so calling this on an open window loses them.
    readSettings();
}

void SysSettingsDialog::showEvent(QShowEvent *event)
{
    QBaseDialog::showEvent(event);
    // Hidden while active and shown again before the windowing system tells
    // of the lost focus, the window keeps that focus while the widgets count
    // no active window: no focus change would then reach a screen reader.
    if (windowHandle() && QGuiApplication::focusWindow() == windowHandle() && QApplication::activeWindow() != this)
        QApplication::setActiveWindow(this);
    // After Cancel the edits are still in the widgets; they are reverted here, at the next
    // showing.
    if (isVisible())
        setIndexPage(GeneralPage);
}

// --- the buttons -----------------------------------------------------------------

void SysSettingsDialog::on_btn_yes_clicked()
{
    // The password step runs before the check, so it has already happened even when a page then
    // refuses and nothing is stored.
    if (m_securityPage)
        m_securityPage->passwordStep(false);
    if (!pagesAcceptable())
        return;
    writeSettings();
    accept();
}

void SysSettingsDialog::on_btn_apply_clicked()
{
    if (m_securityPage)
        m_securityPage->passwordStep(true);
    if (!pagesAcceptable())
        return;
    writeSettings();
}

bool SysSettingsDialog::pagesAcceptable()
{
    // Stops at the first page that objects, so the user gets one message at a time.
    for (SettingsPage *page : m_ownPages) {
        if (!page->acceptable())
            return false;
    }
    return true;
}

// --- reading and writing ---------------------------------------------------------

void SysSettingsDialog::readSettings()
{
    for (SettingsPage *page : m_ownPages)
        page->revert();
}

bool SysSettingsDialog::writeSettings()
{
    bool ok = true;
    // apply stands left of the && so that it runs for the remaining pages even after one has
    // failed. Swapping the operands would skip them.
    for (SettingsPage *page : m_ownPages)
        ok = page->apply() && ok;
    ok = m_services.settings.saveDataSetting() && ok;
    // The pages are told after the save has been tried, whatever its result.
    for (SettingsPage *page : m_ownPages)
        page->saved();
    return ok;
}

// --- the pages' working copies and parts, for tests -------------------------------

QStringList SysSettingsDialog::soundPaths() const
{
    // These accessors use the page pointers unchecked. That holds because the sounds, hotkeys and
    // message pages have no present condition and are built in the constructor.
    return m_soundsPage->paths();
}

QList<bool> SysSettingsDialog::soundSwitches() const
{
    return m_soundsPage->switches();
}

QStringList SysSettingsDialog::hotKeys() const
{
    return m_hotKeysPage->hotKeys();
}

QStringList SysSettingsDialog::reminderIds() const
{
    return m_messagePage->reminderIds();
}

searchModel *SysSettingsDialog::reminderModel() const
{
    return m_messagePage->reminderModel();
}

void SysSettingsDialog::onBtnAutoReplyClicked()
{
    m_messagePage->editAutoReplies();
}

void SysSettingsDialog::onReminderListItemClicked(const QModelIndex &index)
{
    m_messagePage->removeReminder(index);
}
