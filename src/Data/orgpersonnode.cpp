#include "orgpersonnode.h"

OrgPersonNode::OrgPersonNode(const QString &id, BaseModel *model)
    : PersonNode(id, model)
{
}
