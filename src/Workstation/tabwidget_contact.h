#ifndef TABWIDGET_CONTACT_H
#define TABWIDGET_CONTACT_H

#include "Workstation/basetab.h"

#include <QModelIndex>
#include <QPointer>
#include <QStackedWidget>

class DefaultPicWidget;
class OrgTreeView;
class PersonProfileWidget;
class QMenu;
class baseProxyModel;

// The contacts tab: the user's contact categories and contacts, the
// selected contact's profile beside them, and the menus that ask the server
// to change them.
class tabWidget_contact : public BaseTab
{
    Q_OBJECT

public:
    explicit tabWidget_contact(PanelHost &host, QWidget *parent = nullptr);
    ~tabWidget_contact() override;

    QWidget *createChild() override;

    // The menu of a right click on the row (or on no row); the caller runs
    // and deletes it.
    QMenu *buildContextMenu(const QModelIndex &index);
    // The names of every category, as shown.
    QStringList categoryNames() const;

    OrgTreeView *view() const { return m_view; }
    baseProxyModel *proxy() const { return m_proxy; }
    QStackedWidget *detailPane() const { return m_detail; }
    PersonProfileWidget *profilePane() const { return m_profile; }
    DefaultPicWidget *placeholderPane() const { return m_placeholder; }

public slots:
    void expandAll();
    void autoSelect();
    void onCurrentChanged(const QModelIndex &current, const QModelIndex &previous);
    void onItemClicked(const QModelIndex &index);
    void oncustomContextMenuRequested(const QPoint &pos);
    void onCreateGroup();
    void onRenameGroup();
    void onDeleteGroup();
    void OnChat();
    void onSendFile();
    void onMoveToContact();
    void OnRemoveContact();

private:
    OrgTreeView *m_view = nullptr;
    baseProxyModel *m_proxy = nullptr;
    QPointer<QStackedWidget> m_detail;
    DefaultPicWidget *m_placeholder = nullptr;
    PersonProfileWidget *m_profile = nullptr;
};

#endif // TABWIDGET_CONTACT_H
