/*
 * Builds a small frameless window with a picture beside a text, both picked by the success flag,
 * and starts the timer that ends it.
 */
#include "addcollectionresultwidget.h"

#include "Tool/toolhost.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QTimer>

addCollectionResultWidget::addCollectionResultWidget(bool success, const ToolHost &host, QWidget *parent)
    : QFrame(parent)
{
    setStyleSheet(QStringLiteral("QFrame{background-color:rgba(162,162,162,200);}"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    // The timer's close also deletes the widget, so it has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);

    m_picture = new QLabel(this);
    m_text = new QLabel(this);
    if (success) {
        m_picture->setPixmap(QPixmap(QStringLiteral(":/images/SystemSettings/btn_ok.png")));
        m_text->setText(tr("Collected"));
    } else {
        m_picture->setPixmap(QPixmap(QStringLiteral(":/images/SystemSettings/btn_no.png")));
        m_text->setText(tr("Failed,please check your net!"));
    }
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_picture);
    layout->addWidget(m_text);

    // The toast's top left corner goes to the middle: a 300 by 600 panel at (100, 100) puts it at
    // (250, 400).
    if (const QWidget *panel = host.panelWindow())
        move(panel->pos() + QPoint(panel->width() / 2, panel->height() / 2));

    QTimer::singleShot(5000, this, &QWidget::close);
}

addCollectionResultWidget::~addCollectionResultWidget() = default;

QString addCollectionResultWidget::text() const
{
    return m_text->text();
}
