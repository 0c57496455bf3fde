#ifndef CONTACTSMANAGER_H
#define CONTACTSMANAGER_H

#include <QObject>

// The personal contact folders and their members.
class ContactsManager : public QObject
{
    Q_OBJECT

public:
    explicit ContactsManager(QObject *parent = nullptr);
    ~ContactsManager() override;
};

#endif // CONTACTSMANAGER_H
