/*
 * Shows a transfer's progress on a bar without text and keeps Escape from closing the dialog.
 */
#include "buldthreadprogrssbar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QProgressBar>

buldThreadProgrssBar::buldThreadProgrssBar(QWidget *parent)
    : QBaseDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 1000);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_bar);
}

buldThreadProgrssBar::~buldThreadProgrssBar() = default;

int buldThreadProgrssBar::value() const
{
    return m_bar->value();
}

void buldThreadProgrssBar::onValueChange(uint value)
{
    // Clamped while still unsigned: 4000000000 cast first would turn negative, here it becomes
    // 1000.
    m_bar->setValue(int(qMin(value, 1000u)));
}

void buldThreadProgrssBar::keyPressEvent(QKeyEvent *event)
{
    // QDialog's own handling rejects on Escape, so the key must not reach the base class.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QBaseDialog::keyPressEvent(event);
}
