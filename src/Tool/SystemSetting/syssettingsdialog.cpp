#include "syssettingsdialog.h"

#include "autoreplywidget.h"
#include "copydatadialog.h"
#include "quickreplywidget.h"
#include "Network/loginvalues.h"
#include "Tool/toolhost.h"
#include "Data/appsettings.h"
#include "Data/datamanager.h"
#include "Data/soundfile.h"
#include "Data/organizationmanager.h"
#include "Data/personnode.h"
#include "Tool/addmemberdlg.h"
#include "Network/commonsocket.h"
#include "Network/sessioncontroller.h"
#include "Platform/alertsound.h"
#include "Platform/mediamodule.h"
#include "Tool/HotKey/hotkeylineedit.h"
#include "Tool/HotKey/hotkeytext.h"
#include "Tool/addgroupfromorgdelegate.h"
#include "Tool/addusersorglistview.h"
#include "Tool/qbasemessagebox.h"
#include "Data/searchmodel.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSettings>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>

namespace {

// The login reply's flag bit that takes the password change away.
constexpr int kNoPasswordChange = 0x2;
const char kSoundNames[][9] = {"NewMsg", "Online", "NewAlert"};
const int kReminderPickLimit = 100;
const QLatin1String kContactConfig("contact");

QString defaultHotKey(int row)
{
    return row == SysSettingsDialog::ShowMainHotKey ? QStringLiteral("Ctrl+Alt+S") : QStringLiteral("Ctrl+Alt+A");
}

QSettings systemScope()
{
    return QSettings(QStringLiteral("Sorkel"), QStringLiteral("SystemSettings"));
}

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
    m_listWidget->setCurrentRow(GeneralPage);
    m_stackedWidget->setCurrentIndex(GeneralPage);
    m_listWidget->setItemDelegate(new SystemSettingListDelegate(this));
    setWindowTitle(tr("Settings"));

    m_autoLeave->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[1-9]{1}[0-9]{1}")), this));

    if (!hasSecurityPage()) {
        delete m_listWidget->takeItem(SecurityPage);
        QWidget *page = m_stackedWidget->widget(SecurityPage);
        m_stackedWidget->removeWidget(page);
        delete page;
        m_oldPasswordEdit = m_newPasswordEdit = m_reNewPasswordEdit = nullptr;
        m_oldPasswordMark = m_newPasswordMark = m_reNewPasswordMark = nullptr;
    }
    connect(m_listWidget, &QListWidget::currentRowChanged, m_stackedWidget, &QStackedWidget::setCurrentIndex);

    connect(m_btnResetSound, &QPushButton::pressed, this, &SysSettingsDialog::onResetSoundPath);
    connect(m_btnAutoReply, &QPushButton::released, this, &SysSettingsDialog::onBtnAutoReplyClicked);
    connect(m_btnResetHotKey, &QPushButton::released, this, &SysSettingsDialog::onResetHotKeys);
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

    if (m_oldPasswordEdit) {
        connect(m_oldPasswordEdit, &QLineEdit::textEdited, this, &SysSettingsDialog::on_edit_oldPassword_textEdited);
        connect(m_newPasswordEdit, &QLineEdit::textEdited, this, &SysSettingsDialog::on_edit_newPassword_textEdited);
        connect(m_reNewPasswordEdit, &QLineEdit::textEdited, this,
                &SysSettingsDialog::on_edit_reNewPassword_textEdited);
    }
    connect(&m_socket, &CommonSocket::modifyPwdResult, this, &SysSettingsDialog::onPwdChangedResult);
    connect(m_btnCancel, &QPushButton::pressed, this, &QDialog::reject);
    setAcceptButton(m_btnYes);
    setCancelButton(m_btnCancel);
    connect(m_btnYes, &QPushButton::clicked, this, &SysSettingsDialog::on_btn_yes_clicked);
    connect(m_btnApply, &QPushButton::clicked, this, &SysSettingsDialog::on_btn_apply_clicked);
    connect(m_autoLogin, &QCheckBox::clicked, this, &SysSettingsDialog::on_autoLoginCheckbox_clicked);
    connect(m_hideOnQuitBtn, &QRadioButton::toggled, this, &SysSettingsDialog::on_hideOnQuitBtn_toggled);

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

void SysSettingsDialog::showQuickReplyWidget()
{
    setIndexPage(MessagePage);
    m_btnQuickReply->click();
}

void SysSettingsDialog::setIndexPage(int page)
{
    if (!hasSecurityPage())
        page = GeneralPage;
    else
        resetPasswordPage();
    m_stackedWidget->setCurrentIndex(page);
    m_listWidget->setCurrentRow(page);
    readSettings();
    m_pwdSentByApply = false;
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
    passwordStep(false);
    if (adjustAutoleaveTimeisempty() || !hotKeysUsable())
        return;
    writeSettings();
    accept();
}

void SysSettingsDialog::on_btn_apply_clicked()
{
    passwordStep(true);
    if (adjustAutoleaveTimeisempty() || !hotKeysUsable())
        return;
    writeSettings();
}

bool SysSettingsDialog::adjustAutoleaveTimeisempty()
{
    if (!m_autoLeave->text().simplified().isEmpty())
        return false;
    QBaseMessageBox::tell(this, tr("Please input number between 1 and 99"), QBaseMessageBox::warn);
    m_autoLeave->setText(QString::number(m_settings.autoLeaveMinutes()));
    return true;
}

bool SysSettingsDialog::hotKeysUsable()
{
    for (const QString &key : m_hotKey) {
        if (!key.isEmpty() && HotKeyText::toKeySequence(key).isEmpty()) {
            QBaseMessageBox::tell(this, tr("The hot key %1 needs a key besides the modifiers.").arg(key),
                                  QBaseMessageBox::warn);
            return false;
        }
    }
    return true;
}

void SysSettingsDialog::on_autoLoginCheckbox_clicked(bool checked)
{
    if (checked)
        m_savePassword->setChecked(true);
}

void SysSettingsDialog::on_hideOnQuitBtn_toggled(bool checked)
{
    emit hideWndOnQuit(checked);
}

// --- reading and writing ---------------------------------------------------------

void SysSettingsDialog::readSettings()
{
    QSettings scope = systemScope();
    m_autoLeave->setText(QString::number(m_settings.autoLeaveMinutes()));
    m_openDepartment->setChecked(m_settings.openDepDirectory());
    m_recvMsg->setChecked(m_settings.recvMsgTipShow());
    m_openMsg->setChecked(m_settings.msgReadedTipShow());
    m_enableReply->setChecked(m_settings.autoReplyEnabled());
    m_filePath->setText(m_settings.attachDir());
    m_dataPath->setText(m_settings.dataPath());
    m_hideOnQuitBtn->setChecked(scope.value(QStringLiteral("HideOnQuit"), true).toBool());
    m_quitBtn->setChecked(scope.value(QStringLiteral("Quit"), false).toBool());
    for (const SavedAccount &account : qAsConst(m_settings.savedAccounts())) {
        if (account.name == m_host.account()) {
            m_savePassword->setChecked(account.savePassword);
            break;
        }
    }
    m_autoLogin->setChecked(scope.value(QStringLiteral("AutoLogin"), false).toBool());
    if (m_autoLogin->isChecked())
        m_savePassword->setChecked(true);

    for (int row = 0; row < SoundCount; ++row) {
        const SoundSetting sound = m_settings.soundMap().value(QLatin1String(kSoundNames[row]));
        m_soundPath[row] = sound.path;
        m_soundOn[row] = sound.enabled;
    }
    // Keys stored by an earlier version in symbols show as the desktop writes them.
    m_hotKey[ShowMainHotKey] = HotKeyText::desktopText(m_settings.hotKeyShowMainWnd());
    m_hotKey[ScreenshotHotKey] = HotKeyText::desktopText(m_settings.hotKeyScreenShot());
    for (int row = 0; row < SoundCount; ++row) {
        setSoundStatusText(row);
        if (auto *path = qobject_cast<QLineEdit *>(m_soundTable->cellWidget(row, PathColumn))) {
            path->setText(m_soundPath[row]);
            path->setToolTip(m_soundPath[row]);
        }
    }
    for (int row = 0; row < HotKeyCount; ++row) {
        if (auto *edit = qobject_cast<HotKeyLineEdit *>(m_hotKeyTable->cellWidget(row, 1)))
            edit->setText(m_hotKey[row]);
    }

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
    {
        QSettings scope = systemScope();
        scope.setValue(QStringLiteral("HideOnQuit"), m_hideOnQuitBtn->isChecked());
        scope.setValue(QStringLiteral("Quit"), m_quitBtn->isChecked());
        scope.setValue(QStringLiteral("AutoLogin"), m_autoLogin->isChecked());
        ok = settings->written(scope);
    }
    settings->updateSavePasswordState(m_savePassword->isChecked());
    for (int row = 0; row < SoundCount; ++row)
        settings->setSoundMapData(QLatin1String(kSoundNames[row]), m_soundPath[row], m_soundOn[row]);
    settings->setHotKeyInfo(QString(), m_hotKey[ShowMainHotKey], m_hotKey[ScreenshotHotKey]);
    settings->setRecvMsgTipShow(m_recvMsg->isChecked());
    settings->setMsgReadedTipShow(m_openMsg->isChecked());
    settings->setAutoReplyEnabled(m_enableReply->isChecked());
    settings->setAttachDir(m_filePath->text());
    settings->setAutoLeaveMinutes(m_autoLeave->text().toInt());
    settings->setOpenDepDirectory(m_openDepartment->isChecked());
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

// --- sounds and hot keys ---------------------------------------------------------

void SysSettingsDialog::setSoundStatusText(int row)
{
    if (auto *status = qobject_cast<QToolButton *>(m_soundTable->cellWidget(row, StatusColumn)))
        status->setText(m_soundOn[row] ? tr("Open") : tr("Close"));
}

void SysSettingsDialog::onBtnClicked()
{
    auto *button = qobject_cast<QWidget *>(sender());
    if (!button)
        return;
    const QModelIndex index = m_soundTable->indexAt(button->frameGeometry().topLeft());
    if (!index.isValid() || index.row() >= SoundCount)
        return;
    const int row = index.row();
    switch (index.column()) {
    case TestColumn:
        // The player would stay silent and only log; the user learns why here.
        if (!SoundFile::isPlayable(m_soundPath[row])) {
            QBaseMessageBox::tell(this,
                                  tr("The sound file \"%1\" cannot be played: it is missing or is not a PCM WAV "
                                     "file.")
                                      .arg(m_soundPath[row]),
                                  QBaseMessageBox::warn);
        } else {
            testSound(m_soundPath[row]);
        }
        break;
    case StatusColumn:
        m_soundOn[row] = !m_soundOn[row];
        setSoundStatusText(row);
        break;
    case ChooseColumn: {
        const QString start = m_soundPath[row].left(m_soundPath[row].lastIndexOf(QLatin1Char('/')));
        const QString file = s_filePicker
            ? s_filePicker(this, start)
            : QFileDialog::getOpenFileName(this, tr("SelectSoundFile"), start, tr("Wave Files(*.wav)"));
        if (file.isEmpty())
            break;
        m_soundPath[row] = file;
        if (auto *path = qobject_cast<QLineEdit *>(m_soundTable->cellWidget(row, PathColumn))) {
            path->setText(file);
            path->setToolTip(file);
        }
        break;
    }
    default:
        break;
    }
}

void SysSettingsDialog::testSound(const QString &path)
{
    AlertSound &sound = s_alertSound ? *s_alertSound : MediaModule::alertSound();
    disconnect(m_testWatch);
    // Silence alone would leave the user guessing: no output device, a
    // sound server that is not running.
    m_testWatch = connect(&sound, &AlertSound::failed, this, [this](int play) {
        if (play != m_testPlay)
            return;
        m_testPlay = 0;
        QBaseMessageBox::tell(this,
                              tr("No sound can be played: this computer has no working sound output, or it is "
                                 "in use."),
                              QBaseMessageBox::warn);
    });
    m_testPlay = sound.play(path);
}

void SysSettingsDialog::onResetSoundPath()
{
    const QString base = m_settings.baseDataPath();
    for (int row = 0; row < SoundCount; ++row) {
        if (auto *path = qobject_cast<QLineEdit *>(m_soundTable->cellWidget(row, PathColumn))) {
            m_soundPath[row] = QStringLiteral("%1/%2.wav").arg(base, QLatin1String(kSoundNames[row]));
            path->setText(m_soundPath[row]);
            path->setToolTip(m_soundPath[row]);
        }
        m_soundOn[row] = true;
        setSoundStatusText(row);
    }
}

void SysSettingsDialog::onHotKeyEditFinished()
{
    auto *edit = qobject_cast<QWidget *>(sender());
    if (!edit)
        return;
    const QModelIndex index = m_hotKeyTable->indexAt(edit->frameGeometry().topLeft());
    if (index.isValid() && index.row() < HotKeyCount)
        m_hotKey[index.row()] = static_cast<QLineEdit *>(edit)->text();
}

void SysSettingsDialog::onResetHotKeys()
{
    for (int row = 0; row < HotKeyCount; ++row) {
        if (auto *edit = qobject_cast<HotKeyLineEdit *>(m_hotKeyTable->cellWidget(row, 1))) {
            m_hotKey[row] = defaultHotKey(row);
            edit->setText(m_hotKey[row]);
        }
    }
}

QStringList SysSettingsDialog::soundPaths() const
{
    return QStringList(m_soundPath.begin(), m_soundPath.end());
}

QList<bool> SysSettingsDialog::soundSwitches() const
{
    return QList<bool>{m_soundOn[0], m_soundOn[1], m_soundOn[2]};
}

QStringList SysSettingsDialog::hotKeys() const
{
    return QStringList(m_hotKey.begin(), m_hotKey.end());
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
