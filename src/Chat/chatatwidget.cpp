/*
 * Builds a flat bar holding a message text and a close button, and turns mouse input into two
 * signals. A press and release on the bar itself gives clicked(), while the button's release is
 * passed on as sgnclose(). The bar does not hide or delete itself on either; whoever receives the
 * signal decides.
 */
#include "chatatwidget.h"

#include "Tool/basetoolbutton.h"
#include "Tool/sharedicon.h"

#include <QIcon>
#include <QLabel>
#include <QMouseEvent>

ChatAtWidget::ChatAtWidget(const QString &text, const QString &msgId, const QDateTime &time, int kind,
                           QWidget *parent)
    : QFrame(parent)
    , m_stickyTop(kind == StickyTop)
    , m_time(time)
    , m_msgId(msgId)
    , m_text(text)
{
    // A member's message: shown as it is.
    m_label = new QLabel(this);
    // Plain text keeps Qt from reading markup in the message as rich text.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setText(text);
    m_label->setStyleSheet(QStringLiteral("color:blue"));

    m_close = new BaseToolButton(this);
    m_close->setIconSize(QSize(20, 20));
    m_close->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_close->setIcon(SharedIcon::of(QStringLiteral(":/images/Tool/delete.png"),
                                    QStringLiteral(":/images/Tool/delete_hover.png"),
                                    QStringLiteral(":/images/Tool/delete_pressed.png")));
    connect(m_close, &QToolButton::released, this, &ChatAtWidget::sgnclose);

    setStyleSheet(QStringLiteral("ChatAtWidget{background-color:#FDECAA}"));
    setContentsMargins(0, 0, 0, 0);
    setMinimumHeight(20);
}

void ChatAtWidget::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    const QRect r = contentsRect();
    // The corners are inclusive. In a contents area 200 wide and 30 high the label spans x 6 to
    // 173 and the button x 179 to 198, y 4 to 23, which is 20 by 20.
    m_label->setGeometry(QRect(QPoint(r.left() + 6, r.top()), QPoint(r.right() - 26, r.bottom())));
    const int middle = (r.top() + r.bottom()) / 2;
    m_close->setGeometry(QRect(QPoint(r.right() - 20, middle - 10), QPoint(r.right() - 1, middle + 9)));
}

void ChatAtWidget::mousePressEvent(QMouseEvent *event)
{
    m_pressed = true;
    QFrame::mousePressEvent(event);
}

void ChatAtWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // A press that is dragged off the bar before release gives no click.
    if (m_pressed && rect().contains(event->pos()))
        emit clicked();
    m_pressed = false;
    QFrame::mouseReleaseEvent(event);
}
