#ifndef RECENTMANAGER_H
#define RECENTMANAGER_H

#include <QObject>

// The conversation list.
class RecentManager : public QObject
{
    Q_OBJECT

public:
    explicit RecentManager(QObject *parent = nullptr);
    ~RecentManager() override;
};

#endif // RECENTMANAGER_H
