/*
 * Holds the favourites as nodes and serves them to the list by role. CollectionModel answers for
 * one node at a time and takes the avatar from the people's records at each request. The proxy
 * above it hides rows of other kinds and makes up the two accessible texts from the same roles;
 * other requests pass through it unchanged. The delegate and the window read rows through these
 * roles, so a role's value type must stay what they expect.
 */
#include "collectionmodel.h"

#include "Data/persondirectory.h"
#include "Data/depnode.h"
#include "Data/persondata.h"

#include <QDateTime>
#include <QIcon>
#include <QPixmap>
#include <QPixmapCache>
#include <QSize>

namespace {

const char multiPath[] = ":/images/Main/img_multi.png";

QPixmap defaultAvatar()
{
    QPixmap pixmap;
    // The cache may drop the picture at any time, so a miss scales and stores it again.
    if (!QPixmapCache::find(QLatin1String("collection:multi"), &pixmap)) {
        pixmap = QPixmap(QLatin1String(multiPath)).scaled(40, 40, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QPixmapCache::insert(QLatin1String("collection:multi"), pixmap);
    }
    return pixmap;
}

} // namespace

// The summary role serves the summary given here, not the one inside the record. The record is
// taken by value and moved into m_info, which the class declares last.
CollectionNode::CollectionNode(collectMsgInfo record, const QString &senderName, const QString &favouriteId,
                               const QString &summary, const QString &senderId, const QDateTime &created,
                               BaseModel *model)
    : BaseNode(BaseNode::Favourite, model)
    , m_favouriteId(favouriteId)
    , m_senderName(senderName)
    , m_senderId(senderId)
    , m_summary(summary)
    , m_created(created)
    , m_kind(record.kind)
    , m_info(std::move(record))
{
}

CollectionModel::CollectionModel(PersonDirectory &people, QObject *parent)
    : BaseModel(new DepNode(QStringLiteral("root"), nullptr), parent)
    , m_people(people)
{
}

QVariant CollectionModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.model() != this)
        return QVariant();
    BaseNode *node = getNodeByIndex(index);
    if (!node)
        return QVariant();
    // The cast below holds for favourites alone, so the node type is checked first.
    if (node->nodeType() != BaseNode::Favourite)
        return BaseModel::data(index, role);
    const auto *favourite = static_cast<const CollectionNode *>(node);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::StatusTipRole:
        return favourite->senderName();
    case Qt::DecorationRole: {
        // Looked up, never created: a sender the directory does not know
        // shows the group picture until it does.
        PersonData *person = m_people.findPersonData(favourite->senderId());
        if (person && !person->image().isNull())
            return QIcon(QPixmap::fromImage(person->image()));
        return QIcon(defaultAvatar());
    }
    // The delegate takes this as a minimum height. With a font 16 pixels high its content needs 60
    // + 2 * 6 = 72, so 80 stands; at 20 pixels it needs 81 and the row grows.
    case Qt::SizeHintRole:
        return QSize(50, 80);
    case CollectionKindRole:
        return favourite->kind();
    case CollectionIdRole:
        return favourite->favouriteId();
    case CollectionTimeRole:
        return favourite->created();
    case CollectionSenderIdRole:
        return favourite->senderId();
    case CollectionSummaryRole:
        return favourite->summary();
    case CollectionPictureRole:
        return favourite->info().picturePath;
    case CollectionFileNameRole:
        return favourite->info().fileName;
    case CollectionFileSizeRole:
        return QVariant::fromValue<quint64>(favourite->info().fileSize);
    default:
        return QVariant();
    }
}

collectionProxyModel::collectionProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

QString collectionProxyModel::kindName(int kind)
{
    switch (kind) {
    case collectMsgInfo::Picture:
        return tr("Picture");
    case collectMsgInfo::File:
        return tr("File");
    case collectMsgInfo::Voice:
        return tr("Voice");
    case collectMsgInfo::Video:
        return tr("Video");
    default:
        return tr("Text");
    }
}

void collectionProxyModel::setFilterType(int type)
{
    m_type = type;
    invalidateFilter();
}

QVariant collectionProxyModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::AccessibleTextRole && role != Qt::AccessibleDescriptionRole)
        return QSortFilterProxyModel::data(index, role);
    const int kind = QSortFilterProxyModel::data(index, CollectionKindRole).toInt();
    if (role == Qt::AccessibleDescriptionRole)
        return kindName(kind);
    // A file by its name; anything else by the start of its summary, where
    // "[Pic]" and the like say what is not text.
    QString holds = kind == collectMsgInfo::File ? QSortFilterProxyModel::data(index, CollectionFileNameRole).toString()
                                                 : QSortFilterProxyModel::data(index, CollectionSummaryRole).toString();
    holds = holds.simplified();
    // 80 characters stay whole; 81 become 79 and an ellipsis, so the limit includes the ellipsis.
    if (holds.size() > SpokenChars)
        holds = holds.left(SpokenChars - 1) + QChar(0x2026);
    // This second call asks for the description, which returns the kind's name at once, so it goes
    // no deeper.
    if (holds.isEmpty())
        holds = data(index, Qt::AccessibleDescriptionRole).toString();
    const QString sender = QSortFilterProxyModel::data(index, Qt::DisplayRole).toString();
    const QString time = QSortFilterProxyModel::data(index, CollectionTimeRole)
                             .toDateTime()
                             .toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    // One arg call fills all three places together, so a "%2" inside a favourite's text is left as
    // text.
    return tr("%1, from %2, %3").arg(holds, sender, time);
}

bool collectionProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (m_type == 0)
        return true;
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    // A row without a numeric kind would read as 0; ok keeps such a row out whenever one kind is
    // chosen.
    bool ok = false;
    const int kind = index.data(CollectionKindRole).toInt(&ok);
    return ok && kind == m_type;
}
