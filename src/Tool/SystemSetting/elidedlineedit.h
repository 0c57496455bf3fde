#ifndef ELIDEDLINEEDIT_H
#define ELIDEDLINEEDIT_H

#include <QLineEdit>

// A field for a long path: without focus it shows the text's end, the file's
// name, after an ellipsis when the whole does not fit; with focus it is a
// plain line edit to select and copy from.
class ElidedLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit ElidedLineEdit(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

#endif // ELIDEDLINEEDIT_H
