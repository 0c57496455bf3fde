#ifndef TOOLBAREXTENSION_H
#define TOOLBAREXTENSION_H

#include <QToolButton>

// The arrow at the right end of the button bar while some buttons do not fit.
class ToolBarExtension : public QToolButton
{
    Q_OBJECT

public:
    explicit ToolBarExtension(QWidget *parent = nullptr);

    QSize sizeHint() const override;
};

#endif // TOOLBAREXTENSION_H
