/*
 * Keeps the groups' files in memory in one list and answers list, upload and remove requests with
 * JSON objects holding a code, a message and data. Listing and uploading check membership first,
 * while removal looks at the file's creator and the user's standing in the group. Limits and used
 * space are worked out per group by scanning the list at each request.
 */
#include "groupfilestore.h"

#include <QDateTime>
#include <QJsonArray>

GroupFileStore::GroupFileStore(Company *company)
    : m_company(company)
{
}

const GroupFileStore::File &GroupFileStore::addFile(const QString &groupId, const QString &name,
                                                    const QByteArray &data, const QString &creatorId,
                                                    qint64 created)
{
    File file;
    // Padded to five digits, so the first file is "F00001". The counter only grows, even across
    // removals and clear(), so an id doesn't come back for another file.
    file.id = QStringLiteral("F%1").arg(m_next++, 5, 10, QLatin1Char('0'));
    file.groupId = groupId;
    file.name = name;
    file.creatorId = creatorId;
    const Company::Person *person = m_company->person(creatorId);
    // An unknown creator is shown by the bare id.
    file.creatorName = person ? person->name : creatorId;
    file.created = created;
    file.data = data;
    file.url = QStringLiteral("/pan/%1/%2").arg(groupId, file.id);
    m_files.append(file);
    // Refers to the list's own element, so it holds only until the list next changes.
    return m_files.last();
}

QList<GroupFileStore::File> GroupFileStore::files(const QString &groupId) const
{
    QList<File> out;
    for (const File &f : m_files) {
        if (f.groupId == groupId)
            out.append(f);
    }
    return out;
}

const GroupFileStore::File *GroupFileStore::file(const QString &id) const
{
    for (const File &f : m_files) {
        if (f.id == id)
            return &f;
    }
    return nullptr;
}

quint64 GroupFileStore::usedSize(const QString &groupId) const
{
    quint64 used = 0;
    for (const File &f : m_files)
        used += f.groupId == groupId ? quint64(f.data.size()) : 0;
    return used;
}

// An unknown group has no members, so the answer is false.
bool GroupFileStore::isMember(const QString &userId, const QString &groupId) const
{
    const Company::Group *group = m_company->group(groupId);
    return group && group->memberIndex(userId) >= 0;
}

QJsonObject GroupFileStore::answer(Refusal code, const QString &message, const QJsonValue &data)
{
    QJsonObject object{{QStringLiteral("err_code"), int(code)}, {QStringLiteral("err_msg"), message}};
    // A default-constructed QJsonValue is null, not undefined, so replies made without data still
    // carry "data": null. Only an explicitly undefined value leaves the key out.
    if (!data.isUndefined())
        object.insert(QStringLiteral("data"), data);
    return object;
}

QJsonObject GroupFileStore::record(const File &file)
{
    // Numbers as JSON numbers: sizes and times stay exact below 2^53.
    return QJsonObject{{QStringLiteral("file_name"), file.name},
                       {QStringLiteral("file_size"), double(file.data.size())},
                       {QStringLiteral("file_id"), file.id},
                       {QStringLiteral("create_user_id"), file.creatorId},
                       {QStringLiteral("create_user_name"), file.creatorName},
                       {QStringLiteral("url_address"), file.url},
                       {QStringLiteral("create_time"), double(file.created)}};
}

QJsonObject GroupFileStore::list(const QString &userId, const QString &groupId) const
{
    if (!isMember(userId, groupId))
        return answer(NotMember, QStringLiteral("not a member of the group"));
    QJsonArray list;
    for (const File &f : files(groupId))
        list.append(record(f));
    QJsonObject data{{QStringLiteral("list"), list}};
    // A group without limits of its own gets the defaults of Limits, "info" included.
    const Limits limits = m_limits.value(groupId);
    if (limits.withInfo) {
        data.insert(QStringLiteral("info"),
                    QJsonObject{{QStringLiteral("root_size"), double(limits.rootSize)},
                                {QStringLiteral("use_size"), double(usedSize(groupId))},
                                {QStringLiteral("upload_count_limit"), double(limits.countLimit)},
                                {QStringLiteral("upload_size_limit"), double(limits.sizeLimitMb)}});
    }
    return answer(Ok, QString(), data);
}

QJsonObject GroupFileStore::upload(const QString &userId, const QString &groupId, const QString &name,
                                   const QByteArray &data)
{
    if (!isMember(userId, groupId))
        return answer(NotMember, QStringLiteral("not a member of the group"));
    const Limits limits = m_limits.value(groupId);
    // The new file isn't counted yet, hence >=: with a limit of 50, the 50th upload passes and the
    // 51st is refused.
    if (quint64(files(groupId).size()) >= limits.countLimit)
        return answer(TooManyFiles, QStringLiteral("the group holds as many files as it may"));
    // Widened before multiplying, since 4096 MB would already overflow 32 bits. A file of exactly
    // the limit passes: 20 MB allows 20971520 bytes.
    if (quint64(data.size()) > quint64(limits.sizeLimitMb) * 1048576)
        return answer(FileTooLarge, QStringLiteral("the file is larger than allowed"));
    // Filling the storage to the last byte is allowed.
    if (usedSize(groupId) + quint64(data.size()) > limits.rootSize)
        return answer(NoSpace, QStringLiteral("the group storage is full"));
    // Milliseconds times 1000 give the microseconds that File::created holds.
    const File &stored = addFile(groupId, name, data, userId, QDateTime::currentMSecsSinceEpoch() * 1000);
    // Unlike list entries, the upload reply gives the address without its
    // leading "/": the client appends it to the base as it stands.
    QJsonObject uploaded = record(stored);
    // Replaces the value in the reply only; the stored url keeps its slash, which fetch() compares
    // against.
    uploaded.insert(QStringLiteral("url_address"), stored.url.mid(1));
    return answer(Ok, QString(), uploaded);
}

QJsonObject GroupFileStore::remove(const QString &userId, const QString &fileId)
{
    const File *found = file(fileId);
    if (!found)
        return answer(NoSuchFile, QStringLiteral("no such file"));
    const Company::Group *group = m_company->group(found->groupId);
    // -1 stands for an unknown group or a non-member and must be ruled out before members.at() is
    // called.
    const int index = group ? group->memberIndex(userId) : -1;
    // The uploader may remove the file even after leaving the group; otherwise it takes the owner
    // or a member with role 1 or higher.
    const bool allowed = found->creatorId == userId
        || (group && (group->ownerId == userId || (index >= 0 && group->members.at(index).role >= 1)));
    if (!allowed)
        return answer(NotAllowed, QStringLiteral("only the uploader or an administrator may remove it"));
    // The found pointer leads into this list, so it must not be used once the element is removed.
    // Ids are unique, so the first match ends the search.
    for (int i = 0; i < m_files.size(); ++i) {
        if (m_files.at(i).id == fileId) {
            m_files.removeAt(i);
            break;
        }
    }
    return answer(Ok, QString());
}

// The path must equal the stored url exactly, leading slash included. Without a match the output
// is left untouched.
bool GroupFileStore::fetch(const QString &path, QByteArray *data) const
{
    for (const File &f : m_files) {
        if (f.url == path) {
            *data = f.data;
            return true;
        }
    }
    return false;
}
