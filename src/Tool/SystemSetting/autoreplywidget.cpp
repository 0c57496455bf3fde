/*
 * Edits the three automatic replies in a frameless dialog of fixed size and hands them to the
 * settings on Save. The constructor builds one row per reply, and the row index 0, 1, 2 stands for
 * away, busy and mute in the labels, the fields and onSave() alike, so the three must keep one
 * order. The close button goes straight to close() and saves nothing. Mouse events go to the drag
 * helper, because a window without a frame has no title bar to move it by.
 */
#include "autoreplywidget.h"

#include "Data/appsettings.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

AutoReplyWidget::AutoReplyWidget(AppSettings &settings, const QString &away, const QString &busy,
                                 const QString &disturb, QWidget *parent)
    : QBaseDialog(parent)
    , m_settings(settings)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    auto *heading = new QLabel(tr("Auto Reply Settings (Less than 50 characters)"), this);
    heading->setIndent(5);
    auto *grid = new QGridLayout;
    grid->setContentsMargins(20, 6, 40, 20);
    const QString names[] = {tr("Away"), tr("Busy"), tr("Mute")};
    const QString texts[] = {away, busy, disturb};
    for (int i = 0; i < 3; ++i) {
        auto *name = new QLabel(names[i], this);
        name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_fields[i] = new QLineEdit(texts[i], this);
        // Also cuts a text that is already longer: a stored reply of 60 characters shows its first
        // 50, and Save then writes those 50.
        m_fields[i]->setMaxLength(MaxChars);
        grid->addWidget(name, i, 0);
        grid->addWidget(m_fields[i], i, 1);
    }
    auto *save = new QPushButton(tr("Save"), this);
    save->setFixedWidth(55);
    grid->addWidget(save, 2, 2);
    connect(save, &QPushButton::pressed, this, &AutoReplyWidget::onSave);
    setAcceptButton(save);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(heading);
    layout->addLayout(grid);
    setFixedSize(470, 155);

    auto *close = new QToolButton(this);
    // Placed by hand, outside the layout: 470 - 445 - 10 leaves 15 pixels to the right edge, so a
    // new dialog width needs a new x here.
    close->setGeometry(445, 15, 10, 10);
    close->setStyleSheet(QStringLiteral(
        "QToolButton{border:none;border-radius:0px;background:url(:/images/Tool/dlg_close.png)}"
        "QToolButton:hover{background:url(:/images/Tool/dlg_close_hower.png)}"
        "QToolButton:pressed{background:url(:/images/Tool/dlg_close_pressed.png)}"));
    close->setToolTip(tr("Close"));
    close->setAccessibleName(tr("Close"));
    connect(close, &QToolButton::released, this, &QWidget::close);
}

void AutoReplyWidget::onSave()
{
    m_settings.setautoReplyMap(m_fields[0]->text(), m_fields[1]->text(), m_fields[2]->text());
    // Deletes the dialog too, through WA_DeleteOnClose.
    accept();
}

void AutoReplyWidget::mousePressEvent(QMouseEvent *event)
{
    m_drag.press(event);
}

void AutoReplyWidget::mouseReleaseEvent(QMouseEvent *)
{
    m_drag.release();
}

void AutoReplyWidget::mouseMoveEvent(QMouseEvent *event)
{
    m_drag.follow(this, event);
}
