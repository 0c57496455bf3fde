#include "chattoolbutton.h"

#include "Tool/basetoolbutton.h"

#include <QIcon>

BaseToolButton *chatToolButton(QWidget *parent, const QString &tip, const QString &image, bool checkable)
{
    auto *button = new BaseToolButton(parent);
    if (!image.isEmpty()) {
        QIcon icon;
        const QString base = QStringLiteral(":/images/Chat/") + image;
        icon.addFile(base + QStringLiteral("_normal.svg"), QSize(), QIcon::Normal, QIcon::Off);
        icon.addFile(base + QStringLiteral("_hover.svg"), QSize(), QIcon::Active, QIcon::Off);
        icon.addFile(base + QStringLiteral("_pressed.svg"), QSize(), QIcon::Normal, QIcon::On);
        button->setIcon(icon);
    }
    button->setIconSize(QSize(16, 16));
    button->setFixedSize(16, 16);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setAutoRaise(true);
    button->setCheckable(checkable);
    button->setToolTip(tip);
    return button;
}
