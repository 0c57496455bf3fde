#ifndef DEFAULTPICWIDGET_H
#define DEFAULTPICWIDGET_H

#include "Tool/qbasedialog.h"

// The neutral right-hand pane of the directory tabs, shown while the chosen
// item has no detail page of its own.
class DefaultPicWidget : public QBaseDialog
{
    Q_OBJECT

public:
    explicit DefaultPicWidget(QDialog *parent = nullptr);
};

#endif // DEFAULTPICWIDGET_H
