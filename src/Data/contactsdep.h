#ifndef CONTACTSDEP_H
#define CONTACTSDEP_H

#include "depnode.h"

#include <QString>

// A contact category; the default category has the empty id.
class ContactsDep : public DepNode
{
public:
    ContactsDep(const QString &name, const QString &id, BaseModel *model);
    ~ContactsDep() override;

    const QString &id() const { return m_id; }

private:
    QString m_id;
};

#endif // CONTACTSDEP_H
