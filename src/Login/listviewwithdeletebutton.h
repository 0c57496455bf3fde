#ifndef LISTVIEWWITHDELETEBUTTON_H
#define LISTVIEWWITHDELETEBUTTON_H

#include <QListView>

class QToolButton;

// The drop-down list of the account box: a delete button appears at the end
// of the row under the mouse.
class listViewWithDeleteButton : public QListView
{
    Q_OBJECT

public:
    explicit listViewWithDeleteButton(QWidget *parent = nullptr);

    bool eventFilter(QObject *watched, QEvent *event) override;
    // Places the button under the mouse cursor where it is now.
    void updateButtonrect();

    QToolButton *deleteButton() const { return m_deleteButton; }

signals:
    void itemDelete(int row);

public slots:
    void onButtonDelete();

private:
    void placeButton(const QPoint &viewportPos);

    QToolButton *m_deleteButton = nullptr;
};

#endif // LISTVIEWWITHDELETEBUTTON_H
