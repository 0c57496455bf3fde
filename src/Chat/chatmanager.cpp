#include "chatmanager.h"

ChatManager::ChatManager(QObject *parent)
    : QObject(parent)
{
}

ChatManager::~ChatManager() = default;

void ChatManager::openDatabase()
{
}

void ChatManager::getPacket(Packet *packet, Packet *request)
{
    Q_UNUSED(packet)
    Q_UNUSED(request)
}

void ChatManager::requestFailed(Packet *request)
{
    Q_UNUSED(request)
}
