#include "groupsettingwidget.h"

#include "Data/boundedxml.h"
#include "Data/datamanager.h"
#include "Data/groupdata.h"
#include "Data/persondata.h"
#include "Group/grouplog.h"
#include "Group/groupmanager.h"

#include <QDomDocument>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

QPointer<GroupSettingWidget> GroupSettingWidget::s_widget;

QList<QPair<QString, QString>> parseMemberList(const QString &memberListXml)
{
    QList<QPair<QString, QString>> members;
    QDomDocument document;
    if (!BoundedXml::setContent(document, memberListXml, lcGroup())
        || document.documentElement().tagName() != QLatin1String("l"))
        return members;
    DataManager *manager = DataManager::instance();
    for (QDomNode node = document.documentElement().firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement element = node.toElement();
        if (element.isNull())
            continue;
        const QString id = element.attribute(QStringLiteral("s1")).toUpper();
        QString name = element.attribute(QStringLiteral("s3"));
        if (name.isEmpty() && manager && !id.isEmpty())
            name = manager->getPersonData(id)->name();
        members.append({id, name});
    }
    return members;
}

GroupSettingWidget *GroupSettingWidget::getGroupSettingWidget()
{
    if (!s_widget)
        s_widget = new GroupSettingWidget;
    return s_widget;
}

GroupSettingWidget::GroupSettingWidget(QWidget *parent)
    : QWidget(parent)
{
    m_nameLabel = new QLabel(this);
    m_nameLabel->setStyleSheet(QStringLiteral("font-size:16px;font-weight:bold"));
    m_descriptionLabel = new QLabel(this);
    m_descriptionLabel->setWordWrap(true);
    m_noticeLabel = new QLabel(this);
    m_noticeLabel->setWordWrap(true);
    m_members = new QListWidget(this);

    auto *form = new QFormLayout;
    form->addRow(tr("Purpose"), m_descriptionLabel);
    form->addRow(tr("Notice"), m_noticeLabel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_nameLabel);
    layout->addLayout(form);
    m_membersLabel = new QLabel(tr("Members"), this);
    layout->addWidget(m_membersLabel);
    layout->addWidget(m_members, 1);
    layout->addStretch();
    showMembers();
}

void GroupSettingWidget::showMembers()
{
    // Nothing to list until the member list has arrived.
    const bool any = m_members->count() > 0;
    m_membersLabel->setVisible(any);
    m_members->setVisible(any);
}

GroupSettingWidget::~GroupSettingWidget() = default;

void GroupSettingWidget::initCurrentGroupSettingWidget(QString groupId)
{
    disconnect(m_recordConnection);
    if (groupId != m_groupId) {
        m_members->clear();
        showMembers();
    }
    m_groupId = groupId;
    DataManager *manager = DataManager::instance();
    GroupData *record = manager && manager->groupManager() ? manager->groupManager()->groupData(groupId) : nullptr;
    if (record)
        m_recordConnection = connect(record, &GroupData::dataChanged, this, &GroupSettingWidget::showRecord);
    showRecord();
}

void GroupSettingWidget::showRecord()
{
    DataManager *manager = DataManager::instance();
    const GroupData *record = manager && manager->groupManager() ? manager->groupManager()->groupData(m_groupId) : nullptr;
    m_nameLabel->setText(record ? record->name() : QString());
    m_descriptionLabel->setText(record ? record->description() : QString());
    m_noticeLabel->setText(record ? record->notice() : QString());
}

void GroupSettingWidget::populate(const QString &memberListXml)
{
    m_members->clear();
    for (const auto &member : parseMemberList(memberListXml))
        addMemberRow(m_members, member.first, member.second);
    showMembers();
}

QStringList GroupSettingWidget::memberNames() const
{
    QStringList names;
    for (int row = 0; row < m_members->count(); ++row)
        names << m_members->item(row)->text();
    return names;
}

void GroupSettingWidget::addItems(const QStringList &entries)
{
    for (const QString &entry : entries)
        addMemberRow(m_members, entry.section(QLatin1Char(';'), 0, 0), entry.section(QLatin1Char(';'), 1));
    showMembers();
}

void GroupSettingWidget::removePerson(const QStringList &userIds)
{
    removeMemberRows(m_members, userIds);
    showMembers();
}

void addMemberRow(QListWidget *list, const QString &userId, const QString &name)
{
    auto *item = new QListWidgetItem(name.isEmpty() ? userId : name, list);
    item->setData(Qt::UserRole, userId);
}

void removeMemberRows(QListWidget *list, const QStringList &userIds)
{
    for (int row = list->count() - 1; row >= 0; --row) {
        if (userIds.contains(list->item(row)->data(Qt::UserRole).toString()))
            delete list->takeItem(row);
    }
}
