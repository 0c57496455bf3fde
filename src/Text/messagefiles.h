#ifndef MESSAGEFILES_H
#define MESSAGEFILES_H

#include <QString>

class AppSettings;
class MessageViewStore;

// Where the message view finds and keeps the files that messages carry:
// the attachment rows of the local store, and a cache folder for pictures
// and clips fetched from the file server. A fetched file is named by its file
// id alone, so two files of the same name never share a path and nothing a
// message names can reach a file of the user's.
class MessageFiles
{
public:
    // The cache folder; by default "FileCache" in the data folder of the
    // user's settings (the system's cache folder without them).
    static void setCacheFolder(const QString &folder);
    static QString cacheFolder(AppSettings *settings);
    // The cache path of a file id, keeping a plain suffix of the name.
    static QString cachePath(AppSettings *settings, const QString &fileId, const QString &fileName);

    // Local_Path of the attachment rows, empty when there is none (or no store).
    static QString pathByMessage(MessageViewStore *store, const QString &msgId);
    static QString pathByMessageAndName(MessageViewStore *store, const QString &msgId, const QString &fileName);
    // A picture of a message: its own attachment row, else its cached copy.
    static QString picturePath(MessageViewStore *store, AppSettings *settings, const QString &msgId,
                               const QString &fileName, const QString &fileId);
    // Keeps the bytes of a picture being sent as its cached copy, so its own
    // bubble shows it before the upload records its attachment row.
    static bool keepPicture(AppSettings *settings, const QString &fileId, const QString &fileName,
                            const QByteArray &data);

    // Records a received file as an attachment of the message.
    static void recordReceived(MessageViewStore *store, const QString &fileName, quint64 size,
                               const QString &msgId, const QString &localPath);
};

#endif // MESSAGEFILES_H
