#ifndef MESSAGESETTINGSPAGE_H
#define MESSAGESETTINGSPAGE_H

#include "settingspage.h"

#include <QStringList>

#include <functional>

class AddUsersOrgListView;
class AppSettings;
class CommonSocket;
class DataManager;
class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QRadioButton;
class SettingsSession;
class searchModel;
struct LoginValues;

// The Message page: the message and reply switches with the reply editors,
// the folders for received files and for the user's data (moved when it
// changes) and the contacts whose login is told.
class MessageSettingsPage : public SettingsPage
{
    Q_OBJECT

public:
    enum ReminderMode { ReminderOn = 0, ReminderOff = 1 };

    // Picks a folder; empty when the user cancels.
    using FolderPicker = std::function<QString(QWidget *parent)>;

    // An empty picker asks through the system's dialog. login names the own
    // user, never listed for reminders.
    MessageSettingsPage(AppSettings &settings, CommonSocket &socket, DataManager &directory, const LoginValues &login,
                        SettingsSession &session, const FolderPicker &pickFolder, QWidget *parent = nullptr);

    void revert() override;
    bool apply() override;
    // Sends a changed reminder mode and moves the data folder, which takes
    // the per-user file just written along.
    void saved() override;

    // The quick-reply editor, opened over the window as its button does.
    void showQuickReplies();
    void editAutoReplies();
    // A press on a reminder row's remove mark.
    void removeReminder(const QModelIndex &index);

    QStringList reminderIds() const { return m_reminderIds; }
    searchModel *reminderModel() const { return m_reminderModel; }

private:
    void setupForm();
    void pickFolderInto(QLineEdit *field);
    void restorePaths();
    void addReminders();
    // Empties the reminder list and fills it with the ids given.
    void fillReminders(const QStringList &ids);
    bool appendReminder(const QString &id);
    // Sends the reminder list and keeps it as the session's copy.
    void sendReminders(const QStringList &ids);
    void moveDataFolder(const QString &target);

    AppSettings &m_settings;
    CommonSocket &m_socket;
    DataManager &m_directory;
    const LoginValues &m_login;
    SettingsSession &m_session;
    const FolderPicker &m_pickFolder;

    QCheckBox *m_recvMsg = nullptr;
    QCheckBox *m_openMsg = nullptr;
    QCheckBox *m_enableReply = nullptr;
    QPushButton *m_btnAutoReply = nullptr;
    QPushButton *m_btnQuickReply = nullptr;
    QLineEdit *m_filePath = nullptr;
    QLineEdit *m_dataPath = nullptr;
    QPushButton *m_btnChangeFilePath = nullptr;
    QPushButton *m_btnChangeDataPath = nullptr;
    QPushButton *m_btnRestorePath = nullptr;
    QButtonGroup *m_reminderGroup = nullptr;
    QRadioButton *m_closeReminder = nullptr;
    QRadioButton *m_openPartReminder = nullptr;
    QPushButton *m_btnAddReminder = nullptr;
    AddUsersOrgListView *m_reminderView = nullptr;

    searchModel *m_reminderModel = nullptr;
    QStringList m_reminderIds;
};

#endif // MESSAGESETTINGSPAGE_H
