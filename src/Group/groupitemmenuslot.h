#ifndef GROUPITEMMENUSLOT_H
#define GROUPITEMMENUSLOT_H

#include <QObject>
#include <QString>

// The actions behind the group menus of the main window, each on the group
// of the given id. None waits for the server: its reply is handled by the
// directory and the chat engine, and a refusal is told in words.
class groupItemMenuSlot : public QObject
{
    Q_OBJECT

public:
    explicit groupItemMenuSlot(QObject *parent = nullptr);

    static void onChat(const QString &groupId);
    static void onRename(const QString &groupId);
    static void onModifyCard(const QString &groupId);
    static void onModifyHead(const QString &groupId);
    static void onSetGroupMsgSetting(const QString &groupId);
    static void onExit(const QString &groupId);
};

#endif // GROUPITEMMENUSLOT_H
