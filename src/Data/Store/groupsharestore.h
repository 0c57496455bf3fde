#ifndef GROUPSHARESTORE_H
#define GROUPSHARESTORE_H

#include <QString>

class UserDatabase;

// Where the files of a group's web storage were downloaded to
// (vel_GroupShare), so a later listing offers to open them.
class GroupShareStore
{
public:
    explicit GroupShareStore(UserDatabase &database);

    // False when the file was never downloaded.
    bool localPath(const QString &fileId, const QString &groupId, QString *path) const;
    // Writes the path of a file recorded before, or records it.
    void setLocalPath(const QString &fileId, const QString &groupId, const QString &path, bool recorded);

private:
    UserDatabase &m_database;
};

#endif // GROUPSHARESTORE_H
