/*
 * Stacks a picture above a line of dark grey text, both centred; the stretches above and below
 * share the spare height, which keeps the pair in the middle. The labels are children of the pane
 * and go with it.
 */
#include "defaultpicwidget.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

DefaultPicWidget::DefaultPicWidget(QDialog *parent)
    : QBaseDialog(parent)
{
    auto *picture = new QLabel(this);
    picture->setPixmap(QPixmap(QStringLiteral(":/images/Main/Default.png")));
    picture->setAlignment(Qt::AlignCenter);

    auto *text = new QLabel(tr("Live for work"), this);
    text->setAlignment(Qt::AlignCenter);
    QPalette palette = text->palette();
    palette.setBrush(QPalette::All, QPalette::WindowText, QBrush(Qt::darkGray, Qt::SolidPattern));
    text->setPalette(palette);

    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(picture);
    layout->addSpacing(5);
    layout->addWidget(text);
    layout->addStretch();
}
