/*
 * Holds the texts of one member row. The initials are worked out from the card name at
 * construction, while department and title are either given then or read together by readDetails()
 * when one of them is first asked for.
 */
#include "grouplistnodefortable.h"

#include "Data/datamanager.h"
#include "Data/organizationmanager.h"
#include "Data/persondata.h"
#include "Tool/chineseletterhelper.h"

// m_pending keeps its null default here, so readDetails() returns at once and the given texts
// stand.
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

GroupListNodeFortable::GroupListNodeFortable(const QString &id, const QString &name, const QString &cardName,
                                             BaseModel *model, DataManager &manager)
    : PersonNode(id, model, manager)
    , m_pending(&manager)
    , m_initials(ChineseLetterHelper::ToChineseSpell(cardName))
    , m_name(name)
    , m_cardName(cardName)
{
}

GroupListNodeFortable::~GroupListNodeFortable() = default;

void GroupListNodeFortable::readDetails() const
{
    if (!m_pending)
        return;
    DataManager &directory = *m_pending;
    // Cleared before the reads, so they happen once only: without an organization manager the
    // department stays empty and is not tried again. The directory has to live until then.
    m_pending = nullptr;
    if (OrganizationManager *organization = directory.organizationManager())
        m_department = organization->getUserDepartment(id());
    m_title = personData()->getDatas(PersonData::PositionField).value(PersonData::PositionField).toString();
}

const QString &GroupListNodeFortable::department() const
{
    readDetails();
    return m_department;
}

const QString &GroupListNodeFortable::title() const
{
    readDetails();
    return m_title;
}
