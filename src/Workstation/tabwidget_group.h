#ifndef TABWIDGET_GROUP_H
#define TABWIDGET_GROUP_H

#include "Workstation/basetab.h"

#include <QModelIndex>
#include <QPointer>
#include <QStackedWidget>
#include <QUrl>

class DefaultPicWidget;
class OrgTreeView;
class QMenu;
class baseProxyModel;
struct LoginValues;

// The groups tab: the folders Teams, Groups and Discussions with the user's
// groups, the selected group's settings or profile beside them, and the
// group menus.
class tabWidget_Group : public BaseTab
{
    Q_OBJECT

public:
    explicit tabWidget_Group(PanelHost &host, QWidget *parent = nullptr);
    ~tabWidget_Group() override;

    QWidget *createChild() override;

    QString getCurrentGroupId() const;
    // The menu of a right click on the row (entries only for a known group);
    // its actions carry the group id. The caller runs and deletes it.
    QMenu *buildContextMenu(const QModelIndex &index);
    // The message log address of a group with the current web token.
    static QUrl messageLogUrl(const LoginValues &login, const QString &groupId);

    OrgTreeView *view() const { return m_view; }
    baseProxyModel *proxy() const { return m_proxy; }
    QStackedWidget *detailPane() const { return m_detail; }

public slots:
    void expandAll();
    void onCurrentIndexChanged(const QModelIndex &current, const QModelIndex &previous);
    void oncustomContextMenuRequested(const QPoint &pos);
    void autoSelect();
    void onChat();
    void onRename();
    void onExit();
    void onSetGroupMsgSetting();
    void onModifyCard();
    void onModifyHead();
    void onMessageLog();
    void openPMsgManager();
    void onViewDoubleClicked(const QModelIndex &index);
    void onSetCurrentItem(const QModelIndex &index);
    void onItemClicked(const QModelIndex &index);

private:
    // The group a menu action was built for, else the current row's.
    QString actionGroupId() const;
    void openGroupChat(const QString &groupId);

    OrgTreeView *m_view = nullptr;
    baseProxyModel *m_proxy = nullptr;
    QPointer<QStackedWidget> m_detail;
    DefaultPicWidget *m_placeholder = nullptr;
    // The group whose message log waits for a web token.
    QString m_logGroupId;
};

#endif // TABWIDGET_GROUP_H
