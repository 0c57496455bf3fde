/*
 * Passes construction on to PersonNode, with or without a row read beforehand.
 */
#include "orgpersonnode.h"

OrgPersonNode::OrgPersonNode(const QString &id, BaseModel *model)
    : PersonNode(id, model)
{
}

OrgPersonNode::OrgPersonNode(const QString &id, BaseModel *model, const PersonRow *row)
    : PersonNode(id, model, nullptr, true, row)
{
}
