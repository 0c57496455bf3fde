#include "grouplistnode.h"

#include "Tool/chineseletterhelper.h"

GroupListNode::GroupListNode(const QString &id, const QString &name, BaseModel *model)
    : PersonNode(id, model)
    , m_initials(ChineseLetterHelper::ToChineseSpell(name))
    , m_pinyin(ChineseLetterHelper::GetPinyins(name))
    , m_name(name)
{
}

GroupListNode::~GroupListNode() = default;
