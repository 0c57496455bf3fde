/*
 * Edits the message options, the automatic replies, the two storage folders and the contacts whose
 * login is notified. The options and the download folder wait for apply(); saved() follows with
 * what needs the server or a folder move, so it must run after apply(). Changes to the contact
 * list skip both steps and go to the server at once, with the session's list as the base of each
 * change. Moving the data folder closes the local files, copies in a dialog and reopens them when
 * the dialog finishes.
 */
#include "messagesettingspage.h"

#include "autoreplywidget.h"
#include "copydatadialog.h"
#include "quickreplywidget.h"
#include "settingsform.h"
#include "settingssession.h"
#include "Data/appsettings.h"
#include "Data/datamanager.h"
#include "Data/organizationmanager.h"
#include "Data/personnode.h"
#include "Data/searchmodel.h"
#include "Network/commonsocket.h"
#include "Network/loginvalues.h"
#include "Tool/addgroupfromorgdelegate.h"
#include "Tool/addmemberdlg.h"
#include "Tool/addusersorglistview.h"
#include "Tool/qbasemessagebox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace SettingsForm;

namespace {

const int kReminderPickLimit = 100;
// The name under which the notification mode and the contact list travel together to the server.
const QLatin1String kContactConfig("contact");

const char kScrollStyle[] =
    "QScrollBar:vertical{width:8px;background:transparent;margin:0px;}"
    "QScrollBar::handle:vertical{background:rgba(180,180,180,130);border-radius:4px;min-height:20px;}"
    "QScrollBar::handle:vertical:hover{background:rgba(150,150,150,150);}"
    "QScrollBar::handle:vertical:pressed{background:rgba(130,130,130,150);}"
    "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0px;}"
    "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:transparent;}";

// The folder's real path where it exists, else its clean absolute path.
QString realPath(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// Compares whole folder names by adding the slash: "/data/a" lies within "/data", "/data2" does
// not. A root such as "/" already ends in one. Equal paths count as within. Both paths should come
// from realPath(), as the comparison is plain text.
bool within(const QString &inner, const QString &outer)
{
    return inner == outer || inner.startsWith(outer.endsWith(QLatin1Char('/')) ? outer : outer + QLatin1Char('/'));
}

} // namespace

MessageSettingsPage::MessageSettingsPage(AppSettings &settings, CommonSocket &socket, DataManager &directory,
                                         const LoginValues &login, SettingsSession &session,
                                         const FolderPicker &pickFolder, QWidget *parent)
    : SettingsPage(parent)
    , m_settings(settings)
    , m_socket(socket)
    , m_directory(directory)
    , m_login(login)
    , m_session(session)
    , m_pickFolder(pickFolder)
{
    // Comes first: the connections and the model setup below use the widgets it creates.
    setupForm();

    connect(m_btnAutoReply, &QPushButton::released, this, &MessageSettingsPage::editAutoReplies);
    // Picking a folder changes the field alone; apply() stores the download folder, and saved()
    // acts on the data folder.
    connect(m_btnChangeFilePath, &QPushButton::released, this, [this] { pickFolderInto(m_filePath); });
    connect(m_btnChangeDataPath, &QPushButton::released, this, [this] { pickFolderInto(m_dataPath); });
    connect(m_btnRestorePath, &QPushButton::released, this, &MessageSettingsPage::restorePaths);
    connect(m_btnQuickReply, &QPushButton::clicked, this, [this] {
        // Window-modal without a nested loop: the chat page that asked goes on.
        QuickReplyWidget::getInstance(window(), m_settings)->open();
    });
    connect(m_btnAddReminder, &QPushButton::clicked, this, &MessageSettingsPage::addReminders);

    m_reminderModel = new searchModel(m_directory, this);
    auto *delegate = new AddGroupFromOrgDelegate(m_reminderView);
    delegate->setRemoveMode(true);
    m_reminderView->setItemDelegate(delegate);
    m_reminderView->setModel(m_reminderModel);
    m_reminderView->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_reminderView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(m_reminderView, &AddUsersOrgListView::sgnItemClicked, this, &MessageSettingsPage::removeReminder);
}

// Places the controls at fixed coordinates inside one contents widget, which the scroll area
// shows. The layout on the page holds nothing but that scroll area, so a control added further
// down has to be covered by the minimum height of the contents.
void MessageSettingsPage::setupForm()
{
    setObjectName(QStringLiteral("page_5"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = named(new QScrollArea(this), "scrollArea");
    scroll->setMinimumSize(391, 380);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The contents follow the size of the area but never go below their minimum size, and that
    // minimum is what makes the page scroll.
    scroll->setWidgetResizable(true);
    // Tab goes straight to the first setting; the area follows the focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setAccessibleName(tr("Message settings"));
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
    // Ties the label to the field, which gives the field its accessible name.
    fileLabel->setBuddy(m_filePath);
    // The path changes through the folder picker, Restore or a reload, not by typing.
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
    // Stays the choice when revert() meets a mode that is neither on nor off.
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
    // Replaces the 486 set above: the contact list ends at 430 + 101 = 531, so 540 leaves 9 pixels
    // below it.
    contents->setMinimumHeight(540);
    // The scroll area takes ownership of the contents, which were created without a parent.
    scroll->setWidget(contents);
}

// --- reading and writing ---------------------------------------------------------

void MessageSettingsPage::revert()
{
    m_recvMsg->setChecked(m_settings.recvMsgTipShow());
    m_openMsg->setChecked(m_settings.msgReadedTipShow());
    m_enableReply->setChecked(m_settings.autoReplyEnabled());
    m_filePath->setText(m_settings.attachDir());
    m_dataPath->setText(m_settings.dataPath());

    // A mode other than these two leaves the buttons as they are.
    const int mode = m_session.onlineReminderFlag();
    if (mode == ReminderOn)
        m_openPartReminder->setChecked(true);
    else if (mode == ReminderOff)
        m_closeReminder->setChecked(true);
    fillReminders(m_session.onlineReminderList());
}

bool MessageSettingsPage::apply()
{
    m_settings.setRecvMsgTipShow(m_recvMsg->isChecked());
    m_settings.setMsgReadedTipShow(m_openMsg->isChecked());
    m_settings.setAutoReplyEnabled(m_enableReply->isChecked());
    // The data folder is left out here on purpose: saved() still has to see that the field differs
    // from the settings.
    m_settings.setAttachDir(m_filePath->text());
    return true;
}

void MessageSettingsPage::saved()
{
    const bool notify = m_openPartReminder->isChecked();
    const int mode = m_session.onlineReminderFlag();
    // Sends only a real switch: with the mode on and the first button chosen, off goes out; with
    // the mode already matching, or neither on nor off, nothing does. The list goes along
    // unchanged, because one message carries both.
    if ((notify && mode == ReminderOff) || (!notify && mode == ReminderOn))
        m_socket.addSetUserConfig(kContactConfig, m_session.onlineReminderList(), notify ? ReminderOn : ReminderOff);

    // Last: the per-user file just written moves with the folder.
    if (m_dataPath->text() != m_settings.dataPath())
        moveDataFolder(m_dataPath->text());
}

// --- replies ---------------------------------------------------------------------

void MessageSettingsPage::showQuickReplies()
{
    // Takes the same path as a click by the user; it would do nothing if the button were disabled.
    m_btnQuickReply->click();
}

void MessageSettingsPage::editAutoReplies()
{
    // A status without a stored reply gives an empty field.
    const auto &map = m_settings.autoReplyMap();
    // No pointer is kept, as the editor deletes itself when it closes; open() returns at once and
    // the editor saves on its own.
    auto *editor = new AutoReplyWidget(m_settings, map.value(QStringLiteral("Away")), map.value(QStringLiteral("Busy")),
                                       map.value(QStringLiteral("Disturb")), window());
    editor->open();
}

// --- login reminders -------------------------------------------------------------

void MessageSettingsPage::fillReminders(const QStringList &ids)
{
    // Goes from the last row up, so that removing one does not shift the rows still to come.
    for (int row = m_reminderModel->rowCount() - 1; row >= 0; --row)
        m_reminderModel->removePerson(row);
    m_reminderIds.clear();
    for (const QString &id : ids)
        appendReminder(id);
}

// Adds one contact to the view and returns whether it did. An empty id, the user's own and one
// already listed are refused. m_reminderIds has to change together with the model, since the
// duplicate check reads the ids and not the rows.
bool MessageSettingsPage::appendReminder(const QString &id)
{
    if (id.isEmpty() || id == m_login.userId || m_reminderIds.contains(id))
        return false;
    m_reminderModel->addPerson(new PersonNode(id, m_reminderModel));
    m_reminderIds.append(id);
    return true;
}

// Sends the complete list, not the difference, so callers must pass every contact that is to
// remain. The mode goes along as the session knows it: a choice of the radio buttons that is not
// yet saved is not sent from here.
void MessageSettingsPage::sendReminders(const QStringList &ids)
{
    m_socket.addSetUserConfig(kContactConfig, ids, m_session.onlineReminderFlag());
    // The next change builds on this one, not on the copy the server's
    // answer has not refreshed yet.
    m_session.noteOnlineReminderList(ids);
}

// Opens the picker and returns; the work happens in the handler once the picker has finished. All
// picked people go out in a single message.
void MessageSettingsPage::addReminders()
{
    auto *picker = new addMemberDlg(kReminderPickLimit, 0, QStringList(), false, true, nullptr, m_directory);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<MessageSettingsPage> self(this);
    // The picker may still be read here, although it deletes itself on close: that deletion is
    // deferred until control returns to the event loop.
    connect(picker, &QDialog::finished, this, [this, self, picker](int result) {
        if (!self || result != QDialog::Accepted)
            return;
        QStringList list = m_session.onlineReminderList();
        // An empty configuration reads back as one empty id.
        list.removeAll(QString());
        const auto add = [this, &list](const QString &id) {
            // The list to send grows only by what the view accepted, so a person picked both
            // directly and through a department is added once.
            if (appendReminder(id))
                list.append(id);
        };
        OrganizationManager *org = m_directory.organizationManager();
        for (const QString &key : qAsConst(picker->selectedKeys())) {
            // The prefix tells the kind and is cut off by its length: "Dep@12" has 4 characters
            // before the id "12", "Person@12" has 7. Keys with another prefix are skipped.
            if (key.startsWith(QLatin1String("Dep@"))) {
                // A department is resolved to its people now; the list keeps their ids, not the
                // department, so later changes to the department do not show in it.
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

void MessageSettingsPage::removeReminder(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // Copied before the row goes, because the index no longer stands for this contact after
    // removePerson().
    const QString id = index.data(IdRole).toString();
    // Ignores rows that are not people, ids that are not in the list and people the directory has
    // no data for.
    if (index.data(NodeTypeRole).toInt() != BaseNode::Person || !m_reminderIds.contains(id)
        || !m_directory.findPersonData(id))
        return;
    // Starts from the session's list, as adding does, and drops empty ids so that they are not
    // sent back.
    QStringList list = m_session.onlineReminderList();
    list.removeAll(QString());
    list.removeOne(id);
    sendReminders(list);
    m_reminderModel->removePerson(index.row());
    m_reminderIds.removeOne(id);
}

// --- folders ---------------------------------------------------------------------

// Puts the folder the user picks into field; a cancelled pick keeps it.
void MessageSettingsPage::pickFolderInto(QLineEdit *field)
{
    // A picker handed to the constructor takes the place of the system's folder dialog.
    const QString folder = m_pickFolder ? m_pickFolder(window())
                                        : QFileDialog::getExistingDirectory(window(), tr("Browse Path"),
                                                                            QStringLiteral("/"),
                                                                            QFileDialog::ShowDirsOnly);
    if (!folder.isEmpty())
        field->setText(folder);
}

void MessageSettingsPage::restorePaths()
{
    // Changes the fields alone. If the default data folder differs from the current one, saving
    // starts a move just as a picked folder would.
    m_filePath->setText(m_settings.defaultDownloadPath());
    m_dataPath->setText(m_settings.baseDataPath());
}

// The copy runs with every local file closed and the server's packets held;
// then the new folder is switched to, or the old one opened again.
void MessageSettingsPage::moveDataFolder(const QString &target)
{
    QWidget *frame = window();
    // Real paths are compared, so a link that leads to the current folder counts as that folder. A
    // target that does not exist yet is compared by its clean absolute path.
    const QString source = realPath(m_settings.dataPath());
    const QString destination = realPath(target);
    // Checked both ways: with the data in "/data/u", the targets "/data/u/new" and "/data" are
    // both refused, and so is "/data/u" itself. A copy into its own source could meet the files it
    // has just made.
    if (within(destination, source) || within(source, destination)) {
        QBaseMessageBox::tell(frame, tr("The data folder cannot move into itself, into a folder inside it or into "
                                        "a folder that holds it."), QBaseMessageBox::warn, tr("Error"));
        // Puts the current path back, so that the next save does not try the refused move again.
        m_dataPath->setText(m_settings.dataPath());
        return;
    }
    // Kept as a function because it runs either at once or after the question below. It holds its
    // own copy of target, since the question and the copy can outlast this call.
    const auto start = [this, target] {
        // Packets are held before anything is closed, so that none is handled while the database
        // is shut.
        m_session.holdPackets(true);
        m_directory.closeDatabase();
        m_settings.closeUserSetting();
        auto *copy = new CopyDataDialog(QDir::toNativeSeparators(m_settings.dataPath()),
                                        QDir::toNativeSeparators(target), window());
        copy->setAttribute(Qt::WA_DeleteOnClose);
        copy->setWindowModality(Qt::ApplicationModal);
        // Runs for success, failure and cancel alike, so the files are reopened and the packets
        // released on each of these ways out.
        connect(copy, &QDialog::finished, this, [this, target](int result) {
            if (result == QDialog::Accepted)
                m_settings.setDataStorgePath(target);
            else
                QBaseMessageBox::tell(window(), tr("Failed to migrate data"), QBaseMessageBox::warn, tr("Error"));
            // The user settings come first; if they fail to load, the database is not tried and
            // the move counts as not reopened.
            const bool reopened = m_settings.loadUserSetting() && m_directory.reOpenDatabase();
            // Released only after the attempt to reopen, the reverse of the order at the start.
            m_session.holdPackets(false);
            // Shows the folder in force: the new one after a success, the old one after a failure
            // or a cancel.
            m_dataPath->setText(m_settings.dataPath());
            // Without its settings or its database the application cannot go on, even if the copy
            // itself succeeded.
            if (!reopened)
                QCoreApplication::quit();
        });
        copy->open();
    };
    // A missing or empty target needs no question. Hidden files count as content, so a folder that
    // merely looks empty still asks.
    if (QDir(target).exists() && !QDir(target).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        QBaseMessageBox::ask(frame, tr("The folder %1 already holds files, and those of the same name will be "
                                       "replaced. Move the data there anyway?").arg(QDir::toNativeSeparators(target)),
                             QBaseMessageBox::question, this, start);
        return;
    }
    start();
}
