#ifndef BASETOOLBUTTON_H
#define BASETOOLBUTTON_H

#include <QToolButton>

// A tool button that paints an unread count over the top right corner of its
// icon; a count of 0 or less paints none.
class BaseToolButton : public QToolButton
{
    Q_OBJECT

public:
    explicit BaseToolButton(QWidget *parent = nullptr);

    int num() const { return m_num; }

public slots:
    void setNum(int n);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_num = 0;
};

#endif // BASETOOLBUTTON_H
