#include "recentmanager.h"

RecentManager::RecentManager(QObject *parent)
    : QObject(parent)
{
}

RecentManager::~RecentManager() = default;

void RecentManager::readSettings()
{
    // The conversation list is loaded by the conversations tab.
}

void RecentManager::closeChat(int type, const QString &id)
{
    Q_UNUSED(type)
    Q_UNUSED(id)
}
