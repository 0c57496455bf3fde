/*
 * Holds the shared state of one group and passes changes on to the nodes that show it. The text
 * and image setters bound what they store and stay silent; updateData() then repaints through each
 * node's model and emits dataChanged. Nodes enter and leave through attachNode() and detachNode(),
 * and that list drives lookup, repainting and clear().
 */
#include "groupdata.h"

#include "avatarpainter.h"
#include "basemodel.h"
#include "depnode.h"
#include "groupnode.h"
#include "pinyinkeys.h"
#include "Network/fieldbounds.h"

#include <QGuiApplication>

#include <memory>

// Every list, page, pane and stored row takes the record's name: whatever
// packet or stored copy it came from, it is cut and made safe to show once,
// here.
GroupData::GroupData(int kind, const QString &name, const QString &id)
    : m_name(FieldBounds::line(name, FieldBounds::GroupName))
    , m_id(id)
    , m_kind(kind)
{
}

GroupData::~GroupData() = default;

void GroupData::setName(const QString &name)
{
    m_name = FieldBounds::line(name, FieldBounds::GroupName);
    // Both keys come from the bounded name, so searching by spelling agrees with the text on
    // screen.
    m_fullSpell = PinyinKeys::spelling(m_name);
    m_simpleSpell = PinyinKeys::initials(m_name);
}

void GroupData::setDescription(const QString &description)
{
    m_description = FieldBounds::cut(description, FieldBounds::GroupNotice);
}

void GroupData::setOwnerName(const QString &name)
{
    m_ownerName = FieldBounds::line(name, FieldBounds::Name);
}

void GroupData::setNotice(const QString &notice)
{
    m_notice = FieldBounds::cut(notice, FieldBounds::GroupNotice);
}

void GroupData::setImage(const QImage &image)
{
    if (image.isNull()) {
        m_image = QImage();
        return;
    }
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // The longer edge, capped at 85 logical pixels, becomes both sides: at ratio 2 a 400x300 image
    // turns into 170x170 with a corner radius of 11, while a 40x30 one at ratio 1 becomes 40x40.
    const int side = qMin(int(85 * ratio), qMax(image.width(), image.height()));
    const QImage scaled = image.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_image = AvatarPainter::toRounded(scaled, scaled.width() / 15, scaled.height() / 15);
}

GroupNode *GroupData::findNodeInModel(BaseModel *model) const
{
    for (GroupNode *node : m_nodes) {
        if (node->model() == model)
            return node;
    }
    return nullptr;
}

void GroupData::updateData(const QVector<int> &roles)
{
    // Iterating over a copy keeps the loop valid if a repaint attaches or detaches a node.
    const QList<GroupNode *> nodes = m_nodes;
    for (GroupNode *node : nodes) {
        if (node->model())
            node->model()->updateData(node, roles);
    }
    emit dataChanged(roles);
}

void GroupData::setMemberCount(int n, bool up, bool absolute)
{
    // A removal ignores absolute: taking 5 from a count of 3 gives -2, which is then stored as 0.
    if (!up)
        m_memberCount -= n;
    else if (absolute)
        m_memberCount = n;
    else
        m_memberCount += n;
    // Events that remove more members than were counted must not leave a
    // negative count on screen.
    m_memberCount = qMax(0, m_memberCount);
    updateData({MemberCountRole});
}

void GroupData::setShieldFlag(bool shield)
{
    m_shieldFlag = shield;
}

void GroupData::updateShieldFlag(bool shield)
{
    m_shieldFlag = shield;
    updateData({ShieldFlagRole});
}

void GroupData::setDeleteFalg(bool deleted)
{
    m_deleteFlag = deleted;
    emit sgnDeleteFlag(deleted);
}

void GroupData::clear()
{
    // The list shrinks while nodes are deleted.
    const QList<GroupNode *> nodes = m_nodes;
    // From here only locals are used, because removing the last node can drop this record.
    for (GroupNode *node : nodes) {
        DepNode *department = node->parent();
        if (!department)
            continue;
        // Looked up afresh for each node, since earlier removals may have shifted its siblings.
        const int i = department->indexOfPerson(node);
        if (i < 0)
            continue;
        if (BaseModel *model = department->model()) {
            model->removePerson(i, department);
        } else {
            // Without a model there are no rows to announce; the taken node belongs to the caller,
            // so it is deleted here.
            const std::unique_ptr<BaseNode> removed(department->takePersonAt(i));
        }
    }
}

void GroupData::attachNode(GroupNode *node)
{
    m_nodes.append(node);
}

void GroupData::detachNode(GroupNode *node)
{
    m_nodes.removeOne(node);
}
