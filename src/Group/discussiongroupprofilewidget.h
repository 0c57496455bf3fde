#ifndef DISCUSSIONGROUPPROFILEWIDGET_H
#define DISCUSSIONGROUPPROFILEWIDGET_H

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

class QLabel;
class QListWidget;

// The profile pane of a discussion, one for the whole client; the groups tab
// shows it for the selected discussion.
class DiscussionGroupProfileWidget : public QWidget
{
    Q_OBJECT

public:
    // Made on first use, without a parent.
    static DiscussionGroupProfileWidget *getDiscussionProfileWidgetById();
    ~DiscussionGroupProfileWidget() override;

    QString currentGroupId() const { return m_groupId; }
    // Shows the discussion and asks the server for its members.
    void initDiscussion(const QString &groupId);
    void populate(const QString &memberListXml);
    // Entries are a user id, ';' and a name.
    void addItems(const QStringList &entries);
    void removePerson(const QStringList &userIds);
    QStringList memberNames() const;

private:
    explicit DiscussionGroupProfileWidget(QWidget *parent = nullptr);
    void showRecord();

    static QPointer<DiscussionGroupProfileWidget> s_widget;
    QString m_groupId;
    QMetaObject::Connection m_recordConnection;
    QLabel *m_nameLabel = nullptr;
    QListWidget *m_members = nullptr;
};

#endif // DISCUSSIONGROUPPROFILEWIDGET_H
