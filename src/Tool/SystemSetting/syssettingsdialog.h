#ifndef SYSSETTINGSDIALOG_H
#define SYSSETTINGSDIALOG_H

#include "settingsservices.h"
#include "Tool/qbasedialog.h"

#include <QPointer>
#include <QStringList>
#include <QVector>

#include <functional>
#include <vector>

class AlertSound;
class GeneralSettingsPage;
class HotKeySettingsPage;
class MessageSettingsPage;
class QListWidget;
class QModelIndex;
class QPushButton;
class QStackedWidget;
class SecuritySettingsPage;
class SettingsPage;
class SoundSettingsPage;
class searchModel;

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

    // The one dialog, made on first use on the services given, a child of
    // parent (the main panel).
    static SysSettingsDialog *getSysSettingWidget(const SettingsServices &services, QWidget *parent);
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
    QStringList reminderIds() const;
    QListWidget *pageList() const { return m_listWidget; }
    QStackedWidget *pages() const { return m_stackedWidget; }
    searchModel *reminderModel() const;

signals:
    void hideWndOnQuit(bool hide);

public slots:
    void on_btn_yes_clicked();
    void on_btn_apply_clicked();
    // The Message page's auto-reply editor and reminder rows.
    void onBtnAutoReplyClicked();
    void onReminderListItemClicked(const QModelIndex &index);

protected:
    void showEvent(QShowEvent *event) override;

private:
    SysSettingsDialog(const SettingsServices &services, QWidget *parent);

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

    void setupForm();
    // The pages, each made on what it uses.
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

    const SettingsServices m_services;

    QListWidget *m_listWidget = nullptr;
    QStackedWidget *m_stackedWidget = nullptr;
    QPushButton *m_btnYes = nullptr;
    QPushButton *m_btnCancel = nullptr;
    QPushButton *m_btnApply = nullptr;
    MessageSettingsPage *m_messagePage = nullptr;
    SoundSettingsPage *m_soundsPage = nullptr;
    HotKeySettingsPage *m_hotKeysPage = nullptr;
    SecuritySettingsPage *m_securityPage = nullptr;
    // The pages with working copies of their own, asked on every read and store.
    std::vector<SettingsPage *> m_ownPages;
    // The pages there, in the rows of the list and the stack.
    QVector<Page> m_rows;

    static QPointer<SysSettingsDialog> m_dialog;
};

#endif // SYSSETTINGSDIALOG_H
