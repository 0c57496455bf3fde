#ifndef BASEMODEL_H
#define BASEMODEL_H

#include "avatarpainter.h"

#include <QAbstractItemModel>
#include <QSet>
#include <QVector>

#include <memory>

class BaseNode;
class DataManager;
class DepNode;
class GroupNode;
class PersonNode;

// Item data roles of the directory models; Qt's own roles keep their numbers.
enum NodeDataRole {
    NodeTypeRole = Qt::UserRole,     // 256, BaseNode::Type
    StateRole = 257,                 // PersonData::PersonState
    IdRole = 258,
    NoteRole = 259,
    DepIndexRole = 260,
    SimpleSpellRole = 261,           // initials key
    FullSpellRole = 262,             // full-spelling key
    MemberSearchRole = 263,          // group member: "name|initials|full spelling"
    BrandIdRole = 264,
    DetailsChangedRole = 265,        // change notifications only
    SmallIconRole = 266,
    AccountStateRole = 267,
    ShieldFlagRole = 268,            // change notifications only
    MemberCountRole = 269,           // change notifications only
    OnlineCountRole = 357,
    PersonCountRole = 358,
    RecentTimeRole = 457,            // conversation list: newest message time
    UnreadCountRole = 458,
    AlwaysTopRole = 459,
    CompletionRole = 557,            // @-completion key, as MemberSearchRole
    MemberRoleRole = 558,            // MemberRole
    MemberSortRole = 559             // group member: initials
};

// The item model behind every directory list: a tree of nodes under one root
// department (never a row itself). A department's rows are its persons, then
// its departments; one column.
class BaseModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    // Takes ownership of root. A model of no directory: each person row
    // keeps a record of its own and no row has a picture.
    explicit BaseModel(DepNode *root, QObject *parent = nullptr);
    // The model's person rows show the shared records of directory and its
    // pictures.
    BaseModel(DepNode *root, DataManager &directory, QObject *parent = nullptr);
    ~BaseModel() override;

    DepNode *root() const { return m_root.get(); }
    // The directory whose shared records the model's person rows show; null
    // for a model that belongs to none.
    DataManager *directory() const { return m_directory; }

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The node's row under its parent; 0 when it has none.
    virtual int row(BaseNode *node) const;

    DepNode *parent(BaseNode *node) const;
    QModelIndex getIndexByNode(BaseNode *node) const;
    BaseNode *getNodeByIndex(const QModelIndex &index) const;

    void velBeginResetModel();
    void velEndResetModel();

    // Each change names the department it works on; null means the root.
    void addPerson(BaseNode *node, DepNode *department = nullptr);
    void insertPerson(BaseNode *node, int position, DepNode *department = nullptr);
    void removePerson(int i, DepNode *department = nullptr);
    // Many at once: one insertion of the nodes at the end; one reset that
    // removes and deletes the people gone names (a single one goes as one
    // removal). A view lays itself out once for each.
    void addPersons(const QVector<BaseNode *> &nodes, DepNode *department = nullptr);
    void removePersons(const QSet<const BaseNode *> &gone, DepNode *department = nullptr);
    void movePerson(int from, int to, DepNode *department = nullptr);
    void addDepartment(DepNode *child, DepNode *department = nullptr);
    void insertDepartment(DepNode *child, int position, DepNode *department = nullptr);
    void removeDepartment(int i, DepNode *department = nullptr);

    void updateData(const QModelIndex &index, QVector<int> roles);
    void updateData(BaseNode *node, QVector<int> roles);
    // Repaints the decoration of the node and of every enclosing department.
    void updateState(BaseNode *node);

protected:
    // For the lists that are made with or without a directory.
    BaseModel(DepNode *root, DataManager *directory, QObject *parent);

    QModelIndex departmentIndex(DepNode *department) const;
    // The department of an index (the root for an invalid one), or null.
    DepNode *departmentOf(const QModelIndex &parent) const;
    // The index of a department's row: its persons first, then its
    // departments; invalid past the end or without a department.
    QModelIndex childIndex(const DepNode *department, int row) const;
    // A person's avatar with its presence badge, or the default picture,
    // drawn by the directory's painter; none without a directory.
    QVariant personIcon(const PersonNode *person, AvatarPainter::UserIconSize size) const;
    // A group's picture, or the default picture of its kind.
    QVariant groupIcon(const GroupNode *group) const;

    std::unique_ptr<DepNode> m_root;

private:
    DataManager *m_directory = nullptr;
};

#endif // BASEMODEL_H
