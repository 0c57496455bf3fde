/*
 * Shows a small window for one group, with a reminder switch and a Quit button. Both act on the
 * group's record, which record() looks up by id each time instead of keeping a pointer, so each
 * user has to allow for null. The switch writes to the record directly, whereas Quit sends a
 * packet and closes the window without waiting for the answer. Losing activation only emits
 * sgnHide(); hiding is left to whoever listens.
 */
#include "groupsettingtipdlg.h"

#include "switchcontrol.h"
#include "Data/groupdata.h"
#include "Data/groupeditanswer.h"
#include "Data/groupregistry.h"
#include "Network/commonsocket.h"
#include "Tool/qbasemessagebox.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

GroupSettingTipDlg::GroupSettingTipDlg(const QString &groupId, const QString &groupName, GroupRegistry &groups,
                                       CommonSocket &socket, QWidget *parent)
    : QDialog(parent)
    , m_groupId(groupId)
    , m_groups(groups)
    , m_socket(socket)
{
    setWindowTitle(QString());
    m_nameLabel = new QLabel(this);
    // A peer chose the name: never rich text.
    m_nameLabel->setTextFormat(Qt::PlainText);
    m_nameLabel->setText(groupName);
    m_nameLabel->setFixedHeight(25);
    auto *reminder = new QLabel(tr("Message reminder"), this);
    reminder->setFixedHeight(30);

    const GroupData *group = record();
    // Without a record the constructor ends here: the window has its two labels but no switch,
    // Quit button, layout or connections.
    if (!group)
        return;

    auto *top = new QFrame(this);
    top->setStyleSheet(QStringLiteral("QFrame{background:#ffffff;}"));
    top->setContentsMargins(0, 0, 0, 0);
    // The switch shows the reverse of the flag: a shielded group has its reminder off.
    m_switch = new SwitchControl(!group->shieldFlag(), top);
    m_switch->setFixedSize(50, 30);
    auto *row = new QHBoxLayout;
    row->addWidget(reminder);
    row->addStretch();
    row->addWidget(m_switch);
    auto *topLayout = new QVBoxLayout(top);
    topLayout->addWidget(m_nameLabel);
    // Adding the row to a layout installed on top also makes the reminder label, created as the
    // dialog's child, a child of top.
    topLayout->addLayout(row);

    auto *bottom = new QFrame(this);
    bottom->setStyleSheet(QStringLiteral("QFrame{background:#f5f5f5;}"));
    m_quitButton = new QPushButton(tr("Quit"), bottom);
    m_quitButton->setStyleSheet(QStringLiteral(
        "QPushButton{background:#f05e5f;color:white;min-width:110px;min-height:28px;border-radius:2px;}"));
    auto *bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->addStretch();
    bottomLayout->addWidget(m_quitButton);
    bottomLayout->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(top);
    layout->addWidget(bottom);
    resize(250, 140);

    connect(m_switch, &SwitchControl::sgnChecked, this, &GroupSettingTipDlg::onSwitchControlChanged);
    connect(m_quitButton, &QPushButton::pressed, this, &GroupSettingTipDlg::onQuitDiscussion);
}

GroupData *GroupSettingTipDlg::record() const
{
    return m_groups.groupData(m_groupId);
}

bool GroupSettingTipDlg::event(QEvent *e)
{
    // The base class handles the event first, and its result is returned unchanged even when the
    // signal is emitted.
    const bool handled = QDialog::event(e);
    if (e->type() == QEvent::WindowDeactivate)
        emit sgnHide();
    return handled;
}

void GroupSettingTipDlg::onSwitchControlChanged()
{
    // The flag follows what the switch shows, whatever changed it meanwhile.
    GroupData *group = record();
    // The two are opposites, so equal values mean they disagree: flag true with the switch on sets
    // the flag to false. If they already differ, nothing is updated.
    if (group && m_switch && group->shieldFlag() == m_switch->isChecked())
        group->updateShieldFlag(!m_switch->isChecked());
}

void GroupSettingTipDlg::onQuitDiscussion()
{
    const GroupData *group = record();
    if (!group)
        return;
    m_socket.addGroupExitPacket(m_groupId, group->name());
    // The pop-up is gone by the answer: a refusal is told on its own.
    GroupEditAnswer::await(&m_socket, Command::GroupExit, m_groupId, nullptr, nullptr, [](const QString &error) {
        QBaseMessageBox::tell(nullptr, error, QBaseMessageBox::warn);
    });
    // Closes at once; the callback above captures nothing of this dialog, so it can still run
    // after the dialog is gone.
    accept();
}
