#ifndef GROUPFILESTORE_H
#define GROUPFILESTORE_H

#include "company.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

// The groups' shared storage behind the web endpoint's "pan" API: listing
// with the storage figures, uploads within the count, size and capacity
// limits, removal by the uploader or a group administrator, and the files
// themselves for plain GETs of their addresses.
class GroupFileStore
{
public:
    struct File
    {
        QString id;
        QString groupId;
        QString name;
        QString creatorId;
        QString creatorName;
        qint64 created = 0; // microseconds since the epoch
        QByteArray data;
        QString url; // the path the file is fetched from
    };

    struct Limits
    {
        quint64 rootSize = 100ull * 1024 * 1024;
        quint32 countLimit = 50;
        quint32 sizeLimitMb = 20;
        bool withInfo = true; // false: the list reply has no "info"
    };

    // Refusals of the API, as err_code.
    enum Refusal { Ok = 0, NotMember = 1, TooManyFiles = 2, FileTooLarge = 3, NoSpace = 4, NoSuchFile = 5, NotAllowed = 6 };

    explicit GroupFileStore(Company *company);

    void setLimits(const QString &groupId, const Limits &limits) { m_limits.insert(groupId, limits); }
    Limits limits(const QString &groupId) const { return m_limits.value(groupId); }
    // Forgets every file and limit.
    void clear()
    {
        m_files.clear();
        m_limits.clear();
    }
    // Puts a file into a group's storage as if its creator had uploaded it.
    const File &addFile(const QString &groupId, const QString &name, const QByteArray &data,
                        const QString &creatorId, qint64 created);
    QList<File> files(const QString &groupId) const;
    const File *file(const QString &id) const;
    quint64 usedSize(const QString &groupId) const;

    QJsonObject list(const QString &userId, const QString &groupId) const;
    QJsonObject upload(const QString &userId, const QString &groupId, const QString &name, const QByteArray &data);
    QJsonObject remove(const QString &userId, const QString &fileId);
    // The bytes of the file at that address; false when there is none.
    bool fetch(const QString &path, QByteArray *data) const;

private:
    bool isMember(const QString &userId, const QString &groupId) const;
    static QJsonObject answer(Refusal code, const QString &message, const QJsonValue &data = QJsonValue());
    static QJsonObject record(const File &file);

    Company *m_company;
    QList<File> m_files; // in upload order
    QHash<QString, Limits> m_limits;
    int m_next = 1;
};

#endif // GROUPFILESTORE_H
