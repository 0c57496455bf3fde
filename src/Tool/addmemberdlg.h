#ifndef ADDMEMBERDLG_H
#define ADDMEMBERDLG_H

#include "Data/datamanager.h"
#include "Data/pickersearchstore.h"

#include <QDialog>
#include <QPointer>
#include <QSet>
#include <QStringList>

class AddGroupFromOrgDelegate;
class AddUsersOrgListView;
class AddUsersOrgTreeView;
class ContactsManager;
class OrganizationManager;
class QAbstractItemModel;
class QComboBox;
class QLabel;
class QModelIndex;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class SearchLineEdit;
class searchModel;

// The member picker: people, departments and (after showGroup()) groups are
// picked from the organisation, the contacts, the groups or a search, and
// unpicked again, within a limit that a department counts with all its
// members. The picks are ItemKey texts ("Person@", "Dep@", "Group@" and the
// id); preselected (fixed) keys can never be unpicked.
class addMemberDlg : public QDialog
{
    Q_OBJECT

public:
    // Stack pages, in order.
    enum Page { ResultPage = 0, OrganizationPage = 1, FriendsPage = 2, GroupsPage = 3 };

    // People, departments, contacts and groups come from directory.
    addMemberDlg(int limit, int count, const QStringList &fixedKeys, bool emitOk, bool selfSelectable,
                 QWidget *parent, DataManager &directory);
    ~addMemberDlg() override;

    // Adds the page of groups, listing those of the group side's model.
    void showGroup(QAbstractItemModel *groups);

    // Picks a key as a click on its row would; false when it is refused
    // (limit reached, own account not allowed, already picked, unknown).
    bool pick(const QString &key);
    // Unpicks a key picked in this run; false for any other.
    bool unpick(const QString &key);
    int count() const { return m_count; }
    QString counterText() const;

    // A picked department stays one "Dep@" entry; set before the dialog runs.
    bool m_wholeDepartments = false;
    QStringList m_newKeys;
    QStringList m_selectedKeys;
    const QStringList &selectedKeys() const { return m_selectedKeys; }
    // The keys picked in this run, without those fixed before it.
    const QStringList &newKeys() const { return m_newKeys; }
    void setWholeDepartments(bool whole) { m_wholeDepartments = whole; }

    // The parts, for tests and screenshots.
    QComboBox *sourceCombo() const { return m_combo; }
    QStackedWidget *stack() const { return m_stack; }
    SearchLineEdit *searchBox() const { return m_search; }
    // Held off by the create windows while their request waits.
    QPushButton *okButton() const { return m_okButton; }
    AddUsersOrgTreeView *resultView() const { return m_resultView; }
    AddUsersOrgTreeView *organizationView() const { return m_orgView; }
    AddUsersOrgTreeView *friendsView() const { return m_friendsView; }
    AddUsersOrgTreeView *groupsView() const { return m_groupsView; }
    AddUsersOrgListView *selectionView() const { return m_selectionView; }
    searchModel *pickedModel() const { return m_pickedModel; }
    searchModel *resultModel() const { return m_resultModel; }

signals:
    void sgnOk();

public slots:
    void onComboCurrent(int i);
    void onItemClicked(const QModelIndex &index);
    void search(const QString &text);
    void rebuild(const QString &text);
    void clear();
    void showTipWnd();
    void onKeyUp();
    void onKeyDown();

protected:
    // The directory the picker reads, which the windows built on it also use.
    DataManager &directory() const { return m_directory; }
    // Callers put their own fields above the picker's columns.
    QVBoxLayout *outerLayout() const { return m_outer; }
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Outcome { Ignored, Fixed, Unpicked, Picked, NothingNew, OverLimit };

    Outcome toggle(int kind, const QString &id);
    // toggle() for the kind and id an ItemKey text names.
    Outcome toggleKey(const QString &key);
    void unpickKey(const QString &key, int kind, const QString &id, int weight);
    // Adds a person row per id not picked yet; the number added.
    int pickPersons(const QStringList &ids, bool skipOwn);
    void appendKey(const QString &key);
    void updateCounter();
    void initSelectListView();
    // Parts of the constructor, called in this order.
    void buildSearch();
    void buildSourceViews(OrganizationManager *org, ContactsManager *contacts);
    void buildPicks();
    void buildLayout();
    AddGroupFromOrgDelegate *delegateFor(AddUsersOrgTreeView *view);
    QString ownId() const;

    int m_limit;
    int m_count;
    bool m_emitOk;
    bool m_selfSelectable;
    bool m_showGroups = false;
    QStringList m_fixedKeys;
    // Beside the lists, so a pick of thousands stays linear.
    QSet<QString> m_fixedSet;
    QSet<QString> m_pickedSet;

    DataManager &m_directory;

    QComboBox *m_combo = nullptr;
    QStackedWidget *m_stack = nullptr;
    SearchLineEdit *m_search = nullptr;
    AddUsersOrgTreeView *m_resultView = nullptr;
    AddUsersOrgTreeView *m_orgView = nullptr;
    AddUsersOrgTreeView *m_friendsView = nullptr;
    AddUsersOrgTreeView *m_groupsView = nullptr;
    AddUsersOrgListView *m_selectionView = nullptr;
    searchModel *m_resultModel = nullptr;
    searchModel *m_pickedModel = nullptr;
    QLabel *m_counter = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QVBoxLayout *m_outer = nullptr;
};

#endif // ADDMEMBERDLG_H
