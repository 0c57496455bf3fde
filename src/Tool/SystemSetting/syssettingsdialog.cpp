#include "syssettingsdialog.h"

#include "autoreplywidget.h"
#include "generalsettingspage.h"
#include "hotkeysettingspage.h"
#include "quickreplywidget.h"
#include "securitysettingspage.h"
#include "soundsettingspage.h"
#include "Network/loginvalues.h"
#include "Tool/toolhost.h"
#include "Data/appsettings.h"
#include "Data/datamanager.h"
#include "Data/organizationmanager.h"
#include "Data/personnode.h"
#include "Tool/addmemberdlg.h"
#include "Network/commonsocket.h"
#include "Network/sessioncontroller.h"
#include "Platform/alertsound.h"
#include "Tool/addgroupfromorgdelegate.h"
#include "Tool/addusersorglistview.h"
#include "Tool/qbasemessagebox.h"
#include "Data/searchmodel.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStackedWidget>

namespace {

// The login reply's flag bit that takes the password change away.
constexpr int kNoPasswordChange = 0x2;
const int kReminderPickLimit = 100;
const QLatin1String kContactConfig("contact");

SysSettingsDialog::FolderPicker s_folderPicker;
SysSettingsDialog::FilePicker s_filePicker;
QPointer<AlertSound> s_alertSound;

// Puts the folder the user picks into field; a cancelled pick keeps it.
void pickFolderInto(QWidget *parent, QLineEdit *field)
{
    const QString folder = s_folderPicker
        ? s_folderPicker(parent)
        : QFileDialog::getExistingDirectory(parent, SysSettingsDialog::tr("Browse Path"), QStringLiteral("/"),
                                            QFileDialog::ShowDirsOnly);
    if (!folder.isEmpty())
        field->setText(folder);
}

} // namespace

QPointer<SysSettingsDialog> SysSettingsDialog::m_dialog;

void SysSettingsDialog::setFolderPicker(FolderPicker picker) { s_folderPicker = std::move(picker); }
void SysSettingsDialog::setFilePicker(FilePicker picker) { s_filePicker = std::move(picker); }
void SysSettingsDialog::setAlertSound(AlertSound *sound) { s_alertSound = sound; }

SysSettingsDialog *SysSettingsDialog::getSysSettingWidget(ToolHost &host)
{
    if (!m_dialog)
        m_dialog = new SysSettingsDialog(host, host.panelWindow());
    return m_dialog;
}

void SysSettingsDialog::Destory()
{
    delete m_dialog.data();
}

SysSettingsDialog::SysSettingsDialog(ToolHost &host, QWidget *parent)
    : QBaseDialog(parent)
    , m_host(host)
    , m_settings(*host.settings())
    , m_socket(*host.socket())
{
    setWindowFlags(Qt::Window);
    setupForm();
    m_listWidget->setCurrentRow(rowOf(GeneralPage));
    m_stackedWidget->setCurrentIndex(rowOf(GeneralPage));
    m_listWidget->setItemDelegate(new SystemSettingListDelegate(this));
    setWindowTitle(tr("Settings"));

    connect(m_listWidget, &QListWidget::currentRowChanged, m_stackedWidget, &QStackedWidget::setCurrentIndex);

    connect(m_btnAutoReply, &QPushButton::released, this, &SysSettingsDialog::onBtnAutoReplyClicked);
    connect(m_btnChangeFilePath, &QPushButton::released, this, &SysSettingsDialog::onChangeFilePath);
    connect(m_btnChangeDataPath, &QPushButton::released, this, &SysSettingsDialog::onChangeDataPath);
    connect(m_btnRestorePath, &QPushButton::released, this, &SysSettingsDialog::onRestorePath);
    connect(m_btnQuickReply, &QPushButton::clicked, this, &SysSettingsDialog::on_btn_QuickReply_clicked);
    connect(m_btnAddReminder, &QPushButton::clicked, this, &SysSettingsDialog::on_btn_addReminder_clicked);

    m_reminderModel = new searchModel(*m_host.dataManager(), this);
    auto *delegate = new AddGroupFromOrgDelegate(m_reminderView);
    delegate->setRemoveMode(true);
    m_reminderView->setItemDelegate(delegate);
    m_reminderView->setModel(m_reminderModel);
    m_reminderView->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_reminderView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(m_reminderView, &AddUsersOrgListView::sgnItemClicked, this,
            &SysSettingsDialog::onReminderListItemClicked);

    connect(m_btnCancel, &QPushButton::pressed, this, &QDialog::reject);
    setAcceptButton(m_btnYes);
    setCancelButton(m_btnCancel);
    connect(m_btnYes, &QPushButton::clicked, this, &SysSettingsDialog::on_btn_yes_clicked);
    connect(m_btnApply, &QPushButton::clicked, this, &SysSettingsDialog::on_btn_apply_clicked);

    readSettings();
}

SysSettingsDialog::~SysSettingsDialog()
{
    QuickReplyWidget::destroyInstance();
}

bool SysSettingsDialog::hasSecurityPage() const
{
    return !(m_host.loginValues().featureFlags & kNoPasswordChange);
}

int SysSettingsDialog::rowOf(Page page) const
{
    return m_rows.indexOf(page);
}

QWidget *SysSettingsDialog::buildGeneralPage()
{
    auto *page = new GeneralSettingsPage(m_settings, [this] { return m_host.account(); });
    connect(page, &GeneralSettingsPage::hideOnQuitToggled, this, &SysSettingsDialog::hideWndOnQuit);
    m_ownPages.push_back(page);
    return page;
}

QWidget *SysSettingsDialog::buildSecurityPage()
{
    m_securityPage = new SecuritySettingsPage(m_settings, m_socket);
    connect(m_securityPage, &SecuritySettingsPage::passwordChanged, this, [this](const QString &password) {
        m_settings.setUserNameAndPassword(m_host.account(), password, m_host.savePassword());
        // A relogin after a dropped line must use the new password.
        m_host.notePasswordChanged(password);
    });
    connect(m_securityPage, &SecuritySettingsPage::closeRequested, this, &QDialog::accept);
    return m_securityPage;
}

QWidget *SysSettingsDialog::buildSoundsPage()
{
    m_soundsPage = new SoundSettingsPage(m_settings, s_filePicker, s_alertSound);
    m_ownPages.push_back(m_soundsPage);
    return m_soundsPage;
}

QWidget *SysSettingsDialog::buildHotkeysPage()
{
    m_hotKeysPage = new HotKeySettingsPage(m_settings);
    m_ownPages.push_back(m_hotKeysPage);
    return m_hotKeysPage;
}

void SysSettingsDialog::showQuickReplyWidget()
{
    setIndexPage(MessagePage);
    m_btnQuickReply->click();
}

void SysSettingsDialog::setIndexPage(int page)
{
    if (!m_securityPage)
        page = GeneralPage;
    else
        m_securityPage->reset();
    const int row = qMax(0, rowOf(Page(page)));
    m_stackedWidget->setCurrentIndex(row);
    m_listWidget->setCurrentRow(row);
    readSettings();
}

void SysSettingsDialog::showEvent(QShowEvent *event)
{
    QBaseDialog::showEvent(event);
    if (isVisible())
        setIndexPage(GeneralPage);
}

// --- the buttons ---------------------------------------------------------------

void SysSettingsDialog::on_btn_yes_clicked()
{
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
    m_recvMsg->setChecked(m_settings.recvMsgTipShow());
    m_openMsg->setChecked(m_settings.msgReadedTipShow());
    m_enableReply->setChecked(m_settings.autoReplyEnabled());
    m_filePath->setText(m_settings.attachDir());
    m_dataPath->setText(m_settings.dataPath());

    const int mode = m_host.onlineReminderFlag();
    if (mode == ReminderOn)
        m_openPartReminder->setChecked(true);
    else if (mode == ReminderOff)
        m_closeReminder->setChecked(true);
    fillReminders(m_host.onlineReminderList());
}

bool SysSettingsDialog::writeSettings()
{
    AppSettings *settings = &m_settings;
    bool ok = true;
    for (SettingsPage *page : m_ownPages)
        ok = page->apply() && ok;
    settings->setRecvMsgTipShow(m_recvMsg->isChecked());
    settings->setMsgReadedTipShow(m_openMsg->isChecked());
    settings->setAutoReplyEnabled(m_enableReply->isChecked());
    settings->setAttachDir(m_filePath->text());
    ok = settings->saveDataSetting() && ok;

    const bool notify = m_openPartReminder->isChecked();
    const int mode = m_host.onlineReminderFlag();
    if ((notify && mode == ReminderOff) || (!notify && mode == ReminderOn))
        m_socket.addSetUserConfig(kContactConfig, m_host.onlineReminderList(), notify ? ReminderOn : ReminderOff);

    // Last: the per-user file just written moves with the folder.
    if (m_dataPath->text() != settings->dataPath())
        moveDataFolder(m_dataPath->text());
    return ok;
}

// --- the pages' working copies, for tests ---------------------------------------

QStringList SysSettingsDialog::soundPaths() const
{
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

// --- replies ---------------------------------------------------------------------

void SysSettingsDialog::onBtnAutoReplyClicked()
{
    const auto &map = m_settings.autoReplyMap();
    auto *editor = new AutoReplyWidget(m_settings, map.value(QStringLiteral("Away")), map.value(QStringLiteral("Busy")),
                                       map.value(QStringLiteral("Disturb")), this);
    editor->open();
}

void SysSettingsDialog::on_btn_QuickReply_clicked()
{
    // Window-modal without a nested loop: the chat page that asked goes on.
    QuickReplyWidget::getInstance(this, m_settings)->open();
}

// --- login reminders -------------------------------------------------------------

void SysSettingsDialog::fillReminders(const QStringList &ids)
{
    for (int row = m_reminderModel->rowCount() - 1; row >= 0; --row)
        m_reminderModel->removePerson(row);
    m_reminderIds.clear();
    for (const QString &id : ids)
        appendReminder(id);
}

bool SysSettingsDialog::appendReminder(const QString &id)
{
    const QString own = m_host.loginValues().userId;
    if (id.isEmpty() || id == own || m_reminderIds.contains(id))
        return false;
    m_reminderModel->addPerson(new PersonNode(id, m_reminderModel));
    m_reminderIds.append(id);
    return true;
}

void SysSettingsDialog::sendReminders(const QStringList &ids)
{
    m_socket.addSetUserConfig(kContactConfig, ids, m_host.onlineReminderFlag());
    // The next change builds on this one, not on the copy the server's
    // answer has not refreshed yet.
    m_host.noteOnlineReminderList(ids);
}

void SysSettingsDialog::on_btn_addReminder_clicked()
{
    auto *picker = new addMemberDlg(kReminderPickLimit, 0, QStringList(), false, true, nullptr,
                                    *m_host.dataManager());
    picker->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<SysSettingsDialog> self(this);
    connect(picker, &QDialog::finished, this, [this, self, picker](int result) {
        if (!self || result != QDialog::Accepted)
            return;
        QStringList list = m_host.onlineReminderList();
        // An empty configuration reads back as one empty id.
        list.removeAll(QString());
        const auto add = [this, &list](const QString &id) {
            if (appendReminder(id))
                list.append(id);
        };
        OrganizationManager *org = m_host.dataManager()->organizationManager();
        for (const QString &key : qAsConst(picker->selectedKeys())) {
            if (key.startsWith(QLatin1String("Dep@"))) {
                for (const QString &id : org->getDepPersonList(key.mid(4)))
                    add(id);
            } else if (key.startsWith(QLatin1String("Person@"))) {
                add(key.mid(7));
            }
        }
        sendReminders(list);
    });
    picker->setWindowModality(Qt::ApplicationModal);
    picker->open();
}

void SysSettingsDialog::onReminderListItemClicked(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const QString id = index.data(IdRole).toString();
    if (index.data(NodeTypeRole).toInt() != BaseNode::Person || !m_reminderIds.contains(id)
        || !m_host.dataManager()->findPersonData(id))
        return;
    QStringList list = m_host.onlineReminderList();
    list.removeAll(QString());
    list.removeOne(id);
    sendReminders(list);
    m_reminderModel->removePerson(index.row());
    m_reminderIds.removeOne(id);
}

// --- folders ---------------------------------------------------------------------

void SysSettingsDialog::onChangeFilePath()
{
    pickFolderInto(this, m_filePath);
}

void SysSettingsDialog::onChangeDataPath()
{
    pickFolderInto(this, m_dataPath);
}

void SysSettingsDialog::onRestorePath()
{
    m_filePath->setText(m_settings.defaultDownloadPath());
    m_dataPath->setText(m_settings.baseDataPath());
}
