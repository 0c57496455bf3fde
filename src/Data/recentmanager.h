#ifndef RECENTMANAGER_H
#define RECENTMANAGER_H

#include <QObject>
#include <QString>

// The conversation list.
class RecentManager : public QObject
{
    Q_OBJECT

public:
    explicit RecentManager(QObject *parent = nullptr);
    ~RecentManager() override;

    // Loads the conversation list once; later calls do nothing.
    void readSettings();
    // Removes the conversation of that kind (1 a group) and id.
    void closeChat(int type, const QString &id);
};

#endif // RECENTMANAGER_H
