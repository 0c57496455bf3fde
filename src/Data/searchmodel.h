#ifndef SEARCHMODEL_H
#define SEARCHMODEL_H

#include "Data/basemodel.h"

#include <QIcon>

// The result list of a directory search: category headings with the found
// colleagues, departments and groups below them.
class searchModel : public BaseModel
{
    Q_OBJECT

public:
    // The found people show the directory's shared records.
    explicit searchModel(DataManager &directory, QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Row heights; owners may change them.
    int m_categoryHeight = 30;
    int m_itemHeight = 24;
    void setItemHeight(int height) { m_itemHeight = height; }

private:
    // Read once: every keystroke asks again for each department found.
    QIcon m_departmentIcon;
};

#endif // SEARCHMODEL_H
