#ifndef USERPIXMAPBUTTON_H
#define USERPIXMAPBUTTON_H

#include <QToolButton>

// An avatar shown as a button: the picture clipped to a rounded frame whose
// border lightens under the mouse.
class UserPixmapButton : public QToolButton
{
public:
    explicit UserPixmapButton(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

#endif // USERPIXMAPBUTTON_H
