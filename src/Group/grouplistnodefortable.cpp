#include "grouplistnodefortable.h"

#include "Tool/chineseletterhelper.h"

GroupListNodeFortable::GroupListNodeFortable(const QString &id, const QString &name, const QString &cardName,
                                             const QString &department, const QString &title, BaseModel *model,
                                             DataManager &manager)
    : PersonNode(id, model, manager)
    , m_initials(ChineseLetterHelper::ToChineseSpell(cardName))
    , m_name(name)
    , m_cardName(cardName)
    , m_department(department)
    , m_title(title)
{
}

GroupListNodeFortable::~GroupListNodeFortable() = default;
