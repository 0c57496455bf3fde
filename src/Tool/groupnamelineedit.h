#ifndef GROUPNAMELINEEDIT_H
#define GROUPNAMELINEEDIT_H

#include <QLineEdit>

// A group's or discussion's name: read-only and frameless until its owner
// turns editing on; then writable, framed, and the whole name selected
// whenever it gets the focus, so typing replaces it.
class GroupNameLineedit : public QLineEdit
{
    Q_OBJECT

public:
    explicit GroupNameLineedit(QWidget *parent = nullptr);

    void setEditAble(bool on);
    bool isEditAble() const { return m_editing; }

protected:
    void focusInEvent(QFocusEvent *event) override;

private:
    bool m_editing = false;
};

#endif // GROUPNAMELINEEDIT_H
