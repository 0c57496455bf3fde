#include "contactsmanager.h"

#include "datamanager.h"
#include "persondata.h"

ContactsManager::ContactsManager(QObject *parent)
    : QObject(parent)
{
}

ContactsManager::~ContactsManager() = default;

void ContactsManager::populate(const QByteArray &document)
{
    // The folders of the contact-list document come with the contacts tab.
    Q_UNUSED(document)
}

void ContactsManager::announce(const QString &userId, bool added)
{
    DataManager *manager = DataManager::instance();
    if (PersonData *record = manager ? manager->findPersonData(userId) : nullptr)
        emit record->contactChange(added);
}

void ContactsManager::addUser(const QString &folderId, const QString &userId, const QString &extra)
{
    Q_UNUSED(extra)
    if (!m_folders.contains(folderId)) {
        if (!folderId.isEmpty())
            return;
        m_folders.insert(QString(), Folder{tr("Default Group"), {}});
    }
    QStringList &members = m_folders[folderId].members;
    if (!members.contains(userId))
        members.append(userId);
    announce(userId, true);
}

void ContactsManager::removeUser(const QString &folderId, const QString &userId)
{
    const auto it = m_folders.find(folderId);
    if (it == m_folders.end() || !it->members.removeOne(userId))
        return;
    announce(userId, false);
}

void ContactsManager::removeUser(const QString &userId)
{
    for (auto it = m_folders.begin(); it != m_folders.end(); ++it) {
        if (it->members.removeOne(userId)) {
            announce(userId, false);
            return;
        }
    }
}

void ContactsManager::createGroup(const QString &name, const QString &folderId)
{
    m_folders.insert(folderId, Folder{name, {}});
    emit sgnGroupAdded(name, folderId);
}

void ContactsManager::renameGroup(const QString &name, const QString &folderId)
{
    const auto it = m_folders.find(folderId);
    if (it == m_folders.end())
        return;
    it->name = name;
    emit sgnRenameGroup(name, folderId);
}

void ContactsManager::removeGroup(const QString &folderId)
{
    const auto it = m_folders.find(folderId);
    if (it == m_folders.end())
        return;
    const QStringList members = it->members;
    m_folders.erase(it);
    if (!folderId.isEmpty()) {
        if (!m_folders.contains(QString()))
            m_folders.insert(QString(), Folder{tr("Default Group"), {}});
        for (const QString &userId : members) {
            if (!m_folders[QString()].members.contains(userId))
                m_folders[QString()].members.append(userId);
        }
    }
    emit sgnGroupDelete(folderId);
}
