#ifndef CONTACTSMODEL_H
#define CONTACTSMODEL_H

#include "basemodel.h"

class ContactsDep;
class DataManager;

// The contact categories and their contacts; a row's id is the user id or
// the category id.
class ContactsModel : public BaseModel
{
    Q_OBJECT

public:
    explicit ContactsModel(DataManager *directory, QObject *parent = nullptr);


    ContactsDep *rootCategory() const;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
};

#endif // CONTACTSMODEL_H
