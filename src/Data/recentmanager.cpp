#include "recentmanager.h"

RecentManager::RecentManager(QObject *parent)
    : QObject(parent)
{
}

RecentManager::~RecentManager() = default;
