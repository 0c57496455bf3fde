#ifndef ELIDINGLABEL_H
#define ELIDINGLABEL_H

#include <QLabel>

// A one-line label that ends its text in "…" where it is too narrow, as the
// lists do; text() stays whole.
class ElidingLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidingLabel(QWidget *parent = nullptr);

    // The text as it is painted at the label's present width.
    QString shownText() const;
    // Narrow enough for a layout to give a long text less than its width.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

#endif // ELIDINGLABEL_H
