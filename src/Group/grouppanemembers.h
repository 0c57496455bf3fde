#ifndef GROUPPANEMEMBERS_H
#define GROUPPANEMEMBERS_H

#include "Data/listedrows.h"
#include "Data/memberlist.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QStringList>

class DataManager;
class GroupData;
class GroupListModelForTable;
class GroupListNodeFortable;
class QLabel;
class QSortFilterProxyModel;
class QTableView;

// The member table of a group pane: the rows the server listed, joined and
// left, sorted owner first, and the members they stand for. Ids are kept
// upper-cased, so an id matches whatever letter case it comes in.
class GroupPaneMembers : public QObject
{
    Q_OBJECT

public:
    // Width of the badge column; the text columns share the rest.
    static constexpr int BadgeColumnWidth = 20;

    // Shows the members of directory in view, which it sets up.
    GroupPaneMembers(QTableView *view, DataManager &directory, QObject *parent);

    // The labels of row stand over the text columns, as wide as they are;
    // row sits in the same column of the pane as the view.
    void setHeadings(QWidget *row);

    // Replaces the rows with those of a member-list document (root "l");
    // owner from the record. Returns the user's own role in it (-1 unlisted).
    // Without a record (a discussion) nobody has a role.
    int populate(const QString &memberListXml, const GroupData *record, const QString &ownId);
    // The same for a list read: the first rows at once, the others a few
    // per turn.
    int populate(const QList<ListedMember> &members, const GroupData *record, const QString &ownId);
    // Listed members whose rows are still to be made.
    int pendingRows() const { return m_rows->pending(); }
    static constexpr int RowsPerTurn = ListedRows::PerTurn;
    // Entries are a user id, ';' and a name; present members are passed over.
    void addItems(const QStringList &entries);
    void removePerson(const QStringList &userIds);
    void clear();

    bool contains(const QString &userId) const { return m_members.contains(userId.toUpper()); }
    int count() const { return m_members.size(); }
    // "Person@" and the id of each member, in id order.
    QStringList memberKeys() const;
    // "id;name" of each person the picked keys stand for who is not a
    // member yet, once each; persons without a record are left out.
    QStringList inviteEntries(const QStringList &pickedKeys) const;
    // Card names in row order.
    QStringList memberNames() const;

    GroupListModelForTable *model() const { return m_model; }
    QSortFilterProxyModel *proxy() const { return m_proxy; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Spreads the view's width over the columns and puts the headings over them.
    void fitColumns();
    GroupListNodeFortable *makeRow(const QString &id, const QString &name, const QString &card);
    // Rows of the listed members at from up to, not including, to.
    void addListedRows(int from, int to);

    DataManager &m_directory;
    QTableView *m_view;
    // Compared by address in the event filter: the view may be half destroyed
    // when its viewport's last events come.
    QWidget *m_viewport;
    GroupListModelForTable *m_model;
    QSortFilterProxyModel *m_proxy;
    QPointer<QWidget> m_headingRow;
    QList<QLabel *> m_headings;
    // User id -> card name of the members in the table.
    QMap<QString, QString> m_members;
    // The list being shown, a slice of rows per turn, and whose ownership
    // the roles follow.
    ListedRows *m_rows;
    QString m_listedOwner;
    bool m_listedRoles = false;
};

#endif // GROUPPANEMEMBERS_H
