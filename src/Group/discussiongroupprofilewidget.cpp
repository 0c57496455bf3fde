#include "discussiongroupprofilewidget.h"

#include "groupsettingwidget.h"
#include "Data/datamanager.h"
#include "Data/groupdata.h"
#include "Group/groupmanager.h"
#include "Network/commonsocket.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

QPointer<DiscussionGroupProfileWidget> DiscussionGroupProfileWidget::s_widget;

DiscussionGroupProfileWidget *DiscussionGroupProfileWidget::getDiscussionProfileWidgetById()
{
    if (!s_widget)
        s_widget = new DiscussionGroupProfileWidget;
    return s_widget;
}

DiscussionGroupProfileWidget::DiscussionGroupProfileWidget(QWidget *parent)
    : QWidget(parent)
{
    m_nameLabel = new QLabel(this);
    m_nameLabel->setStyleSheet(QStringLiteral("font-size:16px;font-weight:bold"));
    m_members = new QListWidget(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_nameLabel);
    layout->addWidget(new QLabel(tr("Members"), this));
    layout->addWidget(m_members, 1);
}

DiscussionGroupProfileWidget::~DiscussionGroupProfileWidget() = default;

void DiscussionGroupProfileWidget::initDiscussion(const QString &groupId)
{
    disconnect(m_recordConnection);
    if (groupId != m_groupId)
        m_members->clear();
    m_groupId = groupId;
    DataManager *manager = DataManager::instance();
    GroupData *record = manager && manager->groupManager() ? manager->groupManager()->groupData(groupId) : nullptr;
    if (record)
        m_recordConnection = connect(record, &GroupData::dataChanged, this, &DiscussionGroupProfileWidget::showRecord);
    showRecord();
    if (manager && manager->socket())
        manager->socket()->addGroupListUserPacket(groupId);
}

void DiscussionGroupProfileWidget::showRecord()
{
    DataManager *manager = DataManager::instance();
    const GroupData *record = manager && manager->groupManager() ? manager->groupManager()->groupData(m_groupId) : nullptr;
    m_nameLabel->setText(record ? record->name() : QString());
}

void DiscussionGroupProfileWidget::populate(const QString &memberListXml)
{
    m_members->clear();
    for (const auto &member : parseMemberList(memberListXml))
        addMemberRow(m_members, member.first, member.second);
}

QStringList DiscussionGroupProfileWidget::memberNames() const
{
    QStringList names;
    for (int row = 0; row < m_members->count(); ++row)
        names << m_members->item(row)->text();
    return names;
}

void DiscussionGroupProfileWidget::addItems(const QStringList &entries)
{
    for (const QString &entry : entries)
        addMemberRow(m_members, entry.section(QLatin1Char(';'), 0, 0), entry.section(QLatin1Char(';'), 1));
}

void DiscussionGroupProfileWidget::removePerson(const QStringList &userIds)
{
    removeMemberRows(m_members, userIds);
}
