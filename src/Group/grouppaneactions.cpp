/*
 * Building blocks shared by the panes that show a group: small factories for the picture buttons,
 * the heading row and the invite button, a scaler for the group picture, and the invitation
 * itself. An invitation runs in three steps: the picker opens without blocking, its acceptance
 * filters the picked people through GroupPaneMembers and sends one packet, and GroupEditAnswer
 * then waits for the server. A refusal ends in a warning box over the pane. Nothing here keeps
 * state; pane, members and directory are handed in by the caller.
 */
#include "grouppaneactions.h"

#include "Tool/addmemberdlg.h"
#include "Data/groupeditanswer.h"
#include "grouppanemembers.h"
#include "Data/datamanager.h"
#include "Data/groupdata.h"
#include "Group/Engine/groupmanager.h"
#include "Network/commonsocket.h"
#include "Network/loginvalues.h"
#include "Tool/qbasemessagebox.h"
#include "Tool/userpixmapbutton.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>

namespace GroupPaneActions {

GroupData *record(const GroupRegistry &groups, const QString &groupId)
{
    return groupId.isEmpty() ? nullptr : groups.groupData(groupId);
}

QToolButton *pictureButton(const QString &name, const QString &normal, const QString &hover,
                           const QString &pressed, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setFixedSize(18, 18);
    // One arg call with three strings fills the places in a single pass, so a percent sign inside
    // a path is not taken for a later place.
    button->setStyleSheet(QStringLiteral("QToolButton{border:none;border-image:url(%1);}"
                                         "QToolButton:hover{border-image:url(%2);}"
                                         "QToolButton:pressed{border-image:url(%3);}")
                              .arg(normal, hover, pressed));
    return button;
}

QWidget *memberHeadings(QWidget *parent, const QStringList &names, const QStringList &texts, int height)
{
    auto *row = new QWidget(parent);
    row->setFixedHeight(height);
    for (int i = 0; i < names.size(); ++i) {
        // The row has no layout: GroupPaneMembers::fitColumns sets the geometry, taking the labels
        // in the order they are created here. A missing text gives an empty label, as value()
        // tolerates an index past the end.
        auto *heading = new QLabel(texts.value(i), row);
        heading->setObjectName(names.at(i));
        heading->setFixedHeight(height);
    }
    return row;
}

QFrame *inviteFrame(QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("m_inviteMemberFrame"));
    auto *layout = new QHBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pictureButton(QStringLiteral("btn_addMember"),
                                    QStringLiteral(":/images/Tool/add_groupmem_normal.svg"),
                                    QStringLiteral(":/images/Tool/add_groupmem_hover.svg"),
                                    QStringLiteral(":/images/Tool/add_groupmem_pressed.svg"), frame));
    return frame;
}

UserPixmapButton *groupPictureButton(QWidget *parent)
{
    auto *button = new UserPixmapButton(parent);
    button->setObjectName(QStringLiteral("btn_grouppixmap"));
    button->setFixedSize(64, 64);
    button->setIconSize(QSize(62, 62));
    button->setStyleSheet(QStringLiteral(
        "QToolButton{border:0px solid #9ACBF0;border-radius:5px;background:#DFE1E2;padding:0px}"
        "QToolButton::hover{border-color:#EFEFEF}"));
    return button;
}

QPixmap picture(const QImage &image)
{
    // Scaled in device pixels: at a ratio of 1.5, 63 becomes 94.5 and rounds to 95. A picture that
    // is not square is stretched to one.
    const int side = qRound(63 * qApp->devicePixelRatio());
    return QPixmap::fromImage(image.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

void inviteMembers(QWidget *pane, GroupPaneMembers *members, DataManager &directory, const QString &groupId,
                   const std::function<QString()> &shownGroupId)
{
    // The members as they stand at opening; whoever joins later is caught by inviteEntries on
    // acceptance.
    const QStringList fixedKeys = members->memberKeys();
    auto *picker = new addMemberDlg(1000, fixedKeys.size(), fixedKeys, false, true, pane, directory);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    // The panes go with their directory, and the answer with the pane.
    QObject::connect(picker, &QDialog::accepted, pane, [pane, members, picker, &directory, groupId, shownGroupId] {
        // Members who joined while the picker was open are left out too.
        const QStringList entries = members->inviteEntries(picker->newKeys());
        // Looked up again, not captured as a pointer, since the group can vanish while the picker
        // is open.
        const GroupData *group = record(*directory.groupManager(), groupId);
        if (entries.isEmpty() || !group || shownGroupId() != groupId)
            return;
        // Entries have the form id;name, so two people become "A1;Ann|B2;Bob".
        const QString joined = entries.join(QLatin1Char('|'));
        const QString siteId = directory.loginValues()->siteId;
        CommonSocket *connection = directory.socket();
        connection->addGroupInviteUserPacket(groupId, group->name(), siteId, joined, joined);
        GroupEditAnswer::await(connection, Command::GroupInvite, groupId, pane, nullptr,
                               [pane](const QString &error) { tellRefused(pane, error); });
    });
    picker->open();
}

void tellRefused(QWidget *pane, const QString &error)
{
    QBaseMessageBox::tell(pane, error, QBaseMessageBox::warn);
}

} // namespace GroupPaneActions
