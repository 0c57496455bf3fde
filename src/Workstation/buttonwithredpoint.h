#ifndef BUTTONWITHREDPOINT_H
#define BUTTONWITHREDPOINT_H

#include <QToolButton>

// An application button of the button bar: a red dot at the icon's top
// right corner while the count is positive and, when asked to, the count
// beside it.
class ButtonWithRedPoint : public QToolButton
{
    Q_OBJECT

public:
    ButtonWithRedPoint(QWidget *parent, bool showNumber);

    void setNum(int n);
    int num() const { return m_count; }
    bool showsNumber() const { return m_showNumber; }

    QSize sizeHint() const override;

    // The name of the application the button opens.
    QString key() const { return m_key; }
    void setKey(const QString &key) { m_key = key; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont numberFont() const;

    QString m_key;
    bool m_showNumber;
    int m_count = 0;
};

#endif // BUTTONWITHREDPOINT_H
