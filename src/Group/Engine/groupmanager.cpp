#include "groupmanager.h"

#include "Data/basemodel.h"
#include "Data/datamanager.h"
#include "Data/depnode.h"
#include "Data/groupdata.h"
#include "Data/groupnode.h"
#include "Data/listreader.h"
#include "Data/picturedecodeservice.h"
#include "Data/picturedecoder.h"
#include "Data/releaseapart.h"
#include "Data/slicedloader.h"
#include "Data/Store/storedtime.h"
#include "Group/Engine/grouplog.h"
#include "Network/commonsocket.h"
#include "Data/Store/groupstore.h"

#include <QDateTime>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <algorithm>
#include <utility>

// One group of the list as read, its texts cut to what the client keeps.
struct ListedGroup
{
    QString id;
    QString name;
    QString createTime;
    QString description;
    QString ownerId;
    QString ownerSiteId;
    QString ownerName;
    int kind = 0;
    int number = 0;
};

struct GroupList
{
    // False when the document is not a group list or does not parse.
    bool whole = false;
    QVector<ListedGroup> groups;
};

// Reads a group list apart from the model and applies it a few groups per
// turn, inside one reset of the model for the first turn's rows.
class GroupListLoader : public SlicedLoader
{
public:
    explicit GroupListLoader(GroupManager &manager)
        : SlicedLoader(nullptr)
        , m_manager(manager)
    {
    }
    ~GroupListLoader() override { dropReading(); }

    void load(const QByteArray &body, const std::function<void()> &applied)
    {
        dropReading();
        cancelStep();
        // A list replaced before it was in is never announced: the new one is.
        m_body = body;
        m_list.reset();
        m_next = 0;
        m_applied = applied;
        m_gone.clear();
        m_made.clear();
        m_busy = true;
        step();
    }
    bool isBusy() const { return m_busy; }
    // A group that goes while a list is applied stays gone: the list was
    // made before, and a later turn would list it again.
    void forget(const QString &id)
    {
        if (!m_busy)
            return;
        m_gone.insert(id);
        m_made.erase(std::remove_if(m_made.begin(), m_made.end(), [&id](const auto &made) { return made.first == id; }),
                     m_made.end());
    }
    // A group made while a list is applied, by an event newer than the
    // list, is made again after it: the list's first turn may wipe it.
    void remember(const QString &id, std::function<void()> make)
    {
        m_gone.remove(id);
        if (m_busy)
            m_made.append({id, std::move(make)});
    }
    bool isGone(const QString &id) const { return m_gone.contains(id); }

    static void parse(const QByteArray &body, GroupList *list);

private:
    void runSlice(const QElapsedTimer &) override;
    void onParsed(std::shared_ptr<GroupList> list)
    {
        m_list = std::move(list);
        step();
    }
    void finish(bool listed)
    {
        m_busy = false;
        for (const auto &made : std::exchange(m_made, {}))
            made.second();
        if (listed)
            m_manager.listApplied();
        m_manager.m_storedShields.reset();
        releaseApart(m_list);
        m_body = QByteArray();
        if (const std::function<void()> applied = std::exchange(m_applied, nullptr))
            applied();
    }

    GroupManager &m_manager;
    QByteArray m_body;
    std::shared_ptr<GroupList> m_list;
    int m_next = 0;
    bool m_busy = false;
    std::function<void()> m_applied;
    QSet<QString> m_gone;
    QVector<std::pair<QString, std::function<void()>>> m_made;
};

void GroupListLoader::parse(const QByteArray &body, GroupList *list)
{
    ListReader reader(body);
    const auto take = [&](const QXmlStreamAttributes &attributes) {
        const auto text = [&attributes](const char *key, int max) {
            return FieldBounds::cut(attributes.value(QLatin1String(key)).toString(), max);
        };
        ListedGroup group;
        group.id = attributes.value(QLatin1String("s1")).toString();
        group.name = text("s2", FieldBounds::GroupName);
        group.createTime = text("s17", 32);
        group.ownerId = attributes.value(QLatin1String("s4")).toString();
        group.ownerSiteId = attributes.value(QLatin1String("s5")).toString();
        group.ownerName = text("s6", FieldBounds::Name);
        group.kind = attributes.value(QLatin1String("n3")).toInt();
        group.number = attributes.value(QLatin1String("n13")).toInt();
        group.description = text("s15", FieldBounds::GroupNotice);
        bool described = false;
        while (reader.readNextStartElement()) {
            if (!described && reader.reader().name() == QLatin1String("s15")) {
                described = true;
                group.description = reader.readElementText(FieldBounds::GroupNotice);
            } else {
                reader.skipCurrentElement();
            }
        }
        list->groups.append(group);
    };
    switch (reader.readEntries({lcGroup, "group list", "groups"}, GroupManager::MaxGroups, {}, take)) {
    case ListReader::Outcome::NotAList:
        return;
    case ListReader::Outcome::Refused:
        qCWarning(lcGroup).noquote() << "group list refused:" << reader.reader().errorString();
        list->groups.clear();
        return;
    case ListReader::Outcome::Read:
        list->whole = true;
        return;
    }
}

void GroupListLoader::runSlice(const QElapsedTimer &)
{
    if (!m_busy)
        return;
    if (!m_list
        && !readNowOrApart(m_body, m_list, &GroupListLoader::parse, [this](auto list) { onParsed(std::move(list)); }))
        return;
    m_body = QByteArray();
    // A list that is not one leaves the groups as they were.
    if (!m_list->whole) {
        finish(false);
        return;
    }
    m_next = m_manager.applyGroups(m_list->groups, m_next, m_next == 0);
    if (m_next < m_list->groups.size()) {
        scheduleStep();
        return;
    }
    finish(true);
}

GroupManager::GroupManager(DataManager *directory)
    : GroupRegistry(directory)
    , m_directory(directory)
{
    m_teams = new DepNode(tr("Teams"), nullptr);
    m_groupsFolder = new DepNode(tr("Groups"), nullptr);
    m_discussions = new DepNode(tr("Discussions"), nullptr);
    // The model draws each group's default picture through the directory's
    // painter; without it a group lacking its own picture shows none.
    auto *root = new DepNode(QString(), nullptr);
    m_model = directory ? std::make_unique<BaseModel>(root, *directory) : std::make_unique<BaseModel>(root);
    m_listLoader = std::make_unique<GroupListLoader>(*this);
    for (DepNode *folder : {m_teams, m_groupsFolder, m_discussions}) {
        folder->setModel(m_model.get());
        m_model->root()->addDepartment(folder);
    }
}

GroupManager::~GroupManager()
{
    saveGroupShieldFlagToSQL();
    for (QNetworkReply *reply : m_pictureReplies.keys()) {
        reply->disconnect(this);
        reply->deleteLater();
    }
    m_pictureReplies.clear();
    // The model goes next, before the registry: its group nodes leave the
    // registry as they go, which lets their records go too.
}

void GroupManager::AddGroupData(const QString &id, GroupData *record)
{
    GroupRegistry::AddGroupData(id, record);
    if (!record)
        return;
    // An alert setting changed by the user reaches the table at once, so a
    // crash or a forced quit does not lose it.
    connect(record, &GroupData::dataChanged, this, [this, record](const QVector<int> &roles) {
        if (roles.contains(ShieldFlagRole))
            saveShieldFlag(record->id(), record->shieldFlag());
    }, Qt::UniqueConnection);
}

GroupSide makeGroupSide(QObject *directory)
{
    auto *groups = new GroupManager(qobject_cast<DataManager *>(directory));
    return {groups, groups};
}

DepNode *GroupManager::folderOf(int kind) const
{
    switch (kind) {
    case 0:
        return m_groupsFolder;
    case 1:
        return m_teams;
    case 2:
        return m_discussions;
    default:
        return nullptr;
    }
}

// --- vel_Group ---------------------------------------------------------------

GroupStore GroupManager::store() const
{
    // The directory's file keeps each statement prepared.
    return GroupStore(*m_directory->userDatabase());
}

bool GroupManager::storedGroup(const QString &id, QString *name, int *kind, bool *shield) const
{
    GroupStore::Group row;
    if (!store().group(id, &row))
        return false;
    if (name)
        *name = row.name;
    if (kind)
        *kind = row.kind;
    if (shield)
        *shield = row.shield;
    return true;
}

void GroupManager::storeGroup(GroupData *record, const QString &description, const QString &createDate)
{
    if (m_storedShields) {
        const auto stored = m_storedShields->constFind(record->id());
        if (stored != m_storedShields->constEnd()) {
            record->setShieldFlag(stored.value());
            return;
        }
    } else {
        bool shield = false;
        if (storedGroup(record->id(), nullptr, nullptr, &shield)) {
            record->setShieldFlag(shield);
            return;
        }
    }
    store().addGroup(record->id(), record->name(), description, record->ownerId(), record->ownerName(), createDate,
                     record->kind());
    if (m_storedShields)
        m_storedShields->insert(record->id(), false);
}

void GroupManager::saveShieldFlag(const QString &id, bool flag)
{
    store().setShieldFlag(id, flag);
    if (m_storedShields && m_storedShields->contains(id))
        m_storedShields->insert(id, flag);
}

void GroupManager::saveGroupShieldFlagToSQL()
{
    for (auto it = m_groups.constBegin(); it != m_groups.constEnd(); ++it) {
        if (it.value())
            saveShieldFlag(it.key(), it.value()->shieldFlag());
    }
}

void GroupManager::setGroupShieldFlag(const QString &id, bool flag)
{
    if (GroupData *record = groupData(id)) {
        record->setShieldFlag(flag);
        saveShieldFlag(id, flag);
    }
}

// --- the group list ----------------------------------------------------------

void GroupManager::populateGroupModel(const QByteArray &document, const std::function<void()> &applied)
{
    m_listLoader->load(document, applied);
}

bool GroupManager::isLoading() const
{
    return m_listLoader->isBusy();
}

int GroupManager::applyGroups(const QVector<ListedGroup> &groups, int from, bool first)
{
    const int end = qMin(groups.size(), from + RowsPerTurn);
    // Each group's row is looked up and perhaps written: one transaction.
    const bool transaction = m_directory && m_directory->dbtransaction();
    if (first) {
        m_storedShields = store().shieldFlags();
        m_model->velBeginResetModel();
        for (DepNode *folder : {m_teams, m_groupsFolder, m_discussions})
            folder->clear();
    }
    for (int i = from; i < end; ++i) {
        const ListedGroup &group = groups.at(i);
        if (m_listLoader->isGone(group.id))
            continue;
        createGroupItem(group.id, group.name, group.createTime, group.description, group.ownerId,
                        group.ownerSiteId, group.ownerName, group.kind, 0, group.number, !first);
    }
    if (first)
        m_model->velEndResetModel();
    if (transaction)
        m_directory->dbcommit();
    return end;
}

void GroupManager::listApplied()
{
    // Rows of groups the user is no longer in go, unless a record outlives
    // the list because another list (the conversations) still shows it.
    GroupStore rows = store();
    QSet<QString> stale;
    for (const QString &id : rows.groupIds()) {
        if (!m_groups.contains(id))
            stale.insert(id);
    }
    const bool transaction = !stale.isEmpty() && m_directory->dbtransaction();
    for (const QString &id : qAsConst(stale))
        rows.removeGroup(id);
    if (transaction)
        m_directory->dbcommit();

    QString muted;
    for (auto it = m_groups.constBegin(); it != m_groups.constEnd(); ++it)
        muted += it.key() + QLatin1Char('|');
    m_directory->socket()->addGetShieldMsgGroupListPacket(muted);
}

void GroupManager::createGroupItem(const QString &id, const QString &name, const QString &createTime,
                                   const QString &description, const QString &ownerId,
                                   const QString &ownerSiteId, const QString &ownerName, int kind,
                                   int unused, int number, bool announce)
{
    Q_UNUSED(unused)
    DepNode *folder = folderOf(kind);
    if (!folder)
        return;
    const QDateTime created =
        QDateTime::fromMSecsSinceEpoch(qint64(createTime.toULongLong() / 1000));

    GroupData *record = groupData(id);
    // A group the document lists twice keeps one row.
    const bool listed = record && record->findNodeInModel(m_model.get());
    if (!listed) {
        auto *node = new GroupNode(kind, name, id, m_model.get(), this);
        record = node->groupData();
        if (announce)
            m_model->addPerson(node, folder);
        else
            folder->addPerson(node);
    }
    record->setDescription(description);
    record->setOwnerId(ownerId);
    record->setOwnerSiteId(ownerSiteId);
    record->setOwnerName(ownerName);
    // A record that outlived the last list (a conversation kept it) takes the
    // listed name too, so a rename made while the client was away shows.
    record->setName(name);
    record->setSecondNumber(number);
    if (listed)
        return;
    storeGroup(record, record->description(), StoredTime::text(created));
    requestInfo(id);
}

void GroupManager::addGroup(const QString &id, const QString &name, const QString &createTime,
                            const QString &ownerId, const QString &ownerSiteId,
                            const QString &ownerName, const QString &description, int kind)
{
    DepNode *folder = folderOf(kind);
    if (!folder)
        return;
    const QDateTime created =
        QDateTime::fromSecsSinceEpoch(qint64(createTime.toULongLong() / 1000000));
    m_listLoader->remember(id, [=] { addGroup(id, name, createTime, ownerId, ownerSiteId, ownerName, description, kind); });

    GroupData *record = groupData(id);
    // The creation reply and the group event may both announce a new group.
    const bool listed = record && record->findNodeInModel(m_model.get());
    GroupNode *node = nullptr;
    if (!listed) {
        node = new GroupNode(kind, name, id, m_model.get(), this);
        record = node->groupData();
    }
    record->setDeleteFalg(false);
    record->setOwnerId(ownerId);
    record->setOwnerSiteId(ownerSiteId);
    record->setOwnerName(ownerName);
    record->setDescription(description);
    record->setName(name);
    if (listed)
        return;
    m_model->addPerson(node, folder);
    storeGroup(record, QString(), StoredTime::text(created));
    requestInfo(id);
}

void GroupManager::requestInfo(const QString &id)
{
    m_directory->socket()->addGroupGetInfoPacket(id);
}

void GroupManager::deleteGroup(const QString &id)
{
    m_listLoader->forget(id);
    if (m_pictureWaiting.remove(id))
        m_pictureQueue.removeOne(id);
    GroupData *record = groupData(id);
    if (!record)
        return;
    record->setDeleteFalg(true);
    if (GroupNode *node = record->findNodeInModel(m_model.get())) {
        if (DepNode *folder = node->parent()) {
            const int row = folder->indexOfPerson(node);
            if (row >= 0)
                m_model->removePerson(row, folder);
        }
    }
    GroupStore rows = store();
    rows.removeGroup(id);
    rows.removeGroupMessages(id);
    if (m_storedShields)
        m_storedShields->remove(id);
}

void GroupManager::setGroupName(const QString &id, const QString &name)
{
    if (GroupData *record = groupData(id)) {
        record->setName(name);
        record->updateData({Qt::DisplayRole});
    }
}

void GroupManager::setcurrentItemById(const QString &id)
{
    GroupData *record = groupData(id);
    GroupNode *node = record ? record->findNodeInModel(m_model.get()) : nullptr;
    if (!node)
        return;
    const QModelIndex index = m_model->getIndexByNode(node);
    if (index.isValid())
        emit sgnSetCurrentItem(index);
}

// --- pictures ------------------------------------------------------------------

void GroupManager::updatePixmap(const QString &id, const QString &picturePath)
{
    if (picturePath.isEmpty() || !groupData(id))
        return;
    if (m_picturesRunning.contains(id) || m_picturesRunning.size() >= PictureFetches) {
        if (!m_pictureWaiting.contains(id))
            m_pictureQueue.append(id);
        m_pictureWaiting.insert(id, picturePath);
        return;
    }
    fetchPicture(id, picturePath);
}

void GroupManager::fetchPicture(const QString &id, const QString &picturePath)
{
    const QUrl url = m_directory->pictureUrl(picturePath);
    if (url.isEmpty())
        return;
    QNetworkReply *reply = m_directory->networkAccessManager()->get(QNetworkRequest(url));
    DataManager::capDownload(reply);
    m_pictureReplies.insert(reply, id);
    m_picturesRunning.insert(id);
    connect(reply, &QNetworkReply::finished, this, &GroupManager::onReplyFinished);
}

void GroupManager::pictureDone(const QString &id)
{
    m_picturesRunning.remove(id);
    // A group whose own fetch is still running keeps its place in the queue.
    for (int i = 0; i < m_pictureQueue.size() && m_picturesRunning.size() < PictureFetches;) {
        const QString next = m_pictureQueue.at(i);
        if (m_picturesRunning.contains(next)) {
            ++i;
            continue;
        }
        m_pictureQueue.removeAt(i);
        const QString path = m_pictureWaiting.take(next);
        if (groupData(next))
            fetchPicture(next, path);
    }
}

void GroupManager::onReplyFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    if (!m_pictureReplies.contains(reply)) {
        reply->deleteLater();
        return;
    }
    const QString id = m_pictureReplies.take(reply);
    GroupData *record = id.isEmpty() ? nullptr : groupData(id);
    if (record && reply->error() == QNetworkReply::NoError) {
        // Decoded on a worker; the group is looked up again when it is done.
        // The group's turn lasts until then, so its bytes wait in one place.
        // Keyed by the group, so a picture of the group still waiting in the
        // worker's queue gives way to this one.
        PictureDecodeService::Options options;
        options.key = QStringLiteral("group-picture:") + id;
        options.maxPixels = FieldBounds::AvatarPixels;
        m_directory->pictures().decodeData(
            DataManager::downloadedBytes(reply), PictureDecoder::avatarBounds(), this,
            [this, id](const QImage &image) {
                GroupData *shown = groupData(id);
                if (shown && !image.isNull()) {
                    shown->setImage(image);
                    shown->updateData({Qt::DecorationRole});
                }
                pictureDone(id);
            },
            options);
    } else {
        pictureDone(id);
    }
    reply->deleteLater();
}
