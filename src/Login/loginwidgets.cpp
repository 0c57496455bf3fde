/*
 * Builds ready-styled widgets for the login pages; the parent passed in owns the new widget.
 */
#include "loginwidgets.h"

#include <QLabel>

namespace LoginWidgets {

QLabel *greyLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::All, QPalette::WindowText, QColor(QStringLiteral("#828597")));
    label->setPalette(palette);
    return label;
}

QFrame *separator(QWidget *parent)
{
    auto *line = new QFrame(parent);
    // RotateWidget's style sheet finds the line by this name and colours its border.
    line->setObjectName(QStringLiteral("Work_Line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    return line;
}

} // namespace LoginWidgets
