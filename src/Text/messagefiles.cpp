/*
 * Finds where a message's files lie on disk: the path the store has recorded comes first, then a
 * cache folder keyed by file id. Looking a picture up and keeping one both go through cachePath,
 * so they meet at the same file only when given the same id and a name with the same suffix. Store
 * and settings may be null; without a store, path lookups come back empty and nothing is recorded.
 * The folder override is static state shared by every caller.
 */
#include "messagefiles.h"

#include "Data/appsettings.h"
#include "Text/messageviewcontext.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

QString &folderOverride()
{
    static QString folder;
    return folder;
}

} // namespace

void MessageFiles::setCacheFolder(const QString &folder)
{
    folderOverride() = folder;
}

QString MessageFiles::cacheFolder(AppSettings *settings)
{
    QString folder = folderOverride();
    // An empty override stands for the default, so setting an empty folder brings the default
    // back.
    if (folder.isEmpty()) {
        folder = settings ? settings->dataPath() + QStringLiteral("/FileCache")
                          : QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
                + QStringLiteral("/FileCache");
    }
    // Rights are narrowed to the owner only when this call made the folder; one that already
    // exists keeps the rights it has.
    if (!QDir(folder).exists() && QDir().mkpath(folder))
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

QString MessageFiles::cachePath(AppSettings *settings, const QString &fileId, const QString &fileName)
{
    static const QRegularExpression plainId(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    static const QRegularExpression plainSuffix(QStringLiteral("^[A-Za-z0-9]{1,8}$"));
    // Ids come from messages: anything but a plain id is hashed.
    QString base = fileId;
    // An id such as "../x" becomes 64 hex digits, so its slash never gets into the path.
    if (!plainId.match(base).hasMatch())
        base = QString::fromLatin1(QCryptographicHash::hash(fileId.toUtf8(), QCryptographicHash::Sha256).toHex());
    const QString suffix = QFileInfo(fileName).suffix();
    // Id "a1" with "Photo.JPG" gives "a1.jpg"; with a name that has no plain suffix it stays "a1".
    if (plainSuffix.match(suffix).hasMatch())
        base += QLatin1Char('.') + suffix.toLower();
    return cacheFolder(settings) + QLatin1Char('/') + base;
}

QString MessageFiles::pathByMessage(MessageViewStore *store, const QString &msgId)
{
    return store ? store->attachmentPath(msgId) : QString();
}

QString MessageFiles::pathByMessageAndName(MessageViewStore *store, const QString &msgId, const QString &fileName)
{
    return store ? store->attachmentPath(msgId, fileName) : QString();
}

QString MessageFiles::picturePath(MessageViewStore *store, AppSettings *settings, const QString &msgId,
                                  const QString &fileName, const QString &fileId)
{
    const QString own = pathByMessageAndName(store, msgId, fileName);
    // A row can outlast its file, so the recorded path counts only while a file is there;
    // otherwise the cached copy is tried.
    if (!own.isEmpty() && QFileInfo(own).isFile())
        return own;
    if (fileId.isEmpty())
        return QString();
    const QString cached = cachePath(settings, fileId, fileName);
    return QFileInfo(cached).isFile() ? cached : QString();
}

bool MessageFiles::keepPicture(AppSettings *settings, const QString &fileId, const QString &fileName,
                               const QByteArray &data)
{
    if (fileId.isEmpty() || data.isEmpty())
        return false;
    const QString path = cachePath(settings, fileId, fileName);
    // A copy already there is taken as it is, without comparing the bytes.
    if (QFileInfo(path).isFile())
        return true;
    // The bytes reach the final path only on commit, so picturePath can't pick up a half-written
    // picture.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}

void MessageFiles::recordReceived(MessageViewStore *store, const QString &fileName, quint64 size,
                                  const QString &msgId, const QString &localPath)
{
    if (store)
        store->recordReceived(fileName, size, msgId, localPath);
}
