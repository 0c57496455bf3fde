#ifndef MAINDIALOG_H
#define MAINDIALOG_H

#include "Data/basenode.h"
#include "Tool/qbasedialog.h"

#include <QMap>
#include <QModelIndex>
#include <QPair>
#include <QVector>

class BaseTab;
class BaseToolButton;
class OrgTreeView;
class PanelHost;
class QButtonGroup;
class QFrame;
class QMenu;
class QSplitter;
class QStackedLayout;
class QStackedWidget;
class QToolButton;
class SearchLineEdit;
class StatusButton;
class TrayBadge;
class UserPixmapButton;
class searchModel;
class tabWidget_Recent;
class tabwidget_app_popup;

// The main window after login: a column of tab buttons (conversations,
// organisation, contacts, groups, applications) beside a splitter with the
// search box over the tabs' list pages on the left and their detail panes on
// the right. The directory tabs are made the first time they are chosen;
// the applications page replaces the splitter while it is shown.
class MainDialog : public QBaseDialog
{
    Q_OBJECT

public:
    enum Tab { RecentTab = 1, OrgTab = 2, ContactTab = 3, GroupTab = 4, AppTab = 5 };

    explicit MainDialog(PanelHost &host, QWidget *parent = nullptr);
    ~MainDialog() override;

    // Shows the tab's page and selects the group (type 3) or the colleague
    // (type 2) in it.
    void setcurrentTabItem(BaseNode::Type type, const QString &id);
    void setUserState(int state);
    int userState() const { return m_userState; }
    void rebuild(const QString &text);
    void clear();

    // The tab on screen: 5 for the applications page, 0 while the search
    // results are shown.
    int currentTab() const;

    BaseToolButton *tabButton(int tab) const;
    BaseToolButton *settingsButton() const { return m_cfgBtn; }
    BaseToolButton *createButton() const { return m_createGroupBtn; }
    UserPixmapButton *avatarButton() const { return m_userPixmapBtn; }
    StatusButton *statusButton() const { return m_statusBtn; }
    SearchLineEdit *searchEdit() const { return m_searchEdit; }
    OrgTreeView *searchView() const { return m_searchView; }
    searchModel *resultModel() const { return m_searchModel; }
    QFrame *hoverFrame() const { return m_hoverFrame; }
    QToolButton *viewInfoButton() const { return m_viewInfoBtn; }
    QStackedWidget *leftStack() const { return m_leftStack; }
    QStackedWidget *rightStack() const { return m_rightStack; }
    // The list page of a created tab 1-4, the applications page for 5.
    QWidget *tabPage(int tab) const;
    // The conversations tab, null until it was first shown.
    tabWidget_Recent *recentTab() const;
    tabwidget_app_popup *appPage() const { return m_appPage; }
    QString badgeText() const;

    // The create button's menu; the caller runs and deletes it.
    QMenu *createGroupMenu();

public slots:
    void setCurrentTab(int tab);
    void onCreatePersonalGroup();
    void onCreateDisscussion();
    void onCfgbtnClicked();
    void onCreateGroupBtnClicked();
    void onSearchReturn();
    void onKeyUp();
    void onKeyDown();
    void onSetNum(int n);
    void onSearchDoubleClicked(const QModelIndex &index);
    void onCurrentChange(const QModelIndex &current, const QModelIndex &previous);
    void onPersonDataChange(QVector<int> roles);
    void search(const QString &text);
    void onSearchViewInfo();
    void onSearchViewInOrg();
    void onUserpixmapBtnPressed();
    void onButtonContextMenuRequested(const QPoint &pos);

protected:
    void closeEvent(QCloseEvent *event) override;
    // A minimised window is read by its icon text: it follows the title.
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void nameLists(QWidget *page, int tab);
    // The steps of building the panel, in order.
    void buildColumn();
    void followUnreadCount();
    void connectTabButtons();
    void showOwnPicture();
    void layOutColumn();
    QWidget *buildSearchPane();
    void buildSearchResults();
    void buildSplitter(QWidget *left);

    BaseToolButton *makeButton(const QString &toolTip, const QString &plain, const QString &hovered,
                               const QString &checked, bool checkable);
    BaseTab *createTab(int tab);
    void setCurrentResult(const QModelIndex &index);
    void leaveSearch();
    // The widget Tab (forward) or Shift+Tab reaches from `from`.
    QWidget *tabStopBeside(QWidget *from, bool forward) const;
    QModelIndex firstChildOrSelf(const QModelIndex &topLevel, bool last) const;
    bool isCategory(const QModelIndex &index) const;

    PanelHost &m_host;
    int m_userState = 0;

    QFrame *m_column = nullptr;
    UserPixmapButton *m_userPixmapBtn = nullptr;
    StatusButton *m_statusBtn = nullptr;
    BaseToolButton *m_recentBtn = nullptr;
    BaseToolButton *m_orgBtn = nullptr;
    BaseToolButton *m_contactBtn = nullptr;
    BaseToolButton *m_groupBtn = nullptr;
    BaseToolButton *m_appBtn = nullptr;
    BaseToolButton *m_cfgBtn = nullptr;
    BaseToolButton *m_createGroupBtn = nullptr;
    QButtonGroup *m_buttonGroup = nullptr;

    QStackedLayout *m_topStack = nullptr;
    QSplitter *m_splitter = nullptr;
    SearchLineEdit *m_searchEdit = nullptr;
    QStackedWidget *m_leftStack = nullptr;
    QStackedWidget *m_rightStack = nullptr;
    OrgTreeView *m_searchView = nullptr;
    searchModel *m_searchModel = nullptr;
    QFrame *m_hoverFrame = nullptr;
    QToolButton *m_viewInfoBtn = nullptr;
    QToolButton *m_viewInOrgBtn = nullptr;
    tabwidget_app_popup *m_appPage = nullptr;
    TrayBadge *m_trayBadge = nullptr;

    // Tab id to the indexes of its page in the left and right stacks.
    QMap<int, QPair<int, int>> m_tabMap;
};

#endif // MAINDIALOG_H
