#include "groupchatdialog.h"

#include "velapplication.h"
#include "Data/datamanager.h"
#include "Data/groupdata.h"
#include "Group/groupmanager.h"

#include <QXmlStreamReader>

void GroupChatDialog::populateModel(const QString &memberListXml)
{
    m_memberListXml = memberListXml;
}

void GroupChatDialog::addGroupItems(const QStringList &entries)
{
    for (const QString &entry : entries) {
        const QString id = entry.section(QLatin1Char(';'), 0, 0);
        if (!id.isEmpty())
            m_members.insert(id, entry.section(QLatin1Char(';'), 1));
    }
}

void GroupChatDialog::removePerson(const QStringList &userIds)
{
    for (const QString &id : userIds) {
        m_members.remove(id);
        m_admins.remove(id);
    }
}

void GroupChatDialog::setAdmin(const QString &userId, int flag)
{
    if (flag)
        m_admins.insert(userId);
    else
        m_admins.remove(userId);
}

void GroupChatDialog::updateOwner(const QString &userId)
{
    m_ownerId = userId;
}

void GroupChatDialog::updateUserNameMap(const QString &userId, const QString &name)
{
    m_members.insert(userId, name);
}

void GroupChatDialog::displayCardModify()
{
    PageMessage tip;
    tip.time = QDateTime::currentDateTime();
    tip.tip = tr("Modify group card success");
    tip.body = tip.tip;
    m_messages.append(tip);
}

void GroupChatDialog::addTopWidget(const QString &content, const QDateTime &time, const QString &msgId)
{
    // Pinned bars are the only ones this page shows so far, and one replaces another.
    m_topBars.clear();
    m_topBars.append({msgId, content, time});
}

int GroupChatDialog::ownRole() const
{
    VelApplication *app = VelApplication::instance();
    const QString ownId = app->loginValues().userId;
    const GroupData *group = app->dataManager() ? app->dataManager()->groupManager()->groupData(chatId()) : nullptr;
    if (group && !ownId.isEmpty() && group->ownerId().compare(ownId, Qt::CaseInsensitive) == 0)
        return 2;
    QXmlStreamReader xml(m_memberListXml);
    while (!ownId.isEmpty() && !xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement
            && xml.attributes().value(QLatin1String("s1")).compare(ownId, Qt::CaseInsensitive) == 0)
            return xml.attributes().value(QLatin1String("n4")).toInt() == 1 ? 1 : 0;
    }
    return 0;
}
