/*
 * Passes the name and model to DepNode and keeps the category id.
 */
#include "contactsdep.h"

ContactsDep::ContactsDep(const QString &name, const QString &id, BaseModel *model)
    : DepNode(name, model)
    , m_id(id)
{
}

ContactsDep::~ContactsDep() = default;
