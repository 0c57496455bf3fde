#include "messagefiles.h"

#include "Chat/chatmanager.h"
#include "Data/appsettings.h"
#include "velapplication.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

namespace {

QString &folderOverride()
{
    static QString folder;
    return folder;
}

QString firstPath(const QString &sql, const QStringList &values)
{
    QSqlQuery query;
    query.prepare(sql);
    for (const QString &value : values)
        query.addBindValue(value);
    if (!query.exec() || !query.next())
        return QString();
    return query.value(0).toString();
}

} // namespace

void MessageFiles::setCacheFolder(const QString &folder)
{
    folderOverride() = folder;
}

QString MessageFiles::cacheFolder()
{
    QString folder = folderOverride();
    if (folder.isEmpty()) {
        AppSettings *settings = VelApplication::instance() ? VelApplication::instance()->settings() : nullptr;
        folder = settings ? settings->dataPath() + QStringLiteral("/FileCache")
                          : QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
                + QStringLiteral("/FileCache");
    }
    if (!QDir(folder).exists() && QDir().mkpath(folder))
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

QString MessageFiles::cachePath(const QString &fileId, const QString &fileName)
{
    static const QRegularExpression plainId(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    static const QRegularExpression plainSuffix(QStringLiteral("^[A-Za-z0-9]{1,8}$"));
    // Ids come from messages: anything but a plain id is hashed.
    QString base = fileId;
    if (!plainId.match(base).hasMatch())
        base = QString::fromLatin1(QCryptographicHash::hash(fileId.toUtf8(), QCryptographicHash::Sha256).toHex());
    const QString suffix = QFileInfo(fileName).suffix();
    if (plainSuffix.match(suffix).hasMatch())
        base += QLatin1Char('.') + suffix.toLower();
    return cacheFolder() + QLatin1Char('/') + base;
}

QString MessageFiles::pathByMessage(const QString &msgId)
{
    return firstPath(QStringLiteral("SELECT Local_Path FROM vel_Msg_Attach WHERE MSG_ID = ?"), {msgId});
}

QString MessageFiles::pathByMessageAndName(const QString &msgId, const QString &fileName)
{
    return firstPath(QStringLiteral("SELECT Local_Path FROM vel_Msg_Attach WHERE MSG_ID = ? AND File_Name = ?"),
                     {msgId, fileName});
}

QString MessageFiles::picturePath(const QString &msgId, const QString &fileName, const QString &fileId)
{
    const QString own = pathByMessageAndName(msgId, fileName);
    if (!own.isEmpty() && QFileInfo(own).isFile())
        return own;
    if (fileId.isEmpty())
        return QString();
    const QString cached = cachePath(fileId, fileName);
    return QFileInfo(cached).isFile() ? cached : QString();
}

bool MessageFiles::keepPicture(const QString &fileId, const QString &fileName, const QByteArray &data)
{
    if (fileId.isEmpty() || data.isEmpty())
        return false;
    const QString path = cachePath(fileId, fileName);
    if (QFileInfo(path).isFile())
        return true;
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}

void MessageFiles::recordReceived(const QString &fileName, quint64 size, const QString &msgId,
                                  const QString &localPath)
{
    if (VelApplication *app = VelApplication::instance()) {
        if (ChatManager *chat = app->chatManager())
            chat->addFileLog(fileName, size, msgId, localPath, false);
    }
}
