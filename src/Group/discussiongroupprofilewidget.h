#ifndef DISCUSSIONGROUPPROFILEWIDGET_H
#define DISCUSSIONGROUPPROFILEWIDGET_H

#include "Data/memberlist.h"

#include <QMetaObject>
#include <QPointer>
#include <QVector>
#include <QWidget>

class CommonSocket;
class DataManager;
class GroupData;
class GroupNameLineedit;
class GroupPaneMembers;
class GroupSettingTipDlg;
class QLabel;
class QPushButton;
class QTableView;
class QToolButton;
class UserPixmapButton;

// The profile pane of a discussion, one for the whole client; the groups tab
// shows it for the selected discussion. Every member may rename it, invite
// people, open its settings pop-up and start the conversation. A rename
// shows once the server accepts it; a refusal is told in words.
class DiscussionGroupProfileWidget : public QWidget
{
    Q_OBJECT

public:
    // The one pane, working on directory, where it finds the discussions
    // and the connection: made without a parent when there is none or the
    // one there works on another directory. It goes with its directory.
    static DiscussionGroupProfileWidget *getDiscussionProfileWidgetById(DataManager &directory);
    // The pane made last; null before the first.
    static DiscussionGroupProfileWidget *getDiscussionProfileWidgetById();
    ~DiscussionGroupProfileWidget() override;

    QString currentGroupId() const { return m_groupId; }
    // Shows the discussion and asks the server for its members; an unknown
    // discussion leaves the pane empty and disabled.
    void initDiscussion(const QString &groupId);
    void populate(const QString &memberListXml);
    void populate(const QList<ListedMember> &members);
    // Entries are a user id, ';' and a name.
    void addItems(const QStringList &entries);
    void removePerson(const QStringList &userIds);
    // Card names in the table's row order.
    QStringList memberNames() const;
    GroupPaneMembers *members() const { return m_members; }
    // The settings pop-up while it is open.
    GroupSettingTipDlg *settingsPopup() const;

signals:
    // "Start session" for the shown discussion; whoever shows the pane opens it.
    void sessionRequested(const QString &groupId);

public slots:
    void on_btn_startSession_clicked();
    void on_btn_addMember_clicked();
    void onGroupDataChanged(const QVector<int> &roles);
    void on_btn_setting_clicked();
    void onNameEditfinishedSlot();
    void onSgnHide();

private:
    explicit DiscussionGroupProfileWidget(DataManager &directory, QWidget *parent = nullptr);
    bool worksOn(const DataManager &directory) const { return &m_directory == &directory; }
    void buildForm();
    GroupData *record() const;
    CommonSocket &socket() const;
    void showPicture(const GroupData *group, bool fallback);
    // Shown from its start; the field never cuts it.
    void showName(const QString &name);
    void showMemberCount(int count);
    void refused(const QString &error);

    static QPointer<DiscussionGroupProfileWidget> s_widget;
    DataManager &m_directory;
    QString m_groupId;
    QMetaObject::Connection m_recordConnection;
    GroupPaneMembers *m_members = nullptr;
    QPointer<GroupSettingTipDlg> m_popup;
    // A rename sent and not answered yet.
    QString m_pendingName;

    QToolButton *m_settingButton = nullptr;
    UserPixmapButton *m_pictureButton = nullptr;
    GroupNameLineedit *m_nameEdit = nullptr;
    QLabel *m_memberLabel = nullptr;
    QTableView *m_table = nullptr;
    QPushButton *m_startButton = nullptr;
};

#endif // DISCUSSIONGROUPPROFILEWIDGET_H
