#ifndef SYSSETTINGSDIALOG_H
#define SYSSETTINGSDIALOG_H

#include "Tool/qbasedialog.h"

#include <QPointer>
#include <QStringList>
#include <QStyledItemDelegate>

#include <QVector>

#include <functional>
#include <vector>

class AddUsersOrgListView;
class AlertSound;
class AppSettings;
class CommonSocket;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QModelIndex;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class HotKeySettingsPage;
class SecuritySettingsPage;
class SettingsPage;
class SoundSettingsPage;
class ToolHost;
class searchModel;

// The page list's rows: the style's item panel under the usual item.
class SystemSettingListDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    ~SystemSettingListDelegate() override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// The system settings window, one for the whole client, a child of the main
// panel. Its pages change only the widgets and the working copies below;
// OK and Apply store everything, Cancel and every new opening drop what was
// not stored. Reminders and the password go to the server at once.
class SysSettingsDialog : public QBaseDialog
{
    Q_OBJECT

public:
    // A page's row in the list and the stack while every page is there.
    enum Page { GeneralPage = 0, MessagePage = 1, SoundsPage = 2, HotkeysPage = 3, SecurityPage = 4 };
    enum ReminderMode { ReminderOn = 0, ReminderOff = 1 };

    // The one dialog, made on first use on host's services and main panel.
    static SysSettingsDialog *getSysSettingWidget(ToolHost &host);
    static void Destory();

    ~SysSettingsDialog() override;

    // Shows the Message page with the quick-reply editor open over it.
    void showQuickReplyWidget();
    void setIndexPage(int page);

    void readSettings();
    // False when a settings file could not be written.
    bool writeSettings();

    // Seams: the folder picker, the sound-file picker and the alert sounds
    // "Test" plays through (by default the system's dialogs and the media
    // module's alert sounds; null sound goes back to those).
    using FolderPicker = std::function<QString(QWidget *parent)>;
    using FilePicker = std::function<QString(QWidget *parent, const QString &startFolder)>;
    static void setFolderPicker(FolderPicker picker);
    static void setFilePicker(FilePicker picker);
    static void setAlertSound(AlertSound *sound);

    // Working copies and parts, for tests.
    QStringList soundPaths() const;
    QList<bool> soundSwitches() const;
    QStringList hotKeys() const;
    QStringList reminderIds() const { return m_reminderIds; }
    QListWidget *pageList() const { return m_listWidget; }
    QStackedWidget *pages() const { return m_stackedWidget; }
    searchModel *reminderModel() const { return m_reminderModel; }

signals:
    void hideWndOnQuit(bool hide);

public slots:
    void on_btn_yes_clicked();
    void on_btn_apply_clicked();
    void onBtnAutoReplyClicked();
    void onChangeFilePath();
    void onChangeDataPath();
    void onRestorePath();
    void on_btn_addReminder_clicked();
    void onReminderListItemClicked(const QModelIndex &index);
    void on_btn_QuickReply_clicked();

protected:
    void showEvent(QShowEvent *event) override;

private:
    SysSettingsDialog(ToolHost &host, QWidget *parent);

    // One row of the page list: what it is called, which page it is, how
    // the page is made and, where it can be missing, whether it is there.
    struct PageEntry
    {
        Page page;
        const char *title;
        QWidget *(SysSettingsDialog::*build)();
        bool (SysSettingsDialog::*present)() const;
    };
    static const PageEntry s_pages[];

    // Building the pages (syssettingsform.cpp, the table's own pages here).
    void setupForm();
    QWidget *buildGeneralPage();
    QWidget *buildMessagePage();
    QWidget *buildSoundsPage();
    QWidget *buildHotkeysPage();
    QWidget *buildSecurityPage();
    // The page's row in the list and the stack, -1 when it is not there.
    int rowOf(Page page) const;

    bool hasSecurityPage() const;
    // False, after the page that objects has told the user why.
    bool pagesAcceptable();
    // Empties the reminder list and fills it with the ids given.
    void fillReminders(const QStringList &ids);
    bool appendReminder(const QString &id);
    // Sends the reminder list and keeps it as the application's copy.
    void sendReminders(const QStringList &ids);
    void moveDataFolder(const QString &target);

    ToolHost &m_host;
    AppSettings &m_settings;
    CommonSocket &m_socket;

    // The form.
    QListWidget *m_listWidget = nullptr;
    QStackedWidget *m_stackedWidget = nullptr;
    QPushButton *m_btnYes = nullptr;
    QPushButton *m_btnCancel = nullptr;
    QPushButton *m_btnApply = nullptr;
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
    SoundSettingsPage *m_soundsPage = nullptr;
    HotKeySettingsPage *m_hotKeysPage = nullptr;
    SecuritySettingsPage *m_securityPage = nullptr;
    // The pages with working copies of their own, asked on every read and store.
    std::vector<SettingsPage *> m_ownPages;
    // The pages there, in the rows of the list and the stack.
    QVector<Page> m_rows;

    searchModel *m_reminderModel = nullptr;
    QStringList m_reminderIds;

    static QPointer<SysSettingsDialog> m_dialog;
};

#endif // SYSSETTINGSDIALOG_H
