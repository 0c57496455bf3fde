/*
 * Builds a flat icon button at a fixed spot in its parent, which owns it.
 */
#include "closebutton.h"

#include <QToolButton>

QToolButton *createCloseButton(QWidget *parent, const QString &toolTip)
{
    auto *close = new QToolButton(parent);
    close->setAutoRaise(true);
    close->setIcon(QIcon(QStringLiteral(":/images/Tool/btn_close.png")));
    close->setIconSize(QSize(13, 13));
    close->setToolButtonStyle(Qt::ToolButtonIconOnly);
    close->setStyleSheet(QStringLiteral("QToolButton{border:none;padding:0px}"));
    close->setGeometry(7, 7, 13, 13);
    close->setToolTip(toolTip);
    close->setAccessibleName(toolTip);
    // Children created afterwards stack above the button, so call this once the window's other
    // widgets exist.
    close->raise();
    return close;
}
