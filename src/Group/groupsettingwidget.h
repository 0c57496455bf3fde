#ifndef GROUPSETTINGWIDGET_H
#define GROUPSETTINGWIDGET_H

#include "Data/memberlist.h"

#include <QMetaObject>
#include <QPointer>
#include <QVector>
#include <QWidget>

class CommonSocket;
class DataManager;
class GroupData;
class GroupNameLineedit;
class GroupNoticeEdit;
class GroupPaneMembers;
class QButtonGroup;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableView;
class QToolButton;
class UserPixmapButton;

// The settings pane of a group or team, one for the whole client; the
// groups tab shows it for the selected group. Profile, members and alert
// settings on three pages. The owner edits the name, description, notice
// and picture and may disband; the owner and administrators invite. An
// edit is shown once the server accepts it; a refusal is told in words and
// the old value stays.
class GroupSettingWidget : public QWidget
{
    Q_OBJECT

public:
    enum Page { ProfilePage = 0, MemberPage = 1, SettingPage = 2 };

    // The one pane, working on directory, where it finds the groups, the
    // user and the connection: made without a parent when there is none or
    // the one there works on another directory. It goes with its directory.
    static GroupSettingWidget *getGroupSettingWidget(DataManager &directory);
    // The pane made last; null before the first.
    static GroupSettingWidget *getGroupSettingWidget();
    ~GroupSettingWidget() override;

    QString currentGroupId() const { return m_groupId; }
    bool isOwner() const { return m_isOwner; }
    // Shows the group and follows its record's changes; an unknown group
    // leaves the pane empty and disabled.
    void initCurrentGroupSettingWidget(QString groupId);
    // Fills the member table from a member-list document (root "l").
    void populate(const QString &memberListXml);
    void populate(const QList<ListedMember> &members);
    // Entries are a user id, ';' and a name.
    void addItems(const QStringList &entries);
    void removePerson(const QStringList &userIds);
    // Card names in the table's row order.
    QStringList memberNames() const;
    GroupPaneMembers *members() const { return m_members; }

signals:
    // "Start session" for the shown group; whoever shows the pane opens it.
    void sessionRequested(const QString &groupId);

public slots:
    void on_btn_noticeEdit_clicked();
    void on_btn_describeEdit_clicked();
    void onNoticeChangedSlot(bool saved);
    void onButtonToggledSlot(int id, bool checked);
    void onradioButtonToggledSlot(int id, bool checked);
    void on_btn_editName_clicked();
    void onGroupNameEditfinishedSlot();
    void on_btn_startSession_clicked();
    void onGroupDataChanged(const QVector<int> &roles);
    void on_btn_grouppixmap_clicked();
    void on_btn_addMember_clicked();
    void on_btn_disbandGroup_clicked();

private:
    explicit GroupSettingWidget(DataManager &directory, QWidget *parent = nullptr);
    bool worksOn(const DataManager &directory) const { return &m_directory == &directory; }
    void buildForm();
    // The steps of the form: the picture and name, then the pages.
    QHBoxLayout *buildHeader();
    QWidget *buildProfilePage();
    QWidget *buildMemberPage();
    QWidget *buildSettingPage();
    GroupData *record() const;
    CommonSocket &socket() const;
    void showOwnerControls(bool shown);
    void showPicture(const GroupData *record, bool fallback);
    void showName(const QString &name);
    void showMemberCount(int count);
    void showShieldFlag(bool shield);
    void showEditControls();
    void refused(const QString &error);

    static QPointer<GroupSettingWidget> s_widget;
    DataManager &m_directory;
    QString m_groupId;
    bool m_isOwner = false;
    QMetaObject::Connection m_recordConnection;
    GroupPaneMembers *m_members = nullptr;

    UserPixmapButton *m_pictureButton = nullptr;
    GroupNameLineedit *m_nameEdit = nullptr;
    QLabel *m_memberCount = nullptr;
    QToolButton *m_editNameButton = nullptr;
    QButtonGroup *m_pages = nullptr;
    QButtonGroup *m_alerts = nullptr;
    QStackedWidget *m_stack = nullptr;
    QLabel *m_describeLabel = nullptr;
    QToolButton *m_describeEditButton = nullptr;
    GroupNoticeEdit *m_describeEdit = nullptr;
    QLabel *m_noticeLabel = nullptr;
    QToolButton *m_noticeEditButton = nullptr;
    GroupNoticeEdit *m_noticeEdit = nullptr;
    QFrame *m_inviteFrame = nullptr;
    QTableView *m_table = nullptr;
    QPushButton *m_disbandButton = nullptr;
    QRadioButton *m_withAlerts = nullptr;
    QRadioButton *m_withoutAlerts = nullptr;
    QPushButton *m_startButton = nullptr;
};

#endif // GROUPSETTINGWIDGET_H
