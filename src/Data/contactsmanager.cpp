#include "contactsmanager.h"

ContactsManager::ContactsManager(QObject *parent)
    : QObject(parent)
{
}

ContactsManager::~ContactsManager() = default;
