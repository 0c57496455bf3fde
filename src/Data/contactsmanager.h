#ifndef CONTACTSMANAGER_H
#define CONTACTSMANAGER_H

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

// The personal contact folders and their members.
class ContactsManager : public QObject
{
    Q_OBJECT

public:
    explicit ContactsManager(QObject *parent = nullptr);
    ~ContactsManager() override;

    // Rebuilds the folders from the contact-list document.
    void populate(const QByteArray &document);
    // Nothing for an unknown folder; the empty id names the default folder,
    // which is made on first use.
    void addUser(const QString &folderId, const QString &userId, const QString &extra);
    void removeUser(const QString &folderId, const QString &userId);
    // From whichever folder holds the user.
    void removeUser(const QString &userId);
    void createGroup(const QString &name, const QString &folderId);
    void renameGroup(const QString &name, const QString &folderId);
    // The members move to the default folder.
    void removeGroup(const QString &folderId);

    bool hasFolder(const QString &folderId) const { return m_folders.contains(folderId); }
    QString folderName(const QString &folderId) const { return m_folders.value(folderId).name; }
    QStringList members(const QString &folderId) const { return m_folders.value(folderId).members; }

signals:
    void sgnGroupAdded(const QString &name, const QString &folderId);
    void sgnRenameGroup(const QString &name, const QString &folderId);
    void sgnGroupDelete(const QString &folderId);

private:
    struct Folder
    {
        QString name;
        QStringList members;
    };

    void announce(const QString &userId, bool added);

    QMap<QString, Folder> m_folders;
};

#endif // CONTACTSMANAGER_H
