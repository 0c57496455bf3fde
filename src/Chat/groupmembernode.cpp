/*
 * Works out initials and spelling once, from the name given at construction, and joins them with
 * the person's name into one search string.
 */
#include "groupmembernode.h"

#include "Tool/chineseletterhelper.h"

GroupMemberNode::GroupMemberNode(const QString &id, const QString &name, BaseModel *model)
    : PersonNode(id, model)
    , m_initials(ChineseLetterHelper::ToChineseSpell(name))
    , m_pinyin(ChineseLetterHelper::GetPinyins(name))
    , m_name(name)
{
}

GroupMemberNode::~GroupMemberNode() = default;

QString GroupMemberNode::searchKeys() const
{
    return QStringLiteral("%1|%2|%3").arg(name(), m_initials, m_pinyin);
}
