#ifndef GROUPITEMMENUSLOT_H
#define GROUPITEMMENUSLOT_H

#include <QObject>
#include <QString>

class CommonSocket;
class DataManager;
class GroupRegistry;

// The actions behind the group menus of the main window, each on the group
// of the given id among groups, sent on socket. None waits for the server:
// its reply is handled by the directory and the chat engine, and a refusal
// is told in words.
class groupItemMenuSlot : public QObject
{
    Q_OBJECT

public:
    explicit groupItemMenuSlot(QObject *parent = nullptr);

    static void onRename(GroupRegistry &groups, CommonSocket &socket, const QString &groupId);
    static void onModifyCard(CommonSocket &socket, const QString &ownUserId, const QString &groupId);
    // The picture dialog works on the whole directory.
    static void onModifyHead(DataManager &directory, const QString &groupId);
    static void onSetGroupMsgSetting(GroupRegistry &groups, const QString &groupId);
    static void onExit(GroupRegistry &groups, CommonSocket &socket, const QString &ownUserId,
                       const QString &groupId);
};

#endif // GROUPITEMMENUSLOT_H
