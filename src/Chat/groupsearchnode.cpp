#include "groupsearchnode.h"

#include "Tool/chineseletterhelper.h"

GroupSearchNode::GroupSearchNode(const QString &id, const QString &name, BaseModel *model)
    : PersonNode(id, model)
    , m_name(name)
    , m_initials(ChineseLetterHelper::ToChineseSpell(name))
    , m_pinyin(ChineseLetterHelper::GetPinyins(name))
{
}

GroupSearchNode::~GroupSearchNode() = default;
