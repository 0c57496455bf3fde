#ifndef GROUPITEMMENUSLOT_H
#define GROUPITEMMENUSLOT_H

#include <QObject>
#include <QString>

class DataManager;

// The actions behind the group menus of the main window, each on the group
// of the given id in the given directory. None waits for the server: its reply is handled by the
// directory and the chat engine, and a refusal is told in words.
class groupItemMenuSlot : public QObject
{
    Q_OBJECT

public:
    explicit groupItemMenuSlot(QObject *parent = nullptr);

    static void onRename(DataManager *directory, const QString &groupId);
    static void onModifyCard(DataManager *directory, const QString &groupId);
    static void onModifyHead(DataManager *directory, const QString &groupId);
    static void onSetGroupMsgSetting(DataManager *directory, const QString &groupId);
    static void onExit(DataManager *directory, const QString &groupId);
};

#endif // GROUPITEMMENUSLOT_H
