#ifndef TABWIDGET_ORG_H
#define TABWIDGET_ORG_H

#include "Workstation/basetab.h"

#include <QAbstractItemView>
#include <QModelIndex>
#include <QPointer>
#include <QStackedWidget>

class DefaultPicWidget;
class OrgTreeView;
class PersonProfileWidget;
class QAction;
class QActionGroup;
class QMenu;
class organizationProxyModel;

// The organisation tab: the company tree with the clicked colleague's
// profile beside it, the view options of the tab button's menu, and the
// colleague and bulk-message menus.
class tabWidget_ORG : public BaseTab
{
    Q_OBJECT

public:
    explicit tabWidget_ORG(PanelHost &host, QWidget *parent = nullptr);
    ~tabWidget_ORG() override;

    QWidget *createChild() override;
    void showMenu(const QPoint &globalPos) override;

    // The view-options menu with the tab's own actions; the caller runs and
    // deletes it.
    QMenu *buildViewMenu();
    // The menu of a right click on the row with the current selection; the
    // caller runs and deletes it.
    QMenu *buildContextMenu(const QModelIndex &index);
    // The people a bulk message to the selected rows reaches, each once.
    int selectedPersonCount() const;

    OrgTreeView *view() const { return m_view; }
    organizationProxyModel *proxy() const { return m_proxy; }
    QStackedWidget *detailPane() const { return m_detail; }
    PersonProfileWidget *profilePane() const { return m_profile; }
    DefaultPicWidget *placeholderPane() const { return m_placeholder; }
    QActionGroup *avatarGroup() const { return m_avatarGroup; }
    QActionGroup *sortGroup() const { return m_sortGroup; }
    QAction *hideOfflineAction() const { return m_hideOfflineAction; }

public slots:
    void setCurrentIndex(const QModelIndex &index);
    void onSendMessage();
    void onModelReset();
    void onViewDoubleClicked(const QModelIndex &index);
    void onItemClicked(const QModelIndex &index);
    void onCustomContextMenuRequested(const QPoint &pos);
    void onAddToContact();
    void setOnlineReminder();
    void onSortChange(QAction *action);
    void onIconSizeChange(QAction *action);
    void onShowOnline(bool on);
    void onSendFile();
    void onSendPersonMessage();

private:
    void showWhole(const QModelIndex &index);
    // A level too long to measure whole makes the view scroll a row at a
    // time; a new tree that has none scrolls per pixel again.
    void setScrollMode(QAbstractItemView::ScrollMode mode);

    QActionGroup *m_avatarGroup = nullptr;
    QActionGroup *m_sortGroup = nullptr;
    QAction *m_hideOfflineAction = nullptr;
    OrgTreeView *m_view = nullptr;
    organizationProxyModel *m_proxy = nullptr;
    QPointer<QStackedWidget> m_detail;
    PersonProfileWidget *m_profile = nullptr;
    DefaultPicWidget *m_placeholder = nullptr;
};

#endif // TABWIDGET_ORG_H
