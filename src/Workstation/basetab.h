#ifndef BASETAB_H
#define BASETAB_H

#include <QWidget>

class QPoint;

// A page of the main panel's tab column: the panel puts the page in its left
// stack and the page's detail pane, made once by createChild(), in its right.
class BaseTab : public QWidget
{
    Q_OBJECT

public:
    explicit BaseTab(QWidget *parent = nullptr);
    ~BaseTab() override;

    // The page's detail pane; the panel takes it over. Null when the page has none.
    virtual QWidget *createChild();
    // The menu of a right click on the page's tab button.
    virtual void showMenu(const QPoint &globalPos);
};

#endif // BASETAB_H
