/*
 * Answers a view's questions about conversation rows: title, picture, id, newest text and time,
 * unread count and pinning. data() checks the index, gets the node's conversation part from
 * recentNode(), then picks the answer by role and node type. Ids come from conversationId(), and
 * the spoken text from accessibleText(), which asks data() again for its pieces. The code here
 * keeps nothing between calls but scaled pictures in the global pixmap cache, so an answer follows
 * the node's fields and the application list as they stand when asked.
 */
#include "recentmodel.h"

#include "chatboardnode.h"
#include "chatbulknode.h"
#include "chatfriendnode.h"
#include "chatgroupnode.h"
#include "chatpersonnode.h"
#include "depnode.h"
#include "plugininfo.h"
#include "webapplicationservice.h"
#include "datamanager.h"

#include <QIcon>
#include <QPixmap>
#include <QPixmapCache>
#include <QSize>

namespace {

QIcon fixedPicture(const QString &path)
{
    // Rows repaint often; the picture is scaled once.
    const QString key = QStringLiteral("recent40:") + path;
    // The cache is shared by the whole program, so the key's prefix keeps these 40 by 40 copies
    // apart from other uses of the same path. It may drop an entry at any time; a miss just loads
    // and scales the picture again.
    QPixmap picture;
    if (!QPixmapCache::find(key, &picture)) {
        picture = QPixmap(path).scaled(40, 40, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QPixmapCache::insert(key, picture);
    }
    return QIcon(picture);
}

// The application's picture once the application list has delivered it.
QPixmap applicationPicture(const DataManager *directory, const QString &key)
{
    const PluginInfo *entry = RecentModel::application(directory, key);
    return entry ? entry->icon : QPixmap();
}

} // namespace

RecentModel::RecentModel(DataManager *directory, QObject *parent)
    : BaseModel(new DepNode(QStringLiteral("root"), nullptr), directory, parent)
{
}

RecentModel::~RecentModel() = default;

// The node type picks the class and dynamic_cast confirms it: a node that reports Person but is no
// ChatPersonNode gives null. Callers must test the result even when the node itself is not null.
BaseRecentNode *RecentModel::recentNode(BaseNode *node)
{
    if (!node)
        return nullptr;
    switch (node->nodeType()) {
    case BaseNode::Person:
        return dynamic_cast<ChatPersonNode *>(node);
    case BaseNode::Group:
        return dynamic_cast<ChatGroupNode *>(node);
    case BaseNode::Bulk:
        return dynamic_cast<ChatBulkNode *>(node);
    case BaseNode::Board:
        return dynamic_cast<ChatBoardNode *>(node);
    case BaseNode::Verify:
        return dynamic_cast<ChatFriendNode *>(node);
    default:
        return nullptr;
    }
}

// The result points at the map's entry and is no copy. Use it at once and do not keep it, since a
// change to the application list can leave it dangling.
const PluginInfo *RecentModel::application(const DataManager *directory, const QString &key)
{
    const WebApplicationService *service = directory ? directory->webApplications() : nullptr;
    if (!service)
        return nullptr;
    const QMap<QString, PluginInfo> &plugins = service->plugins();
    const auto it = plugins.constFind(key);
    return it == plugins.constEnd() ? nullptr : &it.value();
}

// A bulk conversation is known by its msgId. Person and group nodes are cast unchecked, so a node
// reporting those types must really be a PersonNode or GroupNode; the other three kinds are
// checked and give an empty id on a mismatch.
QString RecentModel::conversationId(BaseNode *node)
{
    if (!node)
        return QString();
    switch (node->nodeType()) {
    case BaseNode::Person:
        return static_cast<PersonNode *>(node)->id();
    case BaseNode::Group:
        return static_cast<GroupNode *>(node)->id();
    case BaseNode::Bulk:
        if (auto *bulk = dynamic_cast<ChatBulkNode *>(node))
            return bulk->msgId;
        return QString();
    case BaseNode::Board:
        if (auto *board = dynamic_cast<ChatBoardNode *>(node))
            return board->appKey();
        return QString();
    case BaseNode::Verify:
        if (auto *verify = dynamic_cast<ChatFriendNode *>(node))
            return verify->verifyId();
        return QString();
    default:
        return QString();
    }
}

QVariant RecentModel::data(const QModelIndex &index, int role) const
{
    // The internal pointer means a node of this list only in an index this model made, so the
    // model is compared before the pointer is used.
    if (!index.isValid() || index.row() < 0 || index.column() < 0 || index.model() != this)
        return QVariant();
    BaseNode *node = static_cast<BaseNode *>(index.internalPointer());
    if (!node || node->model() != this)
        return QVariant();
    const int type = node->nodeType();
    BaseRecentNode *recent = recentNode(node);
    // Past this test the type is one of the five recentNode() handles and the object has the
    // matching class. The unchecked casts below rely on that, and so do the default branches of
    // the type switches, which stand for Verify.
    if (type < BaseNode::Person || type > BaseNode::Verify || !recent)
        return BaseModel::data(index, role);

    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::StatusTipRole:
        switch (type) {
        case BaseNode::Person:
            return static_cast<PersonNode *>(node)->name();
        case BaseNode::Group:
            return static_cast<GroupNode *>(node)->name();
        case BaseNode::Bulk:
            return static_cast<ChatBulkNode *>(recent)->name();
        case BaseNode::Board:
            return static_cast<ChatBoardNode *>(recent)->appName();
        default:
            return static_cast<ChatFriendNode *>(recent)->name();
        }
    case Qt::DecorationRole: {
        switch (type) {
        case BaseNode::Person:
            return personIcon(static_cast<PersonNode *>(node), AvatarPainter::Medium);
        case BaseNode::Group:
            return groupIcon(static_cast<GroupNode *>(node));
        case BaseNode::Bulk:
            return fixedPicture(QStringLiteral(":/images/Main/img_multi.png"));
        case BaseNode::Board: {
            // Looked up at each request and not stored in the node, so a picture that arrives late
            // shows at the next repaint; until then the row has the general plugin picture.
            const QPixmap picture =
                applicationPicture(directory(), static_cast<ChatBoardNode *>(recent)->appKey());
            if (!picture.isNull())
                return QIcon(picture);
            return fixedPicture(QStringLiteral(":/images/Main/plugin.png"));
        }
        default:
            switch (static_cast<ChatFriendNode *>(recent)->kind()) {
            case 1:
                return fixedPicture(QStringLiteral(":/images/Main/image_gverify.png"));
            case 0:
                return fixedPicture(QStringLiteral(":/images/Main/img_multi.png"));
            default:
                return QIcon(QPixmap::fromImage(QImage()));
            }
        }
    }
    case Qt::SizeHintRole:
        return QSize(50, 60);
    case NodeTypeRole:
        return type;
    case IdRole:
        return conversationId(node);
    case NoteRole:
        return recent->lastText;
    case RecentTimeRole:
        return recent->time;
    case UnreadCountRole:
        return recent->unreadCount;
    case AlwaysTopRole:
        return recent->alwaysTop;
    case Qt::AccessibleTextRole:
        return accessibleText(index);
    // Conversation rows do not fall back to BaseModel here: a role not listed above has no value.
    default:
        return QVariant();
    }
}

QString RecentModel::timeText(const QDateTime &time, const QDateTime &now)
{
    if (!time.isValid())
        return QString();
    if (time.date() == now.date())
        return time.toString(QStringLiteral("hh:mm"));
    // Counts midnights passed, not spans of 24 hours: 23:59 seen at 00:01 is already yesterday.
    // The test precedes the one for the year, so on 1 January the day before still reads
    // "Yesterday", while 30 December gets the form with the year.
    if (time.daysTo(now) == 1)
        return tr("Yesterday");
    if (time.date().year() == now.date().year())
        return time.toString(QStringLiteral("MM-dd"));
    return time.toString(QStringLiteral("yy-MM-dd"));
}

// The pieces are fetched through data(), so this must not ask for Qt::AccessibleTextRole itself,
// or the two would call each other without end.
QString RecentModel::accessibleText(const QModelIndex &index) const
{
    // Everything the painted row tells, so what is unread can be found by ear.
    QStringList parts{index.data(Qt::DisplayRole).toString()};
    const int unread = index.data(UnreadCountRole).toInt();
    if (unread > 0)
        parts << tr("%n unread", nullptr, unread);
    QString last = index.data(NoteRole).toString();
    last.replace(QChar(0x2028), QLatin1Char(' '));
    // A screen reader reads a line, not a whole long message.
    constexpr int SpokenTextLength = 160;
    // White space is collapsed before the length is measured, so line breaks and runs of blanks do
    // not use up the limit. A text of 200 characters is then spoken as its first 160 and an
    // ellipsis.
    last = last.simplified();
    if (last.size() > SpokenTextLength)
        last = last.left(SpokenTextLength) + QChar(0x2026);
    if (!last.isEmpty())
        parts << last;
    const QString time = timeText(index.data(RecentTimeRole).toDateTime(), QDateTime::currentDateTime());
    if (!time.isEmpty())
        parts << time;
    return parts.join(tr(", "));
}
