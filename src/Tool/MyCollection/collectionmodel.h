#ifndef COLLECTIONMODEL_H
#define COLLECTIONMODEL_H

#include "Data/basemodel.h"
#include "Data/basenode.h"

#include <QDateTime>
#include <QSortFilterProxyModel>
#include <QString>

class PersonDirectory;

// What a favourite's body holds, as the list shows and filters it.
struct collectMsgInfo
{
    enum Kind { Text = 0, Picture = 1, File = 2, Voice = 3, Video = 4 };

    int kind = Text;
    QString source;
    QString timeText;
    QString summary;
    QString picturePath;
    QString fileName;
    quint64 fileSize = 0;
};

// Item data of a favourite row beside Qt's display and decoration roles.
enum CollectionRole {
    CollectionKindRole = Qt::UserRole,  // collectMsgInfo::Kind
    CollectionIdRole = 258,
    CollectionTimeRole = 457,
    CollectionSenderIdRole = 458,
    CollectionSummaryRole = 459,
    CollectionPictureRole = 460,
    CollectionFileNameRole = 461,
    CollectionFileSizeRole = 462
};

class CollectionNode : public BaseNode
{
public:
    CollectionNode(collectMsgInfo record, const QString &senderName, const QString &favouriteId,
                   const QString &summary, const QString &senderId, const QDateTime &created, BaseModel *model);

    const QString &favouriteId() const { return m_favouriteId; }
    const QString &senderName() const { return m_senderName; }
    const QString &senderId() const { return m_senderId; }
    const QString &summary() const { return m_summary; }
    const QDateTime &created() const { return m_created; }
    int kind() const { return m_kind; }
    const collectMsgInfo &info() const { return m_info; }

private:
    QString m_favouriteId;
    QString m_senderName;
    QString m_senderId;
    QString m_summary;
    QDateTime m_created;
    int m_kind;
    collectMsgInfo m_info;
};

// The favourites, newest first under one root that is never a row.
class CollectionModel : public BaseModel
{
    Q_OBJECT

public:
    // Avatars come from the people's records.
    explicit CollectionModel(PersonDirectory &people, QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    PersonDirectory &m_people;
};

// Shows every favourite, or those of one kind; keeps the model's order.
// A screen reader reads each row by what it holds, then whose it is and when.
class collectionProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit collectionProxyModel(QObject *parent = nullptr);

    // The most of a text a row's accessible name reads out.
    static constexpr int SpokenChars = 80;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // What a kind of entry is called, as rows and the kind filter name it.
    static QString kindName(int kind);

    // 0 shows every kind.
    void setFilterType(int type);
    int filterType() const { return m_type; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    int m_type = 0;
};

#endif // COLLECTIONMODEL_H
