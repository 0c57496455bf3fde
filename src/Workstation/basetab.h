#ifndef BASETAB_H
#define BASETAB_H

#include <QWidget>

class ChatManager;
class CommonSocket;
class DataManager;
class OrganizationManager;
class PanelHost;
class QPoint;

// A page of the main panel's tab column: the panel puts the page in its left
// stack and the page's detail pane, made once by createChild(), in its right.
class BaseTab : public QWidget
{
    Q_OBJECT

public:
    explicit BaseTab(PanelHost &host, QWidget *parent = nullptr);
    ~BaseTab() override;

    PanelHost &host() const { return m_host; }

    // The page's detail pane; the panel takes it over. Null when the page has none.
    virtual QWidget *createChild();
    // The menu of a right click on the page's tab button.
    virtual void showMenu(const QPoint &globalPos);

protected:
    DataManager *directory() const;
    OrganizationManager &organization() const;
    ChatManager &chatEngine() const;
    CommonSocket &commandSocket() const;

private:
    PanelHost &m_host;
};

#endif // BASETAB_H
