/*
 * A checkable, auto-raised tool button whose face comes from three style sheet pictures, one each
 * for normal, hover and pressed.
 */
#include "toolbarextension.h"

#include <QStyle>

ToolBarExtension::ToolBarExtension(QWidget *parent)
    : QToolButton(parent)
{
    setObjectName(QStringLiteral("qt_toolbar_ext_button"));
    setAutoRaise(true);
    setCheckable(true);
    setIconSize(QSize(10, 16));
    setStyleSheet(QStringLiteral("QToolButton{image:url(:/images/Work/rightArrow_normal.png)}"
                                 "QToolButton:hover{image:url(:/images/Work/rightArrow_hover.png)}"
                                 "QToolButton:pressed{image:url(:/images/Work/rightArrow_pressed.png)}"));
}

QSize ToolBarExtension::sizeHint() const
{
    // Width and height both take this one metric, so the icon size has no say in the hint.
    const int extent = style()->pixelMetric(QStyle::PM_ToolBarExtensionExtent, nullptr, this);
    return QSize(extent, extent);
}
