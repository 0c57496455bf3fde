#ifndef RECENTMODEL_H
#define RECENTMODEL_H

#include "basemodel.h"

#include <QDateTime>

class BaseRecentNode;
class DataManager;
struct PluginInfo;

// The flat model of the conversation list: every conversation is a leaf of
// one hidden root, in display order.
class RecentModel : public BaseModel
{
    Q_OBJECT

public:
    // The directory names the web applications of board conversations.
    explicit RecentModel(DataManager *directory, QObject *parent = nullptr);
    ~RecentModel() override;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The conversation part of a node; null for any other node.
    static BaseRecentNode *recentNode(BaseNode *node);
    // The web application of a board conversation; null when the application
    // list does not hold it.
    static const PluginInfo *application(const DataManager *directory, const QString &key);
    // The conversation id the list and its table know the node by.
    static QString conversationId(BaseNode *node);
    // The time of a conversation's newest message as the list shows it:
    // the hour today, "Yesterday", else the date.
    static QString timeText(const QDateTime &time, const QDateTime &now);

private:
    // A row as a screen reader says it: name, unread count, newest text, time.
    QString accessibleText(const QModelIndex &index) const;
};

#endif // RECENTMODEL_H
