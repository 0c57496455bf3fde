#ifndef GROUPSETTINGWIDGET_H
#define GROUPSETTINGWIDGET_H

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

class QLabel;
class QListWidget;

// The settings pane of a group or team, one for the whole client; the
// groups tab shows it for the selected group.
class GroupSettingWidget : public QWidget
{
    Q_OBJECT

public:
    // Never null; made on first use, without a parent.
    static GroupSettingWidget *getGroupSettingWidget();
    ~GroupSettingWidget() override;

    QString currentGroupId() const { return m_groupId; }
    // Shows the group and follows its record's changes.
    void initCurrentGroupSettingWidget(QString groupId);
    // Fills the member list from a member-list document (root "l").
    void populate(const QString &memberListXml);
    // Entries are a user id, ';' and a name.
    void addItems(const QStringList &entries);
    void removePerson(const QStringList &userIds);
    QStringList memberNames() const;

private:
    explicit GroupSettingWidget(QWidget *parent = nullptr);
    void showRecord();
    void showMembers();

    static QPointer<GroupSettingWidget> s_widget;
    QString m_groupId;
    QMetaObject::Connection m_recordConnection;
    QLabel *m_nameLabel = nullptr;
    QLabel *m_descriptionLabel = nullptr;
    QLabel *m_noticeLabel = nullptr;
    QLabel *m_membersLabel = nullptr;
    QListWidget *m_members = nullptr;
};

// The members of a member-list document: user id and shown name.
QList<QPair<QString, QString>> parseMemberList(const QString &memberListXml);
// A member row of a pane's list, named by the name or else the id; the id
// is the row's user data.
void addMemberRow(QListWidget *list, const QString &userId, const QString &name);
void removeMemberRows(QListWidget *list, const QStringList &userIds);

#endif // GROUPSETTINGWIDGET_H
