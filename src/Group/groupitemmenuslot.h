#ifndef GROUPITEMMENUSLOT_H
#define GROUPITEMMENUSLOT_H

#include <QObject>
#include <QString>

#include <functional>

// The actions behind the group menus of the main window, each on the group
// of the given id. None waits for the server: its reply is handled by the
// directory and the chat engine.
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

    // Chooses the picture file of onModifyHead instead of the file dialog
    // (tests); an empty chooser restores the dialog.
    using PictureChooser = std::function<QString()>;
    static void setPictureChooser(PictureChooser chooser);
};

#endif // GROUPITEMMENUSLOT_H
