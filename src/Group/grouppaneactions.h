#ifndef GROUPPANEACTIONS_H
#define GROUPPANEACTIONS_H

#include <QString>
#include <QStringList>

#include <functional>

class DataManager;
class GroupData;
class GroupRegistry;
class GroupPaneMembers;
class QFrame;
class QImage;
class QPixmap;
class QToolButton;
class QWidget;
class UserPixmapButton;

// What the group and discussion panes both do: find the shown record, build
// the invite button and invite people.
namespace GroupPaneActions {

// The record of groupId, or nullptr for an empty or unknown id.
GroupData *record(const GroupRegistry &groups, const QString &groupId);

QToolButton *pictureButton(const QString &name, const QString &normal, const QString &hover,
                           const QString &pressed, QWidget *parent);
// The row of headings above the member table's columns: labels named names
// with the texts, of the given height. The member table places them over
// its columns (GroupPaneMembers::setHeadings).
QWidget *memberHeadings(QWidget *parent, const QStringList &names, const QStringList &texts, int height);
// The frame "m_inviteMemberFrame" holding the button "btn_addMember".
QFrame *inviteFrame(QWidget *parent);
// The button "btn_grouppixmap" showing the group picture, and that picture
// at the size the button shows it.
UserPixmapButton *groupPictureButton(QWidget *parent);
QPixmap picture(const QImage &image);

// Opens the member picker over pane and invites whom it adds to groupId,
// unless the pane shows another group by then (shownGroupId).
void inviteMembers(QWidget *pane, GroupPaneMembers *members, DataManager &directory, const QString &groupId,
                   const std::function<QString()> &shownGroupId);
void tellRefused(QWidget *pane, const QString &error);

} // namespace GroupPaneActions

#endif // GROUPPANEACTIONS_H
